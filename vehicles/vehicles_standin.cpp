// Temporary stand-in (see vehicles_standin.h).
#include "vehicles/vehicles_standin.h"

#include <algorithm>

#include "effects/messages/entity_messages.h"
#include "framework/core/engine.h"
#include "render/video/video.h"
#include "script/messages/orientation_message.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "world/session/frame_messages.h"

namespace {

using Car = qzCar;

void Note(Car& car, int32_t id, int32_t size) { car.received.push_back({id, size}); }

int32_t OnGameReset(Car& car, void*, int32_t, int32_t) {
  car.Destroy();
  return 1;
}

int32_t OnTarget(Car& car, void* data, int32_t size, int32_t) {
  Note(car, qzTargetMessageMessage.id, size);
  if (auto* m = PayloadAs<qzTargetMessage>(data, size)) {
    m->geom = car.geom;
    m->position = car.position;
    m->rotation = car.rotation;
    m->velocity = car.velocity;
    m->health = car.health;
    m->maxHealth = car.maxHealth;
  }
  return 1;
}

int32_t OnOrientation(Car& car, void* data, int32_t size, int32_t) {
  Note(car, qzOrientationMessage.id, size);
  if (auto* m = PayloadAs<qzOrientation>(data, size)) {
    m->position = car.position;
    m->rotation = car.rotation;
  }
  return 1;
}

int32_t OnGetGeometry(Car& car, void* data, int32_t size, int32_t) {
  Note(car, qzGetGeometryMessage.id, size);
  if (auto* m = PayloadAs<qzGetGeometry>(data, size)) m->geom = car.geom;
  return 1;
}

int32_t OnCamOrientation(Car& car, void* data, int32_t size, int32_t) {
  Note(car, qzCamOrientationMessage.id, size);
  if (auto* m = PayloadAs<qzCamOrientation>(data, size)) {
    m->position = car.position;
    m->rotation = car.rotation;
  }
  return 1;
}

int32_t OnCamModeOverride(Car& car, void*, int32_t size, int32_t) {
  Note(car, qzCamModeOverrideMessage.id, size);
  return 1;
}

int32_t OnCamMode(Car& car, void* data, int32_t size, int32_t) {
  Note(car, qzCamModeMessage.id, size);
  auto* m = PayloadAs<qzCamMode>(data, size);
  if (m && m->mode >= 0 && m->mode <= 3) *m = car.camMode;
  return 1;
}

int32_t OnAddListener(Car& car, void* data, int32_t size, int32_t) {
  Note(car, qzAddEntityListenerMessage.id, size);
  const auto* m = PayloadAs<qzEntityListener>(data, size);
  if (m && std::find(car.listeners.begin(), car.listeners.end(), m->listenerId) == car.listeners.end())
    car.listeners.push_back(m->listenerId);
  return 1;
}

int32_t OnDelListener(Car& car, void* data, int32_t size, int32_t) {
  Note(car, qzDelEntityListenerMessage.id, size);
  if (const auto* m = PayloadAs<qzEntityListener>(data, size))
    car.listeners.erase(std::remove(car.listeners.begin(), car.listeners.end(), m->listenerId), car.listeners.end());
  return 1;
}

}  // namespace

qzWideString qzCurrentCarTypeName = u"Scooter1";

qzCar::qzCar() {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, OnGameReset);
  QZ_REGISTER_HANDLER(s_messages, qzTargetMessageMessage.id, OnTarget);
  QZ_REGISTER_HANDLER(s_messages, qzOrientationMessage.id, OnOrientation);
  QZ_REGISTER_HANDLER(s_messages, qzGetGeometryMessage.id, OnGetGeometry);
  QZ_REGISTER_HANDLER(s_messages, qzCamOrientationMessage.id, OnCamOrientation);
  QZ_REGISTER_HANDLER(s_messages, qzCamModeOverrideMessage.id, OnCamModeOverride);
  QZ_REGISTER_HANDLER(s_messages, qzCamModeMessage.id, OnCamMode);
  QZ_REGISTER_HANDLER(s_messages, qzAddEntityListenerMessage.id, OnAddListener);
  QZ_REGISTER_HANDLER(s_messages, qzDelEntityListenerMessage.id, OnDelListener);
}

qzVector3 qzCar::SetPlacement(const qzVector3& position_, const qzQuaternion& orientation,
                              const qzVector3& localVelocity) {
  position = position_;
  rotation = orientation;
  velocity = localVelocity;
  ++placements;
  return position;
}

qzDriver* qzCar::GetDriver() const {
  if (!player_ || !GetScene()) return nullptr;
  return dynamic_cast<qzDriver*>(GetScene()->FindEntity(player_->driverId));
}

void qzCar::Kill(int32_t killer) {
  health = 0.0f;
  qzEntityKilled killed;
  killed.killer = killer;
  killed.killed = GetId();
  const std::vector<int32_t> copy = listeners;
  for (int32_t listener : copy) SendEntityKilled(GetScene(), listener, &killed, 0);
}

qzEntityCamera::qzEntityCamera() {
  // The whole back buffer, so the projection has the screen's aspect.
  const qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  if (video && video->BackBufferWidth() > 0 && video->BackBufferHeight() > 0)
    SetViewport(0, 0, video->BackBufferWidth(), video->BackBufferHeight());
}

void qzEntityCamera::Update() {
  ++updates;
  qzCamera::Update();
}
