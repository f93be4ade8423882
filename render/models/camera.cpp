// The camera's matrices, planes, corners and screen projection.
#include "render/models/camera.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegree = 0.017453293f;

// d is divided by the same length as the normal, so the plane itself does not move: (0, 0, 2) with
// d 6 becomes (0, 0, 1) with d 3. A zero normal is left unscaled to avoid dividing by zero.
qzFrustumPlane MakePlane(float a, float b, float c, float d) {
  const float length = std::sqrt(a * a + b * b + c * c);
  qzFrustumPlane p;
  if (length > 0.0f) {
    a /= length;
    b /= length;
    c /= length;
    d /= length;
  }
  p.a = a;
  p.b = b;
  p.c = c;
  p.d = d;
  p.absA = std::fabs(a);
  p.absB = std::fabs(b);
  p.absC = std::fabs(c);
  return p;
}

}  // namespace

// With row vectors, a clip coordinate is the point's dot product with a column plus that column's
// row-3 element. Each plane is one clip inequality, such as x + w > 0 for Left; the constant is
// negated because planes are tested as n . p - d.
void qzFrustum::Build(const qzMatrix& view, const qzMatrix& projection) {
  const qzMatrix m = view * projection;
  // Column j of the row-vector matrix, and its row-3 element.
  auto col = [&](int j) { return qzVector3(m.m[0][j], m.m[1][j], m.m[2][j]); };
  const qzVector3 c1 = col(0), c2 = col(1), c3 = col(2), c4 = col(3);
  const float m41 = m.m[3][0], m42 = m.m[3][1], m43 = m.m[3][2], m44 = m.m[3][3];
  auto plane = [](const qzVector3& n, float d) { return MakePlane(n.x, n.y, n.z, d); };
  // Depth starts at 0 and not at -w, so the near plane is the third column alone.
  planes_[Near] = plane(c3, -m43);
  planes_[Far] = plane(c4 - c3, -(m44 - m43));
  planes_[Left] = plane(c4 + c1, -(m44 + m41));
  planes_[Right] = plane(c4 - c1, -(m44 - m41));
  planes_[Top] = plane(c4 - c2, -(m44 - m42));
  planes_[Bottom] = plane(c4 + c2, -(m44 + m42));
}

bool qzFrustum::IsBoxVisible(const qzBox& box) const {
  const qzVector3& p = box.centre;
  const qzVector3& e = box.halfExtents;
  for (const qzFrustumPlane& q : planes_) {
    const float distance = q.a * p.x + q.b * p.y + q.c * p.z - q.d;
    // The right side is the box's reach along the normal. For normal (1, 0, 0), d 0 and half-width
    // 2, a centre at x -5 is outside, while one at -1 still crosses the plane. A box that only
    // touches from outside counts as outside.
    if (distance <= -(q.absA * e.x + q.absB * e.y + q.absC * e.z)) return false;
  }
  return true;
}

qzCamera::qzCamera() { Reset(); }

// Aspect, viewport and orthographic size are kept. The matrices, planes and corners stay as they
// were until the next Update.
void qzCamera::Reset() {
  near_ = 1.0f;
  SetFarClip(8192.0f);
  SetFov(75.0f * kDegree);
  frustum_.eye_ = qzVector3::Zero;
  orientation_ = qzQuaternion::Identity;
  scale_ = qzVector3(1.0f, 1.0f, 1.0f);
  flags_ &= ~kOrthographic;
}

// The limits are 1 and 150 degrees in radians, which keeps the sine and tangent of the half angle
// usable as the projection and the corners need them.
void qzCamera::SetFov(float angle) { fov_ = Clamp(angle, 0.017453294f, 2.617994f); }

// The detail distances follow the far clip, so far_ must be changed through here. 8192 gives 3072,
// about 2731, 2048, about 1365 and 1024.
void qzCamera::SetFarClip(float distance) {
  far_ = distance;
  const float factors[5] = {0.375f, 0.33333334f, 0.25f, 0.16666667f, 0.125f};
  for (int i = 0; i < 5; ++i) detailDistances_[i] = distance * factors[i];
}

// The height divides, so top and bottom must differ. 800 by 600 gives 1.333.
void qzCamera::SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  viewport_ = {left, top, right, bottom};
  aspect_ = static_cast<float>(right - left) / static_cast<float>(bottom - top);
}

// The order matters: the planes are made from both new matrices, and the corners read their axes
// from the new view.
void qzCamera::Update() {
  BuildView();
  BuildProjection();
  frustum_.Build(view_, projection_);
  BuildCorners();
}

