// qzCamera and qzFrustum: a camera's position, orientation and lens turned into
// the view and projection matrices the shaders get, the planes culling tests
// boxes against, the corners of the view volume and screen positions.
#pragma once

#include <cstdint>

#include "engine/maths/matrix.h"
#include "engine/maths/small_types.h"

// A plane of the view volume: unit normal (a, b, c) pointing inwards, a point
// p is inside when (a, b, c) . p - d > 0; the absolute normal serves box tests.
struct qzFrustumPlane {
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 0.0f;
  float absA = 0.0f;
  float absB = 0.0f;
  float absC = 0.0f;
};

class qzFrustum {
 public:
  enum { Near, Far, Left, Right, Top, Bottom, PlaneCount };

  qzFrustum() = default;

  // The planes of view x projection.
  void Build(const qzMatrix& view, const qzMatrix& projection);
  // Conservative: false only when the box lies wholly outside one plane.
  bool IsBoxVisible(const qzBox& box) const;

  const qzVector3& Eye() const { return eye_; }
  const qzFrustumPlane& Plane(int i) const { return planes_[i]; }

 private:
  friend class qzCamera;  // the camera keeps its position here
  qzVector3 eye_;
  qzFrustumPlane planes_[PlaneCount];
};

class qzCamera {
 public:
  qzCamera();
  qzCamera(const qzCamera&) = default;
  qzCamera& operator=(const qzCamera&) = default;
  virtual ~qzCamera() = default;

  virtual void SetFov(float angle);
  // View, projection, planes, then corners; call once per frame after changes.
  virtual void Update();

  void Reset();
  void SetNearClip(float distance) { near_ = distance; }
  void SetFarClip(float distance);
  void SetAspect(float ratio) { aspect_ = ratio; }
  // Also sets the aspect ratio from the rectangle.
  void SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom);

  void SetPosition(const qzVector3& p) { frustum_.eye_ = p; }
  void SetOrientation(const qzQuaternion& q) { orientation_ = q; }
  void SetScale(const qzVector3& s) { scale_ = s; }
  void SetOrthographic(bool on) { flags_ = on ? (flags_ | kOrthographic) : (flags_ & ~kOrthographic); }
  void SetOrthographicSize(float width, float height) {
    orthoWidth_ = width;
    orthoHeight_ = height;
  }

  const qzVector3& Position() const { return frustum_.eye_; }
  const qzQuaternion& Orientation() const { return orientation_; }
  const qzVector3& Scale() const { return scale_; }
  float Fov() const { return fov_; }
  float Aspect() const { return aspect_; }
  float NearClip() const { return near_; }
  float FarClip() const { return far_; }
  // 0 is the farthest: far x 0.375, 1/3, 0.25, 1/6 and 0.125.
  float DetailDistance(int i) const { return detailDistances_[i]; }
  const qzIntRect& Viewport() const { return viewport_; }
  bool IsOrthographic() const { return (flags_ & kOrthographic) != 0; }
  float OrthographicWidth() const { return orthoWidth_; }
  float OrthographicHeight() const { return orthoHeight_; }
  const qzMatrix& Projection() const { return projection_; }
  const qzMatrix& View() const { return view_; }
  const qzFrustum& Frustum() const { return frustum_; }
  // 0-3 on the near plane, 4-7 the same rays at the far plane.
  const qzVector3& Corner(int i) const { return corners_[i]; }

  // Pixels from the viewport's own corner.
  qzVector2 ProjectToScreen(const qzVector3& point) const;
  // The screen rectangle around the projected corners of the box.
  qzRect ScreenRectOfBox(const qzBox& box) const;

 protected:
  static constexpr uint8_t kOrthographic = 1;

  void BuildView();
  void BuildProjection();
  void BuildCorners();

  qzFrustum frustum_;
  qzQuaternion orientation_;
  qzVector3 scale_{1.0f, 1.0f, 1.0f};
  float fov_ = 0.0f;
  // Owners set the aspect and the orthographic size; these defaults keep a
  // camera used before that from dividing by zero.
  float aspect_ = 4.0f / 3.0f;
  float near_ = 1.0f;
  float far_ = 8192.0f;
  float detailDistances_[5] = {};
  qzIntRect viewport_;
  qzMatrix projection_;
  qzMatrix view_;
  qzVector3 corners_[8];
  uint8_t flags_ = 0;
  float orthoWidth_ = 1.0f;
  float orthoHeight_ = 1.0f;
};
