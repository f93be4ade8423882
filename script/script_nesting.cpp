/*
 * Delivers script messages under a guard that counts how deeply deliveries nest. Each send holds
 * one guard object while the receiver handles the message, so sends made from inside a handler go
 * one level deeper. The depth, the tripped flag and the delivery budget are shared by all chains.
 */
#include "script/script_nesting.h"

#include "engine/core/scene.h"
#include "engine/log/log_hub.h"

namespace {

// Script nodes run on the main thread only.
int32_t g_depth = 0;
bool g_tripped = false;  // the running chain hit the limit
int64_t g_budget = -1;
qzScriptDeliveryObserver g_observer = nullptr;

}  // namespace

qzScriptNesting::qzScriptNesting(const qzEntity* receiver) {
  ++g_depth;
  // A budget of 2 lets two deliveries through and refuses the third; a negative one is never
  // counted down.
  allowed_ = !g_tripped && g_budget != 0;
  if (!allowed_) return;
  if (g_depth > kMaxScriptNesting) {
    g_tripped = true;
    allowed_ = false;
    qzWideString name = u"(none)";
    if (receiver) receiver->GetTypeName(name);
    LogWarning(g_logHub, "qzTrigger: %s %d nests deliveries deeper than %d; the chain stops", name,
               receiver ? receiver->GetId() : 0, kMaxScriptNesting);
    return;
  }
  if (g_budget > 0) --g_budget;
}

qzScriptNesting::~qzScriptNesting() {
  // Refused levels were counted too, so the depth returns to 0 exactly when the outermost delivery
  // ends, and only then may deliveries start again.
  if (--g_depth == 0) g_tripped = false;
}

int32_t qzScriptNesting::Depth() { return g_depth; }

int32_t qzScriptSend(qzScene* scene, int32_t id, int32_t message, void* data, int32_t size) {
  if (id == 0 || !scene) return 0;
  qzEntity* entity = scene->FindEntity(id);
  if (!entity) return 0;
  qzScriptNesting level(entity);
  if (!level.Allowed()) return 0;
  if (g_observer) g_observer(entity, message, data, size);
  return entity->HandleMessage(message, data, size, 0);
}

void qzSetScriptDeliveryBudget(int64_t count) { g_budget = count; }

void qzSetScriptDeliveryObserver(qzScriptDeliveryObserver observer) { g_observer = observer; }
