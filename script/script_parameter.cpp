/*
 * Passes a mission's target list to receivers that wait outside the mission under a matching name.
 * The constructors enter handlers in the message tables, and a trigger walks the shared list of
 * waiting IDs and calls Apply on each receiver whose name fits. A receiver stays in the list after
 * being served, so a later trigger reaches it again.
 */
#include "script/script_parameter.h"

#include "script/serialize.h"
#include "world/session/game_session.h"
#include "world/session/player_list.h"

qzScriptParameterImplBase::qzScriptParameterImplBase() {
  QZ_REGISTER_HANDLER(
      s_messages, qzTriggerMessageMessage.id,
      (qzForwardRecord<qzScriptParameterImplBase, int32_t, &qzScriptParameterImplBase::OnTriggerMessage>));
}

int32_t qzScriptParameterImplBase::HandleMessage(int32_t id, void* data, int32_t size, int32_t extra) {
  auto handler = s_messages.Find(id);
  // An unknown message gives 0 and does nothing; a handled one gives 1, whatever the handler did.
  if (!handler) return 0;
  handler(*this, data, size, extra);
  return 1;
}

qzScriptParameter::qzScriptParameter() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzScriptParameter, int32_t, &qzScriptParameter::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzScriptParameter, qzSerializeLoad, &qzScriptParameter::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzScriptParameter, qzSerializeSave, &qzScriptParameter::Save>));
}

// Hands the node's own target list to every waiting receiver of the same
// name (compared case-sensitively); the node fires nothing itself. Receivers
// that have gone leave the list on the way.
void qzScriptParameter::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  RelayTriggerToClients(GetId(), *activator);
  qzScene* scene = g_gameSession ? g_gameSession->Scene() : GetScene();
  std::vector<int32_t>& waiting = qzScriptParameterList;
  for (size_t i = 0; i < waiting.size();) {
    qzEntity* entity = scene ? scene->FindEntity(waiting[i]) : nullptr;
    if (!entity) {
      // The index stays put here, as the erase moves the next ID into this place; advancing would
      // skip it.
      waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // An ID in the list may name an entity of another class; it is passed over but keeps its
    // place.
    auto* receiver = dynamic_cast<qzScriptParameterImplBase*>(entity);
    if (receiver && receiver->name == name) receiver->Apply(targets);
    ++i;
  }
}

void qzScriptParameter::Save(qzSerializeSave* writer) {
  writer->WriteString(name);
  qzTrigger::Save(writer);
}

void qzScriptParameter::Load(qzSerializeLoad* reader) {
  // Same order as Save: the name, then the trigger's own fields.
  reader->ReadString(name);
  qzTrigger::Load(reader);
}
