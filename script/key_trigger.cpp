/*
 * Holds a trigger back until the player uses a listed key. A trigger message arms the node if it
 * is enabled; while it is armed, each user-input message polls the keys in list order, and the
 * first match disarms it and fires the targets. A reset disarms it without firing.
 */
#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "script/logic_triggers.h"
#include "script/serialize.h"
#include "world/session/frame_messages.h"

qzKeyTrigger::qzKeyTrigger() {
  QZ_REGISTER_HANDLER(s_messages, qzUserInputMessage.id,
                      (qzForwardRecord<qzKeyTrigger, float, &qzKeyTrigger::OnUserInput>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerResetMessage.id,
                      (qzForwardRecord<qzKeyTrigger, uint8_t, &qzKeyTrigger::OnTriggerReset>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzKeyTrigger, int32_t, &qzKeyTrigger::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzKeyTrigger, qzSerializeLoad, &qzKeyTrigger::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzKeyTrigger, qzSerializeSave, &qzKeyTrigger::Save>));
}

// Fires once per arming, at the first listed key that passes the mode's test.
void qzKeyTrigger::OnUserInput(float*) {
  if (!armed || !g_engine || !g_engine->Input()) return;
  qzInput& input = *g_engine->Input();
  for (int32_t key : keys) {
    bool passes = false;
    switch (mode) {
      case 0: passes = input.Pressed(key); break;
      case 1: passes = input.Released(key); break;
      case 2: passes = input.Held(key); break;
      // An unknown mode fires nothing and leaves the node armed.
      default: return;
    }
    if (!passes) continue;
    // Cleared before firing, so that if the targets trigger this node again, the new arming is
    // kept.
    armed = false;
    FireTargets(false);
    return;
  }
}

void qzKeyTrigger::OnTriggerReset(uint8_t*) { armed = false; }

void qzKeyTrigger::OnTriggerMessage(int32_t*) {
  if (enabled) armed = true;
}

void qzKeyTrigger::Save(qzSerializeSave* writer) {
  writer->WriteInt(mode);
  writer->WriteInt(static_cast<int32_t>(keys.size()));
  for (int32_t key : keys) writer->WriteInt(key);
  qzTrigger::Save(writer);
}

// Reads in Save's order, own fields before the base's. The loaded list replaces the default keys,
// so an empty one never fires. The armed state is not stored.
void qzKeyTrigger::Load(qzSerializeLoad* reader) {
  mode = reader->ReadInt();
  keys.assign(static_cast<size_t>(reader->ReadCount(4)), 0);
  for (int32_t& key : keys) key = reader->ReadInt();
  qzTrigger::Load(reader);
}
