#include "script/trigger_messages.h"

#include "script/script_nesting.h"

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
