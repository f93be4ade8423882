/*
 * Keeps a collision sphere in the physics world for a limited or unlimited time. The constructor
 * puts the sphere into the session's world, and Create then gives it place, size, bits and a
 * scene. Updates count a timed life down to Destroy, and a game reset ends it at once.
 */
#include "characters/detector.h"

#include <cstring>

#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

qzDetector::qzDetector() : sphere(1.0f) {
  sphere.owner = this;
  sphere.flags |= qzGeomProbe;
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzDetector, &qzDetector::OnGameReset>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzDetector, &qzDetector::OnUpdate>));
  if (g_gameSession) sphere.AddToWorld(&g_gameSession->World().Physics());
}

qzDetector::~qzDetector() {
  // Has to happen here, while the sphere member still exists; it is destroyed right after this
  // body.
  if (qzPhysicsWorld* world = sphere.GetWorld()) sphere.RemoveFromWorld(world);
}

qzDetector* qzDetector::Create(const qzVector3& position, float radius, uint32_t category, uint32_t collide,
                               float lifeTime) {
  auto* detector = new qzDetector;
  detector->lifeTime = lifeTime;
  detector->sphere.SetPosition(position);
  detector->sphere.SetRadius(radius);
  detector->sphere.SetCategoryBits(category);
  detector->sphere.SetCollideBits(collide);
  // Without a game session the detector is still returned, but in no scene.
  if (g_gameSession) g_gameSession->Scene()->AddEntity(detector);
  return detector;
}

bool qzDetector::IsPermanent() const {
  uint32_t own = 0, permanent = 0;
  const float minusOne = kPermanent;
  std::memcpy(&own, &lifeTime, sizeof own);
  std::memcpy(&permanent, &minusOne, sizeof permanent);
  return own == permanent;
}

int32_t qzDetector::OnGameReset(void*) {
  if (!IsPermanent()) Destroy();
  return 1;
}

int32_t qzDetector::OnUpdate(void* data) {
  if (IsPermanent() || !data) return 1;
  lifeTime -= static_cast<const qzUpdate*>(data)->time;
  if (lifeTime < 0.0f) Destroy();
  return 1;
}
