// The camera's lens rules, its matrices against GLM, its planes against the
// clip-space test they stand for, and its corners and screen positions.
#include "render/models/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/maths/maths_oracle.h"

namespace {

constexpr double kPiD = 3.14159265358979323846;

qzQuaternion Rotation(float x, float y, float z, float w) {
  qzQuaternion q(x, y, z, w);
  q.Normalize();
  return q;
}

TEST(Camera, LensSettersFollowTheirRules) {
  qzCamera camera;
  struct FovCase {
    float given, stored;
  } fovCases[] = {{0.0f, 0.017453294f}, {3.0f, 2.617994f}, {1.0f, 1.0f}, {-1.0f, 0.017453294f}};
  for (const auto& c : fovCases) {
    camera.SetFov(c.given);
    EXPECT_FLOAT_EQ(camera.Fov(), c.stored) << c.given;
  }
  camera.SetFarClip(1000.0f);
  const float distances[] = {375.0f, 333.33334f, 250.0f, 166.66667f, 125.0f};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(camera.DetailDistance(i), distances[i]);
  camera.SetViewport(0, 0, 800, 600);
  EXPECT_FLOAT_EQ(camera.Aspect(), 1.3333334f);

  camera.SetOrthographic(true);
  camera.SetPosition(qzVector3(1, 2, 3));
  camera.SetNearClip(5.0f);
  camera.Reset();
  EXPECT_FALSE(camera.IsOrthographic());
  EXPECT_EQ(camera.Position(), qzVector3::Zero);
  EXPECT_FLOAT_EQ(camera.NearClip(), 1.0f);
  EXPECT_FLOAT_EQ(camera.FarClip(), 8192.0f);
  EXPECT_FLOAT_EQ(camera.Fov(), 75.0f * 0.017453293f);
}

TEST(Camera, DefaultPerspectiveElements) {
  qzCamera camera;
  camera.Update();
  EXPECT_NEAR(camera.Projection().m[1][1], 1.3032254f, 1e-6);
  EXPECT_FLOAT_EQ(camera.Projection().m[2][2], 8192.0f / 8191.0f);
}

TEST(Camera, ProjectionsMatchGlm) {
  struct Case {
    float fov, aspect, nearClip, farClip;
  } cases[] = {{1.3089969f, 1.3333334f, 1.0f, 8192.0f}, {0.5f, 0.5f, 0.1f, 50.0f}, {2.5f, 2.0f, 10.0f, 11.0f}};
  for (const auto& c : cases) {
    qzCamera camera;
    camera.SetFov(c.fov);
    camera.SetAspect(c.aspect);
    camera.SetNearClip(c.nearClip);
    camera.SetFarClip(c.farClip);
    camera.Update();
    ExpectNear(camera.Projection(), glm::perspectiveLH_ZO<double>(c.fov, c.aspect, c.nearClip, c.farClip),
               "perspective");

    camera.SetOrthographic(true);
    camera.SetOrthographicSize(c.aspect * 40.0f, 40.0f);
    camera.Update();
    const double w = c.aspect * 40.0 / 2, h = 20.0;
    ExpectNear(camera.Projection(), glm::orthoLH_ZO<double>(-w, w, -h, h, 0.0, c.farClip), "orthographic");
  }
}

TEST(Camera, ViewIsScaleTranslateRotateHalfTurn) {
  const qzVector3 positions[] = {{0, 0, 0}, {10, -3, 250}, {-7, 40, 0.5f}};
  const qzVector3 scales[] = {{1, 1, 1}, {2, 0.5f, 1}};
  for (const qzQuaternion& q : SampleRotations())
    for (const qzVector3& p : positions)
      for (const qzVector3& s : scales) {
        qzCamera camera;
        camera.SetPosition(p);
        camera.SetOrientation(q);
        camera.SetScale(s);
        camera.Update();
        // Our A x B is GLM's B * A: scale first, the half turn last.
        const glm::dmat4 expected = glm::rotate(glm::dmat4(1.0), kPiD, glm::dvec3(0, 1, 0)) * glm::mat4_cast(ToGlm(q)) *
                                    glm::translate(glm::dmat4(1.0), -ToGlm(p)) * glm::scale(glm::dmat4(1.0), ToGlm(s));
        ExpectNear(camera.View(), expected, "view");
      }
}

// Clip-space containment, which the six planes must reproduce.
bool InsideClipVolume(const qzCamera& camera, const qzVector3& p) {
  const glm::dvec4 clip = ToGlm(camera.View() * camera.Projection()) * glm::dvec4(ToGlm(p), 1.0);
  return clip.z > 0 && clip.z < clip.w && std::fabs(clip.x) < clip.w && std::fabs(clip.y) < clip.w;
}

TEST(Camera, PlanesAgreeWithTheClipVolume) {
  qzCamera camera;
  camera.SetViewport(0, 0, 640, 480);
  camera.SetFarClip(300.0f);
  camera.SetPosition(qzVector3(5, 2, -8));
  camera.SetOrientation(Rotation(0.1f, 0.3f, -0.05f, 0.9f));
  camera.Update();
  int inside = 0, outside = 0;
  for (int i = -12; i <= 12; ++i)
    for (int j = -12; j <= 12; ++j)
      for (int k = -12; k <= 12; ++k) {
        const qzVector3 p = camera.Position() + qzVector3(i * 27.0f + 0.3f, j * 19.0f + 0.7f, k * 27.0f + 0.1f);
        const bool expected = InsideClipVolume(camera, p);
        EXPECT_EQ(camera.Frustum().IsBoxVisible({p, qzVector3::Zero}), expected) << p.x << " " << p.y << " " << p.z;
        (expected ? inside : outside)++;
      }
  EXPECT_GT(inside, 100);  // the grid really samples both sides
  EXPECT_GT(outside, 100);
  for (int i = 0; i < qzFrustum::PlaneCount; ++i) {
    const qzFrustumPlane& q = camera.Frustum().Plane(i);
    EXPECT_NEAR(q.a * q.a + q.b * q.b + q.c * q.c, 1.0f, 1e-5f);
    EXPECT_EQ(q.absA, std::fabs(q.a));
  }
}

TEST(Camera, BoxVisibility) {
  qzCamera camera;
  camera.SetViewport(0, 0, 800, 600);
  camera.Update();
  struct Case {
    qzVector3 centre, half;
    bool visible;
  } cases[] = {
      {{0, 0, -10}, {1, 1, 1}, true},         // straight ahead
      {{0, 0, 10}, {1, 1, 1}, false},         // behind
      {{0, 0, -9000}, {1, 1, 1}, false},      // beyond the far clip
      {{0, 0, -9000}, {1, 1, 900}, true},     // reaching back inside it
      {{-100, 0, -10}, {1, 1, 1}, false},     // far to the left
      {{-100, 0, -10}, {95, 1, 1}, true},     // wide enough to reach the view
      {{0, 0, 0}, {1.5f, 1.5f, 1.5f}, true},  // straddles the near plane
  };
  for (const auto& c : cases)
    EXPECT_EQ(camera.Frustum().IsBoxVisible({c.centre, c.half}), c.visible)
        << c.centre.x << " " << c.centre.y << " " << c.centre.z;
}

TEST(Frustum, ABoxTouchingAPlaneFromOutsideIsCulledAndOneReachingInIsNot) {
  // With identity matrices the view volume is the clip box: -1 < x < 1,
  // -1 < y < 1, 0 < z < 1, and every plane is exact in floats. A box whose face
  // lies on a plane is wholly outside it; one a sixteenth further reaches in.
  qzFrustum frustum;
  frustum.Build(qzMatrix::Identity, qzMatrix::Identity);
  struct Case {
    const char* plane;
    qzVector3 centre, half;
  } cases[] = {
      {"right", {2, 0, 0.5f}, {1, 0.5f, 0.25f}},   {"left", {-2, 0, 0.5f}, {1, 0.5f, 0.25f}},
      {"top", {0, 2, 0.5f}, {0.5f, 1, 0.25f}},     {"bottom", {0, -2, 0.5f}, {0.5f, 1, 0.25f}},
      {"near", {0, 0, -0.5f}, {0.5f, 0.5f, 0.5f}}, {"far", {0, 0, 1.5f}, {0.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(frustum.IsBoxVisible({c.centre, c.half})) << c.plane << " touching";
    const qzVector3 grown(c.half.x + 0.0625f, c.half.y + 0.0625f, c.half.z + 0.0625f);
    EXPECT_TRUE(frustum.IsBoxVisible({c.centre, grown})) << c.plane << " reaching in";
  }
}

double PlaneDistance(const qzFrustumPlane& q, const qzVector3& p) { return q.a * p.x + q.b * p.y + q.c * p.z - q.d; }

TEST(Camera, CornersLieOnTheEdgesOfTheViewVolume) {
  qzCamera camera;
  camera.SetViewport(0, 0, 800, 600);
  camera.SetFov(1.6f);  // wide, where the angle and its tangent differ most
  camera.SetFarClip(100.0f);
  camera.SetPosition(qzVector3(3, 4, 5));
  camera.SetOrientation(Rotation(0.2f, -0.4f, 0.1f, 0.8f));
  camera.Update();
  const qzFrustum& f = camera.Frustum();
  // Corner i touches these side planes: 0 left-bottom, 1 left-top, 2 right-top, 3 right-bottom.
  const int sides[4][2] = {{qzFrustum::Left, qzFrustum::Bottom},
                           {qzFrustum::Left, qzFrustum::Top},
                           {qzFrustum::Right, qzFrustum::Top},
                           {qzFrustum::Right, qzFrustum::Bottom}};
  for (int i = 0; i < 8; ++i) {
    const qzVector3& c = camera.Corner(i);
    const double scale = i < 4 ? 1.0 : 100.0;
    EXPECT_NEAR(PlaneDistance(f.Plane(i < 4 ? qzFrustum::Near : qzFrustum::Far), c), 0.0, 1e-4 * scale) << i;
    for (int s : sides[i % 4]) EXPECT_NEAR(PlaneDistance(f.Plane(s), c), 0.0, 1e-4 * scale) << i << " " << s;
  }
  // The near corners project onto the viewport's corners.
  const qzVector2 expected[4] = {{0, 600}, {0, 0}, {800, 0}, {800, 600}};
  for (int i = 0; i < 4; ++i) {
    const qzVector2 s = camera.ProjectToScreen(camera.Corner(i));
    EXPECT_NEAR(s.x, expected[i].x, 0.05) << i;
    EXPECT_NEAR(s.y, expected[i].y, 0.05) << i;
  }
}

TEST(Camera, ScreenPositionsAndBoxRectangles) {
  qzCamera camera;
  camera.SetViewport(100, 50, 900, 650);  // measured from the viewport's own corner
  camera.SetFov(static_cast<float>(kPiD / 2));
  camera.Update();
  const qzVector2 centre = camera.ProjectToScreen(qzVector3(0, 0, -10));
  EXPECT_NEAR(centre.x, 400.0f, 1e-3);
  EXPECT_NEAR(centre.y, 300.0f, 1e-3);
  // With a 90 degree view a point at height = distance is on the top edge.
  const qzVector2 top = camera.ProjectToScreen(qzVector3(0, 10, -10));
  EXPECT_NEAR(top.y, 0.0f, 1e-3);
  // Looking along -Z, the camera's right is the world's -X: +X lands left of
  // the centre, by half the half-width over the aspect ratio.
  const qzVector2 side = camera.ProjectToScreen(qzVector3(5, 0, -10));
  EXPECT_NEAR(side.x, 400.0f - 400.0f * 0.5f * 0.75f, 1e-3);

  const qzRect r = camera.ScreenRectOfBox({qzVector3(0, 0, -10), qzVector3(1, 1, 1)});
  // The near face (distance 9) sets the extent: 1/9 of the half height 300
  // and 1/9 of the half width 400 over the aspect ratio.
  EXPECT_NEAR(r.left, 400.0f - 400.0f * 0.75f / 9.0f, 1e-2);
  EXPECT_NEAR(r.right, 400.0f + 400.0f * 0.75f / 9.0f, 1e-2);
  EXPECT_NEAR(r.top, 300.0f - 300.0f / 9.0f, 1e-2);
  EXPECT_NEAR(r.bottom, 300.0f + 300.0f / 9.0f, 1e-2);
}

}  // namespace
