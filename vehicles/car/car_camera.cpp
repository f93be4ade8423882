// What a car tells the camera that follows it: where it is and which way the
// camera should look from, which mode a wreck is seen in, and its type's mode
// records.
#include <algorithm>
#include <cmath>

#include "effects/messages/entity_messages.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "world/session/game_session.h"

namespace {

constexpr int32_t kInCarMode = 3;
constexpr int32_t kKeepWreckMode = 13;
// Below this squared speed the camera looks along the car, not its path.
constexpr float kSlowSquared = 20000.0f;
// A wreck that scripts damaged is seen from at least this far above.
constexpr float kScriptWreckHeight = 100.0f;

}  // namespace

int32_t qzCar::OnCamOrientation(void* data, int32_t size) {
  auto* o = PayloadAs<qzCamOrientation>(data, size);
  if (!o) return 1;
  if (o->mode == kInCarMode) {
    // The driver's seat: the visual chassis, half the boost's pitch.
    const qzMatrix seat = GetDriverMatrix(true, true, true);
    o->position = MatrixRow(seat, 3);
    o->rotation.FromMatrix(seat);
    o->rotation.Normalize();
    o->lookRotation = o->rotation;
    return 1;
  }
  const qzMatrix body = body_->GetTransform();
  o->position = body_->GetPosition();
  o->rotation = body_->GetQuaternion();
  o->lead = smoothedVelocity.TransformNormal(body);
  qzMatrix toCar;
  body.Transpose(toCar);
  const qzVector3 local = body_->GetLinearVel().TransformNormal(toCar);
  // The camera looks down the car's path, from behind it; slowly, along the car.
  qzVector3 d(0.0f, 0.0f, 1.0f);
  if (Dot(local, local) >= kSlowSquared) d = gear < 0 ? local : local.Negated();
  d.Normalize();
  d = d.TransformNormal(body);
  d = Lerp(d, MatrixRow(body, 2), 0.25f);
  d.Normalize();
  qzVector3 up = MatrixRow(body, 1);
  up.y = std::fabs(up.y);
  qzMatrix look;
  qzMatrix::FromForwardUp(d, up, look);
  o->lookRotation.FromMatrix(look);
  o->lookRotation.Normalize();
  return 1;
}

int32_t qzCar::OnCamModeOverride(void* data, int32_t size) {
  auto* m = PayloadAs<qzCamModeOverride>(data, size);
  if (!m || health > 0.0f) return 1;
  if (m->mode != kKeepWreckMode) m->mode = qzEntityCamera::kTargetPositionMode;
  qzEntityCamera* camera = g_gameSession ? g_gameSession->camera : nullptr;
  if (scriptedDamage && camera) {
    qzVector3 p = camera->Position();
    p.y = std::max(p.y, body_->GetPosition().y + kScriptWreckHeight);
    camera->SetPosition(p);
  }
  return 1;
}

int32_t qzCar::OnCamMode(void* data, int32_t size) {
  auto* m = PayloadAs<qzCamMode>(data, size);
  if (m && m->mode >= 0 && m->mode < 4) *m = type_->camModes[m->mode];
  return 1;
}
