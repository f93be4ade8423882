#include "script/trigger_messages.h"

#include "engine/core/scene.h"
#include "script/script_nesting.h"

qzOrientation::qzOrientation() {
  static const bool registered = (qzMessageNames().Add(qzOrientationMessage.id, qzOrientationMessage.name), true);
  (void)registered;
}

namespace {

int32_t SendTo(qzScene* scene, int32_t id, int32_t message, void* data, int32_t size, int32_t extra) {
  if (id == 0 || !scene) return 0;
  qzEntity* entity = scene->FindEntity(id);
  return entity ? entity->HandleMessage(message, data, size, extra) : 0;
}

}  // namespace

int32_t SendOrientation(qzScene* scene, int32_t id, qzOrientation& record, int32_t extra) {
  return SendTo(scene, id, qzOrientationMessage.id, &record, sizeof(qzOrientation), extra);
}

// Nodes answer by asking other nodes in turn, so the query runs under the
// nesting guard of deliveries.
int32_t GetTriggerTargets(qzScene* scene, int32_t id, std::vector<int32_t>* out, int32_t) {
  return qzScriptSend(scene, id, qzGetTriggerTargetMessage.id, out, sizeof(*out));
}

std::vector<int32_t> AskEntities(qzScene* scene, int32_t id) {
  std::vector<int32_t> ids;
  GetTriggerTargets(scene, id, &ids, 0);
  return ids;
}
