// The firing operations of qzTrigger and the relay to network clients.
#include "multiplayer/net/net_host_node.h"
#include "script/script_nesting.h"
#include "script/trigger.h"
#include "world/session/game_session.h"

namespace {

// Targets that are not delay nodes are fired first, in list order; the delay
// nodes (those that answer the probe) after all of them, again in order. The
// list is copied, as a target's handler may destroy the node that owns it.
void FireInTwoPasses(qzScene* scene, int32_t activator, std::vector<int32_t> list, bool forced, int32_t message) {
  if (!qzTrigger::MayFire(forced) || !scene) return;
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t id : list) {
      qzEntity* target = scene->FindEntity(id);
      if (!target) continue;
      uint8_t probe = forced ? 1 : 0;
      const bool delayNode = target->HandleMessage(qzTriggerDelayMessage.id, &probe, 1, 0) != 0;
      if (delayNode != (pass == 1)) continue;
      int32_t payload = activator;
      qzScriptSend(scene, id, message, &payload, 4);
    }
  }
}

}  // namespace

bool qzTrigger::MayFire(bool forced) {
  const qzGameSession* session = g_gameSession;
  return forced || !session || session->hostScene || !session->clientScene;
}

void qzTrigger::FireTargetList(qzScene* scene, int32_t activator, const std::vector<int32_t>& list, bool forced) {
  FireInTwoPasses(scene, activator, list, forced, qzTriggerMessageMessage.id);
}

void qzTrigger::FireTargetListAlternate(qzScene* scene, int32_t activator, const std::vector<int32_t>& list,
                                        bool forced) {
  FireInTwoPasses(scene, activator, list, forced, qzTriggerAlternateMessageMessage.id);
}

void qzTrigger::FireTargets(bool forced) { FireTargetList(GetScene(), GetId(), targets, forced); }

void qzTrigger::FireTargetsAs(int32_t activator, bool forced) {
  FireTargetList(GetScene(), activator, targets, forced);
}

void qzTrigger::FireList(const std::vector<int32_t>& list, bool forced) {
  FireTargetList(GetScene(), GetId(), list, forced);
}

void qzTrigger::FireListAlternate(const std::vector<int32_t>& list, bool forced) {
  FireTargetListAlternate(GetScene(), GetId(), list, forced);
}

void qzTrigger::RelayTriggerToClients(int32_t target, int32_t activator) {
  qzNetHostNode* host = g_gameSession ? g_gameSession->hostScene : nullptr;
  if (!host) return;
  host->SendReliable(target, qzTriggerMessageMessage.id, &activator, 4, 0);
}
