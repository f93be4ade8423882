#include "script/trigger_messages.h"

qzOrientation::qzOrientation() {
  static const bool named = [] {
    qzMessageNames().Add(qzOrientationMessage.id, qzOrientationMessage.Name());
    return true;
  }();
  (void)named;
}

int32_t SendOrientation(qzScene* scene, int32_t entityId, qzOrientation& record, int32_t extra) {
  qzEntity* entity = scene ? scene->FindEntity(entityId) : nullptr;
  if (!entity) return 0;
  return entity->HandleMessage(qzOrientationMessage.id, &record, static_cast<int32_t>(sizeof record), extra);
}
