/*
 * Gives script nodes their shared message handling: removal, the enabled flag, and saving or
 * loading the rectangle and target links. The constructor ties messages to virtual operations, so
 * a derived node's override runs even through a handler registered here. The flag is merely stored
 * and reported here; operations that depend on it test it themselves.
 */
#include "script/trigger.h"

#include <algorithm>

#include "script/serialize.h"

qzTrigger::qzTrigger() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerDestroyMessage.id,
                      (qzForwardRecord<qzTrigger, uint8_t, &qzTrigger::Release>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerEnableMessage.id, (qzForwardRecord<qzTrigger, uint8_t, &qzTrigger::Enable>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerDisableMessage.id,
                      (qzForwardRecord<qzTrigger, uint8_t, &qzTrigger::Disable>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerEnabledMessage.id,
                      (qzForwardRecord<qzTrigger, uint8_t, &qzTrigger::IsEnabled>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzTrigger, qzSerializeLoad, &qzTrigger::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzTrigger, qzSerializeSave, &qzTrigger::Save>));
}

void qzTrigger::Release(uint8_t*) { Destroy(); }

void qzTrigger::Enable(uint8_t*) { enabled = 1; }

void qzTrigger::Disable(uint8_t*) { enabled = 0; }

// The answer travels back in the payload byte, as qzForwardRecord returns 0 whether or not the
// operation ran.
void qzTrigger::IsEnabled(uint8_t* out) { *out = enabled; }

void qzTrigger::Save(qzSerializeSave* writer) {
  for (int32_t value : rect) writer->WriteInt(value);
  // The count goes before the links so that Load can size the list before it reads them.
  writer->WriteInt(static_cast<int32_t>(targets.size()));
  for (int32_t target : targets) writer->WriteObjectRef(target);
}

void qzTrigger::Load(qzSerializeLoad* reader) {
  for (int32_t& value : rect) value = reader->ReadInt();
  const int32_t count = reader->ReadCount(4);
  targets.resize(static_cast<size_t>(count), 0);
  for (int32_t& target : targets) reader->ReadObjectRef(target);
}

bool qzTrigger::HasTarget(int32_t id) const { return std::find(targets.begin(), targets.end(), id) != targets.end(); }
