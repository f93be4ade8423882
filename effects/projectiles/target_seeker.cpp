/*
 * Gathers the entities a probe sphere touches into a ranked list of targets. The constructor puts
 * the sphere, disabled, into the session's physics world; each contact then asks the touched
 * entity for its health and weight and measures its direction from eye against forward. Both
 * vectors must be set before contacts arrive.
 */
#include <cmath>

#include "effects/messages/entity_messages.h"
#include "effects/projectiles/missile.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "world/session/game_session.h"

qzTargetSeeker::qzTargetSeeker() : qzPhysicsSphere(1.0f) {
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, (qzForward<qzTargetSeeker, &qzTargetSeeker::OnContact>));
  owner = this;
  flags |= qzGeomPassive | qzGeomProbe;
  SetCategoryBits(16);
  Disable();
  if (g_gameSession) AddToWorld(&g_gameSession->World().Physics());
}

qzTargetSeeker::~qzTargetSeeker() {
  if (GetWorld()) RemoveFromWorld(GetWorld());
}

int32_t qzTargetSeeker::OnContact(void* data) {
  auto& contact = *static_cast<qzContactInfo*>(data);
  // The seeker only rates what it touches; it never pushes.
  contact.accept = 0;
  contact.proceed = 0;
  qzPhysicsGeom* touched = contact.otherGeom;
  qzEntity* entity = touched ? touched->GetOwner() : nullptr;
  if (!entity) return 1;
  qzTargetMessage answer;
  entity->HandleMessage(qzTargetMessageMessage.id, &answer, static_cast<int32_t>(sizeof answer), 0);
  if (answer.health == 0.0f || answer.targetWeight == 0.0f) return 1;
  const qzVector3 offset = touched->GetPosition() - eye;
  const qzVector3 d = Normalised(offset);
  const float alignment = Dot(d, forward);
  const float horizontal =
      Dot(Normalised(qzVector3(d.x, 0.0f, d.z)), Normalised(qzVector3(forward.x, 0.0f, forward.z)));
  // The cosines allow about 32 degrees off the heading overall and 26 in the horizontal plane. The
  // negated form also rejects a NaN.
  if (!(alignment > 0.85f) || !(horizontal > 0.9f)) return 1;
  const qzSeekerCandidate candidate{entity->GetId(), horizontal, alignment, Dot(offset, offset), answer.targetWeight};
  auto at = candidates.begin();
  // A candidate goes before the first entry it beats on horizontal alignment without being
  // lighter. Against an entry of 0.95 and weight 2, one of 0.98 goes ahead with weight 2 but stays
  // behind with weight 1.
  for (; at != candidates.end(); ++at)
    if (at->horizontalAlignment < horizontal && at->targetWeight <= candidate.targetWeight) break;
  candidates.insert(at, candidate);
  return 1;
}
