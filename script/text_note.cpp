/*
 * Carries a saved text through load and save and otherwise acts as a plain link in the trigger
 * chain: no handler here reads the text when the node fires.
 */
#include "script/flow_actions.h"
#include "script/serialize.h"

qzTextNote::qzTextNote() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzTextNote, int32_t, &qzTextNote::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzTextNote, qzSerializeLoad, &qzTextNote::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzTextNote, qzSerializeSave, &qzTextNote::Save>));
}

// The trigger passes through unchanged, on the clients too.
void qzTextNote::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  // Relayed before the targets run, since one of them may remove this node and GetId needs it
  // alive.
  RelayTriggerToClients(GetId(), *activator);
  FireTargetsAs(*activator, false);
}

void qzTextNote::Save(qzSerializeSave* writer) {
  writer->WriteString(text);
  qzTrigger::Save(writer);
}

void qzTextNote::Load(qzSerializeLoad* reader) {
  // Must stay ahead of the base fields, in the order Save writes them; there is no version check
  // to skip it.
  reader->ReadString(text);
  qzTrigger::Load(reader);
}
