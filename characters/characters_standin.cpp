// Temporary stand-in (see characters_standin.h).
#include "characters/characters_standin.h"

#include <algorithm>

#include "effects/messages/entity_messages.h"
#include "script/messages/orientation_message.h"
#include "vehicles/camera/cam_mode.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

using Body = qzCharacter;

int32_t OnGameReset(Body& body, void*, int32_t, int32_t) {
  body.Destroy();
  return 1;
}

int32_t OnTarget(Body& body, void* data, int32_t size, int32_t) {
  body.received.push_back(qzTargetMessageMessage.id);
  if (auto* m = PayloadAs<qzTargetMessage>(data, size)) {
    m->position = body.position;
    m->rotation = body.rotation;
    m->health = body.health;
    m->maxHealth = body.maxHealth;
  }
  return 1;
}

int32_t OnOrientation(Body& body, void* data, int32_t size, int32_t) {
  body.received.push_back(qzOrientationMessage.id);
  if (auto* m = PayloadAs<qzOrientation>(data, size)) {
    m->position = body.position;
    m->rotation = body.rotation;
  }
  return 1;
}

int32_t OnCamOrientation(Body& body, void* data, int32_t size, int32_t) {
  body.received.push_back(qzCamOrientationMessage.id);
  if (auto* m = PayloadAs<qzCamOrientation>(data, size)) m->position = body.position;
  return 1;
}

int32_t OnAddListener(Body& body, void* data, int32_t size, int32_t) {
  body.received.push_back(qzAddEntityListenerMessage.id);
  const auto* m = PayloadAs<qzEntityListener>(data, size);
  if (m && std::find(body.listeners.begin(), body.listeners.end(), m->listenerId) == body.listeners.end())
    body.listeners.push_back(m->listenerId);
  return 1;
}

int32_t OnDelListener(Body& body, void* data, int32_t size, int32_t) {
  body.received.push_back(qzDelEntityListenerMessage.id);
  if (const auto* m = PayloadAs<qzEntityListener>(data, size))
    body.listeners.erase(std::remove(body.listeners.begin(), body.listeners.end(), m->listenerId),
                         body.listeners.end());
  return 1;
}

}  // namespace

qzCharacter::qzCharacter() : geom(std::make_unique<qzPhysicsSphere>(10.0f)) {
  geom->owner = this;
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, OnGameReset);
  QZ_REGISTER_HANDLER(s_messages, qzTargetMessageMessage.id, OnTarget);
  QZ_REGISTER_HANDLER(s_messages, qzOrientationMessage.id, OnOrientation);
  QZ_REGISTER_HANDLER(s_messages, qzCamOrientationMessage.id, OnCamOrientation);
  QZ_REGISTER_HANDLER(s_messages, qzAddEntityListenerMessage.id, OnAddListener);
  QZ_REGISTER_HANDLER(s_messages, qzDelEntityListenerMessage.id, OnDelListener);
}

void qzCharacter::Kill(int32_t killer) {
  health = 0.0f;
  qzEntityKilled killed;
  killed.killer = killer;
  killed.killed = GetId();
  const std::vector<int32_t> copy = listeners;
  for (int32_t listener : copy) SendEntityKilled(GetScene(), listener, &killed, 0);
}

void qzCharacter::SetMoveInput(float forward, float side, float, float jump) {
  if (health == 0.0f) return;
  forwardInput = forward;
  sideInput = side;
  jumpInput = jump;
}

std::vector<qzPedestrianType> qzPedestrianTypes;

void LoadPedestrianTypes() {}

void qzHookerPed::Spawn(const qzVector3& first, const qzVector3& second) {
  position = first;
  facing = second;
  if (qzScene* scene = g_gameSession->Scene()) scene->AddEntity(this);
}