void qzCamera::BuildView() {
  qzMatrix v;
  v.Scale(scale_);
  // The eye is moved to the origin before the rotation is multiplied in, so the world turns about
  // the camera.
  v.Translate(frustum_.eye_.Negated());
  qzMatrix rotation;
  rotation.SetRotation(orientation_);
  v *= rotation;
  // Identity orientation then looks along the world's -Z.
  v.PostRotateAxis(qzVector3(0.0f, 1.0f, 0.0f), kPi);
  view_ = v;
}

// Elements not assigned here keep the values of a default qzMatrix.
void qzCamera::BuildProjection() {
  qzMatrix p;
  if (IsOrthographic()) {
    // Depth runs from the eye (0) to the far clip distance.
    p.m[0][0] = 2.0f / orthoWidth_;
    // A height of 200 maps y 100 to 1, the top edge.
    p.m[1][1] = 2.0f / orthoHeight_;
    p.m[2][2] = 1.0f / far_;
    p.m[3][2] = 0.0f;
  } else {
    // The angle is the full vertical one; the aspect narrows only x. At 90 degrees the cotangent
    // is 1.
    const float cot = std::cos(fov_ * 0.5f) / std::sin(fov_ * 0.5f);
    // With q and the -near x q below, depth after the divide by w is 0 at the near distance and 1
    // at the far one. The two distances must differ.
    const float q = far_ / (far_ - near_);
    p.m[0][0] = cot / aspect_;
    p.m[1][1] = cot;
    p.m[2][2] = q;
    p.m[2][3] = 1.0f;
    p.m[3][2] = -near_ * q;
    p.m[3][3] = 0.0f;
  }
  projection_ = p;
}

void qzCamera::BuildCorners() {
  // Columns of the view are the camera's right, up and forward in the world.
  auto axis = [&](int j) { return qzVector3(view_.m[0][j], view_.m[1][j], view_.m[2][j]); };
  const qzVector3 right = axis(0), up = axis(1), forward = axis(2);
  // The half-height of the near plane is near x tan(fov / 2): the slope of the
  // view volume's edge, so the corners lie on the frustum planes.
  const float h = near_ * std::tan(fov_ * 0.5f);
  const float w = h * aspect_;
  const qzVector3& eye = frustum_.eye_;
  const qzVector3 centre = eye + forward * near_;
  // Order: bottom left, top left, top right, bottom right.
  corners_[0] = centre - right * w - up * h;
  corners_[1] = centre - right * w + up * h;
  corners_[2] = centre + right * w + up * h;
  corners_[3] = centre + right * w - up * h;
  const float ratio = far_ / near_;
  // Far corners lie on the same rays from the eye, so the offset just grows by far / near.
  for (int i = 0; i < 4; ++i) corners_[4 + i] = eye + (corners_[i] - eye) * ratio;
}

// Uses the matrices of the last Update, so changes made since do not show.
qzVector2 qzCamera::ProjectToScreen(const qzVector3& point) const {
  const qzMatrix m = view_ * projection_;
  const float x = point.x * m.m[0][0] + point.y * m.m[1][0] + point.z * m.m[2][0] + m.m[3][0];
  const float y = point.x * m.m[0][1] + point.y * m.m[1][1] + point.z * m.m[2][1] + m.m[3][1];
  const float w = point.x * m.m[0][3] + point.y * m.m[1][3] + point.z * m.m[2][3] + m.m[3][3];
  // A point in the eye's plane has no screen position; it lands on the centre.
  const float nx = w != 0.0f ? x / w : 0.0f;
  const float ny = w != 0.0f ? y / w : 0.0f;
  const float width = static_cast<float>(viewport_.right - viewport_.left);
  const float height = static_cast<float>(viewport_.bottom - viewport_.top);
  // Screen y runs downwards, hence 1 - ny. In an 800 by 600 viewport, nx and ny of 0.5 land at
  // (600, 150).
  return {(1.0f + nx) * width * 0.5f, (1.0f - ny) * height * 0.5f};
}

qzRect qzCamera::ScreenRectOfBox(const qzBox& box) const {
  // The rectangle starts inside out, so the first corner replaces all four edges. The result is
  // not clipped to the viewport.
  qzRect r{1e8f, 1e8f, -1e8f, -1e8f};
  for (int i = 0; i < 8; ++i) {
    // The three bits of i choose the signs: i = 5 is +x, -y, +z.
    const qzVector3 offset((i & 1) ? box.halfExtents.x : -box.halfExtents.x,
                           (i & 2) ? box.halfExtents.y : -box.halfExtents.y,
                           (i & 4) ? box.halfExtents.z : -box.halfExtents.z);
    const qzVector2 s = ProjectToScreen(box.centre + offset);
    r.left = std::min(r.left, s.x);
    r.top = std::min(r.top, s.y);
    r.right = std::max(r.right, s.x);
    r.bottom = std::max(r.bottom, s.y);
  }
  return r;
}
