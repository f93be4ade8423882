/*
 * Checks box transforms, segment distances, orthonormal bases and box wireframes against answers
 * worked out independently. Where the inputs are general rotations, the expected values come from
 * GLM in double precision, through the helpers in maths_oracle.h. The other tests use small tables
 * of exact answers, and the basis and edge tests also check properties that must hold for every
 * result.
 */
#include "engine/maths/geometry.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "tests/engine/maths/maths_oracle.h"

TEST(Geometry, TransformBoxBoundsEveryTransformedCorner) {
  const qzBox box{{1.0f, -2.0f, 3.0f}, {4.0f, 0.5f, 2.0f}};
  for (const qzQuaternion& q : SampleRotations()) {
    qzMatrix m = RigidMatrix(q, {10.0f, 20.0f, -30.0f});
    // Unequal scales make a mix-up between axes change the result.
    m.Scale({1.0f, 3.0f, 0.5f});
    const qzBox out = TransformBox(box, m);

    // The oracle: transform the eight corners with GLM and bound them.
    glm::dvec3 low(1e30), high(-1e30);
    // Bits 0, 1 and 2 of i choose the sign on x, y and z, so i = 5 is the corner (+, -, +).
    for (int i = 0; i < 8; ++i) {
      const glm::dvec3 corner =
          ToGlm(box.centre) + ToGlm(box.halfExtents) * glm::dvec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
      const glm::dvec3 moved(ToGlm(m) * glm::dvec4(corner, 1.0));
      low = glm::min(low, moved);
      high = glm::max(high, moved);
    }
    ExpectNear(out.centre, (low + high) * 0.5, "centre");
    ExpectNear(out.halfExtents, (high - low) * 0.5, "half extents");
  }
}

TEST(Geometry, SegmentPointDistance) {
  struct Case {
    const char* what;
    // delta is the offset from start to end, not the end point itself.
    qzVector3 start, delta, point;
    float distanceSq, t;
  };
  // In the first row the point lies (7, 2, 0) from the start, giving t = 28 / 16 = 1.75, which is
  // clamped to 1. The nearest point is then (5, 0, 0) and the squared distance 9 + 4 = 13. A
  // zero-length segment has no direction to project on, so t is 0.
  const Case cases[] = {
      {"beyond the end: distance to start + delta", {1, 0, 0}, {4, 0, 0}, {8, 2, 0}, 13.0f, 1.0f},
      {"before the start", {1, 0, 0}, {4, 0, 0}, {-1, 0, 3}, 13.0f, 0.0f},
      {"alongside", {1, 0, 0}, {4, 0, 0}, {2, 0, -2}, 4.0f, 0.25f},
      {"exactly at the end", {0, 0, 0}, {0, 2, 0}, {0, 2, 0}, 0.0f, 1.0f},
      {"zero-length segment", {1, 1, 1}, {0, 0, 0}, {1, 4, 5}, 25.0f, 0.0f},
  };
  for (const Case& c : cases) {
    // Starts outside the range 0 to 1, so a call that leaves t unwritten fails.
    float t = -5.0f;
    EXPECT_FLOAT_EQ(SegmentPointDistanceSq(c.start, c.delta, c.point, t), c.distanceSq) << c.what;
    EXPECT_FLOAT_EQ(t, c.t) << c.what;
  }
}

TEST(Geometry, OrthonormalBasis) {
  // Exact answers on each side of the branch at |n.z| = 0.70710677.
  struct Case {
    qzVector3 n, p, q;
  };
  const Case cases[] = {{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
                        {{0.6f, 0.0f, 0.8f}, {0, -1, 0}, {0.8f, 0.0f, -0.6f}},
                        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                        {{0.0f, 0.8f, -0.6f}, {-1, 0, 0}, {0.0f, 0.6f, 0.8f}}};
  qzVector3 q, p;
  for (const Case& c : cases) {
    // The call returns Q before P, the reverse of the order in the table.
    MakeOrthonormalBasis(c.n, q, p);
    ExpectNear(p, ToGlm(c.p), "P");
    ExpectNear(q, ToGlm(c.q), "Q");
  }

  // Both branches (|n.z| above and below 0.70710677), including the axes.
  const qzVector3 normals[] = {{0, 0, -1},
                               {1, 0, 0},
                               {0, 1, 0},
                               {0.6f, 0.0f, 0.8f},
                               {0.0f, 0.8f, -0.6f},
                               {0.48f, 0.6f, 0.64f},
                               {-0.7071f, 0.0f, 0.7071f}};
  // The last normal has |n.z| = 0.7071, just below the threshold, where a choice of branch matters
  // most.
  for (const qzVector3& n : normals) {
    MakeOrthonormalBasis(n, q, p);
    EXPECT_NEAR(p.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(q.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(Dot(p, n), 0.0f, 1e-5f);
    EXPECT_NEAR(Dot(q, n), 0.0f, 1e-5f);
    EXPECT_NEAR(Dot(p, q), 0.0f, 1e-5f);
    // Lengths and right angles would also accept -Q; the cross product fixes the handedness.
    ExpectNear(q, glm::cross(ToGlm(n), ToGlm(p)), "Q = n x P");
  }
}

TEST(Geometry, BoxCornersAndEdges) {
  const qzBox box{{10.0f, 20.0f, 30.0f}, {1.0f, 2.0f, 3.0f}};
  qzVector3 corners[8];
  int indexes[24];
  qzBoxCorners(box, corners, indexes);

  const qzVector3 expected[8] = {{9, 18, 27}, {11, 18, 27}, {11, 22, 27}, {9, 22, 27},
                                 {9, 18, 33}, {11, 18, 33}, {11, 22, 33}, {9, 22, 33}};
  // Exact comparison works because these small whole numbers have no rounding in float.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(corners[i], expected[i]) << "corner " << i;

  // Each pair is one line. The first four pairs go round the low y face, the next four round the
  // high y face, and the last four join the two along y.
  const int edges[24] = {0, 1, 1, 5, 5, 4, 4, 0, 3, 2, 2, 6, 6, 7, 7, 3, 3, 0, 2, 1, 6, 5, 7, 4};
  std::set<std::pair<int, int>> seen;
  for (int e = 0; e < 12; ++e) {
    const int a = indexes[2 * e], b = indexes[2 * e + 1];
    EXPECT_EQ(a, edges[2 * e]) << "edge " << e;
    EXPECT_EQ(b, edges[2 * e + 1]) << "edge " << e;
    // Every edge runs along exactly one axis, and none is drawn twice.
    const qzVector3 d = corners[a] - corners[b];
    EXPECT_EQ((d.x != 0) + (d.y != 0) + (d.z != 0), 1) << "edge " << e;
    // Ordering the two ends makes 0-1 and 1-0 the same entry, and insert reports false for a
    // repeat.
    EXPECT_TRUE(seen.insert({std::min(a, b), std::max(a, b)}).second) << "edge " << e;
  }
}
