/*
 * Loads another script into the running game scene when the node is triggered, on a host and on
 * its clients alike. The trigger handler has the script loaded and started, then fires the node's
 * own targets. On a client the host's message enters through OnScriptLinkMessage, which sets the
 * ID counter and then sends the node an ordinary trigger, so both sides take the same loading
 * path.
 */
#include "engine/core/format.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host_node.h"
#include "script/flow_actions.h"
#include "script/script_loading.h"
#include "script/script_nesting.h"
#include "script/serialize.h"
#include "world/session/game_session.h"

namespace {

// Entities a client makes itself are numbered from here, apart from the host's.
constexpr uint32_t kClientLocalIds = 0x80000000u;

}  // namespace

qzScriptLink::qzScriptLink() {
  QZ_REGISTER_HANDLER(s_messages, qzScriptLinkMessageMessage.id,
                      (qzForwardRecord<qzScriptLink, qzScriptLinkData, &qzScriptLink::OnScriptLinkMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzScriptLink, int32_t, &qzScriptLink::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzScriptLink, qzSerializeLoad, &qzScriptLink::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzScriptLink, qzSerializeSave, &qzScriptLink::Save>));
}

// The host first tells the clients which entity IDs the new nodes will get.
void qzScriptLink::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  if (qzNetHostNode* host = g_gameSession ? g_gameSession->hostScene : nullptr) {
    // Read before the load creates anything: afterwards the counter would already stand past the
    // new nodes, and clients would number theirs differently.
    qzScriptLinkData data{host->NextId(), *activator};
    host->SendReliable(GetId(), qzScriptLinkMessageMessage.id, &data, sizeof(data), 0);
  }
  qzWideString path;
  qzFormat(path, "Scripts\\%s.qzScript", scriptName);
  LoadAndStartScript(path);
  FireTargets(false);
}

void qzScriptLink::OnScriptLinkMessage(qzScriptLinkData* data) {
  qzNetClientNode* client = g_gameSession ? g_gameSession->clientScene : nullptr;
  if (client) client->SetNextId(data->nextId);
  int32_t activator = data->activator;
  // Delivery is a direct call, so the whole load runs between the two SetNextId calls and takes
  // its IDs from the host's number onwards.
  qzScriptSend(GetScene(), GetId(), qzTriggerMessageMessage.id, &activator, 4);
  if (client) client->SetNextId(static_cast<int32_t>(kClientLocalIds));
}

void qzScriptLink::Save(qzSerializeSave* writer) {
  // The name precedes the base record; Load must read in the same order.
  writer->WriteString(scriptName);
  qzTrigger::Save(writer);
}

void qzScriptLink::Load(qzSerializeLoad* reader) {
  reader->ReadString(scriptName);
  qzTrigger::Load(reader);
}
