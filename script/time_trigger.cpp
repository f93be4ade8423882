/*
 * Runs a countdown that fires the node's targets once when it ends. A trigger message sets the
 * remaining time, update messages wear it down, and reaching zero fires the targets under the
 * node's own ID. A network host relays the start to its clients, which count down too but send
 * nothing to their targets, because the firing is not forced. Text queries are worked out from the
 * same duration and remaining time, so they need no state of their own.
 */
#include "engine/core/format.h"
#include "script/logic_triggers.h"
#include "script/serialize.h"
#include "world/session/frame_messages.h"

qzTimeTrigger::qzTimeTrigger() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerResetMessage.id,
                      (qzForwardRecord<qzTimeTrigger, uint8_t, &qzTimeTrigger::OnTriggerReset>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id,
                      (qzForwardRecord<qzTimeTrigger, float, &qzTimeTrigger::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzTimeTrigger, int32_t, &qzTimeTrigger::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerTextMessage.id,
                      (qzForwardRecord<qzTimeTrigger, qzTriggerText, &qzTimeTrigger::OnTriggerText>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzTimeTrigger, qzSerializeLoad, &qzTimeTrigger::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzTimeTrigger, qzSerializeSave, &qzTimeTrigger::Save>));
}

void qzTimeTrigger::OnTriggerReset(uint8_t*) { remaining = 0.0f; }

// A zero duration still waits for the next update; a running timer restarts.
void qzTimeTrigger::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  RelayTriggerToClients(GetId(), *activator);
  remaining = duration < 1e-9f ? 1e-9f : duration;
}

// Counts down whether or not the node is enabled.
void qzTimeTrigger::OnUpdate(float* stepTime) {
  if (!(remaining > 0.0f)) return;
  remaining -= *stepTime;
  if (remaining > 0.0f) return;
  // Cleared before firing, so a target that triggers this timer again sets a new countdown that
  // nothing here overwrites. Overshoot is dropped: 0.05 left and a step of 0.1 end at 0, not at
  // -0.05.
  remaining = 0.0f;
  FireTargets(false);
}

qzWideString qzTimeTrigger::MinutesSeconds(float seconds) {
  // The negated test also catches NaN, which would pass a plain check for less than zero.
  if (!(seconds >= 0.0f)) seconds = 0.0f;
  // Both parts are truncated, not rounded: 119.9 shows as 1:59, and 65 as 1:05.
  const int32_t minutes = TruncateToInt(seconds * 0.016666668f);
  const int32_t rest = TruncateToInt(seconds - 60.0f * static_cast<float>(minutes));
  qzWideString text;
  qzFormat(text, rest < 10 ? "%d:0%d" : "%d:%d", minutes, rest);
  return text;
}

void qzTimeTrigger::OnTriggerText(qzTriggerText* text) {
  const float elapsed = duration - remaining;
  if (duration <= 60.0f) {
    switch (text->mode) {
      case 0: qzFormat(text->text, "%.1f", elapsed); break;
      case 1: qzFormat(text->text, "%.1f", remaining); break;
      case 2: qzFormat(text->text, "%.1f/%.1f", elapsed, duration); break;
      default: break;
    }
    return;
  }
  switch (text->mode) {
    case 0: qzFormat(text->text, "%s", MinutesSeconds(elapsed)); break;
    case 1: qzFormat(text->text, "%s", MinutesSeconds(remaining)); break;
    case 2: qzFormat(text->text, "%s/%s", MinutesSeconds(elapsed), MinutesSeconds(duration)); break;
    default: break;
  }
}

void qzTimeTrigger::Save(qzSerializeSave* writer) {
  writer->WriteFloat(duration);
  qzTrigger::Save(writer);
}

// Reads in the order Save writes. The remaining time is in neither, so loading does not restore a
// countdown.
void qzTimeTrigger::Load(qzSerializeLoad* reader) {
  duration = reader->ReadFloat();
  qzTrigger::Load(reader);
}
