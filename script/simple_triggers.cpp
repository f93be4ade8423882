// The delay, disable, enable and junction (dummy) triggers.
#include "script/logic_triggers.h"
#include "script/script_nesting.h"

namespace {

// Sent on every machine: switching nodes follows no network rule.
void SendToEach(qzScene* scene, const std::vector<int32_t>& list, int32_t message, uint8_t* payload) {
  // The loop walks a copy of the list, because a handler reached by a send could change the
  // sender's own targets and leave the iterators dangling. One payload pointer goes to each
  // receiver in turn, so what one writes there the next one reads.
  for (int32_t id : std::vector<int32_t>(list)) qzScriptSend(scene, id, message, payload, 1);
}

}  // namespace

qzDelayTrigger::qzDelayTrigger() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzDelayTrigger, int32_t, &qzDelayTrigger::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerDelayMessage.id,
                      (qzForwardRecord<qzDelayTrigger, uint8_t, &qzDelayTrigger::OnTriggerDelay>));
}

void qzDelayTrigger::OnTriggerMessage(int32_t* activator) {
  if (enabled) FireTargetsAs(*activator, false);
}

void qzDelayTrigger::OnTriggerDelay(uint8_t*) {}

qzDisableTrigger::qzDisableTrigger() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzDisableTrigger, int32_t, &qzDisableTrigger::OnTriggerMessage>));
}

// The enabled check comes before the relay, so a switched-off node neither tells the clients nor
// touches its targets. The activator goes no further than the relay, as the targets get a disable
// message and not a trigger.
void qzDisableTrigger::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  RelayTriggerToClients(GetId(), *activator);
  // The byte carries no meaning; it only gives the one-byte payload a valid address.
  uint8_t unused = 0;
  SendToEach(GetScene(), targets, qzTriggerDisableMessage.id, &unused);
}

qzEnableTrigger::qzEnableTrigger() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzEnableTrigger, int32_t, &qzEnableTrigger::OnTriggerMessage>));
}

void qzEnableTrigger::OnTriggerMessage(int32_t* activator) {
  // An enable trigger that is itself disabled returns here, so its own trigger cannot bring it
  // back.
  if (!enabled) return;
  RelayTriggerToClients(GetId(), *activator);
  uint8_t unused = 0;
  SendToEach(GetScene(), targets, qzTriggerEnableMessage.id, &unused);
}

qzDummyTrigger::qzDummyTrigger() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerResetMessage.id,
                      (qzForwardRecord<qzDummyTrigger, uint8_t, &qzDummyTrigger::OnTriggerReset>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzDummyTrigger, int32_t, &qzDummyTrigger::OnTriggerMessage>));
}

// Passes the reset on to its targets (a junction among its own targets is
// stopped by the nesting guard).
void qzDummyTrigger::OnTriggerReset(uint8_t* payload) {
  SendToEach(GetScene(), targets, qzTriggerResetMessage.id, payload);
}

// Only the trigger depends on enabled: a disabled junction still passes resets on through
// OnTriggerReset.
void qzDummyTrigger::OnTriggerMessage(int32_t* activator) {
  if (enabled) FireTargetsAs(*activator, false);
}
