/*
 * Building the first query record registers the message's name, once per process; sending passes
 * the caller's own record by pointer, so the answer is written straight into it.
 */
#include "script/messages/orientation_message.h"

qzOrientation::qzOrientation() {
  static const bool registered = [] {
    qzMessageNames().Add(qzOrientationMessage.id, qzOrientationMessage.Name());
    return true;
  }();
  (void)registered;
}

int32_t SendOrientation(qzScene* scene, int32_t id, qzOrientation* message, int32_t extra) {
  if (!scene) return 0;
  qzEntity* entity = scene->FindEntity(id);
  if (!entity) return 0;
  return entity->HandleMessage(qzOrientationMessage.id, message, static_cast<int32_t>(sizeof(qzOrientation)), extra);
}
