/*
 * Sends an entity, found by its ID, a target query whose record it can fill in.
 */
#include "effects/entity_messages.h"

#include "engine/core/scene.h"

qzTargetMessage::qzTargetMessage() {
  // The static local makes the name registration run once, with the first record constructed.
  static const bool registered = (qzMessageNames().Add(qzTargetMessageMessage.id, qzTargetMessageMessage.name), true);
  (void)registered;
}

int32_t SendTargetMessage(qzScene* scene, int32_t id, qzTargetMessage* message, int32_t extra) {
  if (id == 0 || !scene) return 0;
  qzEntity* entity = scene->FindEntity(id);
  return entity ? entity->HandleMessage(qzTargetMessageMessage.id, message, sizeof(qzTargetMessage), extra) : 0;
}
