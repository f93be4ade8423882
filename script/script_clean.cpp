#include "script/flow_actions.h"
#include "script/script_nesting.h"
#include "script/serialize.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

qzScriptClean::qzScriptClean() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzScriptClean, int32_t, &qzScriptClean::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzScriptClean, qzSerializeLoad, &qzScriptClean::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzScriptClean, qzSerializeSave, &qzScriptClean::Save>));
}

// On a host or offline the targets run after the rest of the mission is gone
// and are destroyed right after, the node last. Deletions wait until the next
// broadcast ends, since the nodes that fired this one are still running.
void qzScriptClean::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  // Only a client reads the activator as a phase code; a host or a game
  // without network runs both phases whatever activator arrives.
  const bool client = !MayFire(false);
  const bool destroyPhase = !client || *activator != 1;
  const bool cleanPhase = !client || *activator != 0;
  qzScene* game = g_gameSession ? g_gameSession->Scene() : GetScene();
  RelayTriggerToClients(GetId(), 0);
  if (destroyPhase) {
    if (cleanWorld && GetScene()) {
      uint8_t reset = 1;
      GetScene()->Broadcast(qzGameResetMessage.id, &reset, 1, 0);
    }
    if (destroyNodes && game) {
      std::vector<qzEntity*> handlers;
      game->FindHandlers(qzTriggerDestroyMessage.id, handlers);
      for (qzEntity* entity : handlers) collected_.push_back(entity->GetId());
    }
    if (game) {
      game->RaiseBroadcastDepth();
      ++raisedDepth_;
    }
    DestroyListed(false);
  }
  FireTargets(false);
  RelayTriggerToClients(GetId(), 1);
  if (!cleanPhase || !game) return;
  // Nothing of the node is touched once it has been told to go.
  game->RaiseBroadcastDepth();
  const int32_t raised = raisedDepth_ + 1;
  raisedDepth_ = 0;
  DestroyListed(true);
  if (destroyNodes) {
    uint8_t unused = 0;
    HandleMessage(qzTriggerDestroyMessage.id, &unused, 1, 0);
  }
  for (int32_t i = 0; i < raised; ++i) game->LowerBroadcastDepth();
}

void qzScriptClean::DestroyListed(bool targetsOnly) {
  qzScene* game = g_gameSession ? g_gameSession->Scene() : GetScene();
  for (int32_t id : std::vector<int32_t>(collected_)) {
    if (id == GetId() || HasTarget(id) != targetsOnly) continue;
    uint8_t unused = 0;
    qzScriptSend(game, id, qzTriggerDestroyMessage.id, &unused, 1);
  }
}

void qzScriptClean::Save(qzSerializeSave* writer) {
  writer->WriteByte(cleanWorld);
  writer->WriteByte(destroyNodes);
  qzTrigger::Save(writer);
}

void qzScriptClean::Load(qzSerializeLoad* reader) {
  cleanWorld = reader->ReadByte();
  destroyNodes = reader->ReadByte();
  qzTrigger::Load(reader);
}
