// qzCreateCamera takes the game camera for a scripted shot: a free path from
// a start key to an end key (position, rotation, field of view) over blend
// times with optional easing at either end, or a look at an entity in a
// camera mode with only the field of view blended. It fires its targets when
// the shot has run out. One camera node is active program-wide: the one most
// recently triggered.
#pragma once

#include <cstdint>

#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "script/trigger.h"

struct qzOrientation;
struct qzRender;
struct qzTriggerRender;

class qzCreateCamera : public qzTrigger {
  QZ_DECLARE_TYPE(qzCreateCamera)
  QZ_DECLARE_DISPATCH(qzCreateCamera, qzTrigger)

 public:
  // The camera mode that follows a path of the node's own.
  static constexpr int32_t kPathMode = 13;

  qzCreateCamera();
  ~qzCreateCamera() override;
  virtual void OnTriggerReset(uint8_t* unused);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnUpdate(float* stepTime);
  virtual void OnTriggerRender(qzTriggerRender* render);
  virtual void OnRender(qzRender* render);
  virtual void OnTriggerOrientation(qzOrientation* out);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // The eased share of a blend at t: (1 - cos(pi t)) / 2 at the eased ends,
  // t itself at the plain ones, mixed across [0, 1].
  static float BlendCurve(float t, bool smoothStart, bool smoothEnd);
  static const qzCreateCamera* Active() { return s_active; }
  bool Running() const { return running_; }
  float Elapsed() const { return elapsed_; }

  int32_t targetSource = 0;  // none: a free path
  int32_t mode = kPathMode;
  qzVector3 startPosition;
  qzQuaternion startRotation;
  float startFov = 1.309f;  // radians
  qzVector3 endPosition;
  qzQuaternion endRotation;
  float endFov = 1.309f;
  float positionTime = 5.0f;
  float rotationTime = 5.0f;
  float fovTime = 5.0f;
  // Position, rotation, field of view.
  int32_t smoothStart[3] = {0, 0, 0};
  int32_t smoothEnd[3] = {0, 0, 0};

 private:
  static qzCreateCamera* s_active;
  bool running_ = false;
  float elapsed_ = 0.0f;
};
