/*
 * Turns events on entities into trigger firings or forwards them. The killed event is armed by a
 * trigger message, which registers it as a listener; later kill messages shrink its watch list and
 * may fire its targets. The killed and near events store the entity concerned in referred before
 * firing, so targets that ask the node who was involved get the current one. The player-car node
 * fires nothing itself and sends volume reports on to the list kept for their kind.
 */
#include "script/entity_events.h"

#include <algorithm>

#include "script/script_nesting.h"
#include "script/serialize.h"

qzEntityKilledEvent::qzEntityKilledEvent() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzEntityKilledEvent, int32_t, &qzEntityKilledEvent::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(
      s_messages, qzGetTriggerTargetMessage.id,
      (qzForwardRecord<qzEntityKilledEvent, std::vector<int32_t>, &qzEntityKilledEvent::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzEntityKilledMessage.id,
                      (qzForwardRecord<qzEntityKilledEvent, qzEntityKilled, &qzEntityKilledEvent::OnEntityKilled>));
}

// A body that takes the listener (a car, a character, a player) is watched
// itself; anything else stands for the entities to watch.
void qzEntityKilledEvent::OnTriggerMessage(int32_t* activator) {
  qzScene* scene = GetScene();
  if (!scene) return;
  // The listener carries this node's ID, by which the watched body can report its death to
  // OnEntityKilled.
  qzEntityListener listener(GetId());
  // The activator is tried as a body first; only if it refuses the listener is it asked for
  // entities.
  if (SendAddEntityListener(scene, *activator, &listener, 0)) {
    watched.push_back(*activator);
    return;
  }
  for (int32_t id : AskEntities(scene, *activator)) {
    // An ID that names nothing could never die, so "all of them killed"
    // would never come.
    if (!scene->FindEntity(id)) continue;
    watched.push_back(id);
    // Each entity is sent a listener of its own, so nothing written into one message carries over
    // to the next.
    qzEntityListener join(GetId());
    SendAddEntityListener(scene, id, &join, 0);
  }
}

void qzEntityKilledEvent::OnGetTriggerTarget(std::vector<int32_t>* out) {
  // 0 stands for nobody yet, so before the first event the answer stays empty.
  if (referred) out->push_back(referred);
}

void qzEntityKilledEvent::OnEntityKilled(qzEntityKilled* kill) {
  if (!enabled) return;
  auto found = std::find(watched.begin(), watched.end(), kill->killed);
  // One entry goes per kill message, even if the ID is listed more than once.
  if (found != watched.end()) watched.erase(found);
  // Set before firing because the targets may ask this node for the entity. Values other than 0
  // and 1 leave the earlier one standing.
  if (referToKiller == 0) referred = kill->killed;
  else if (referToKiller == 1) referred = kill->killer;
  // With checkForAll 1 and {5, 9} watched, the death of 5 leaves {9} and fires nothing; the death
  // of 9 empties the list and fires.
  if (checkForAll == 0 || (checkForAll == 1 && watched.empty())) FireTargets(false);
}

// Only the two settings are written; the watch list and the referred entity belong to the running
// game.
void qzEntityKilledEvent::Save(qzSerializeSave* writer) {
  writer->WriteInt(referToKiller);
  writer->WriteInt(checkForAll);
  qzTrigger::Save(writer);
}

void qzEntityKilledEvent::Load(qzSerializeLoad* reader) {
  referToKiller = reader->ReadInt();
  checkForAll = reader->ReadInt();
  qzTrigger::Load(reader);
}

qzNearEvent::qzNearEvent() {
  QZ_REGISTER_HANDLER(s_messages, qzVolumeNearMessage.id,
                      (qzForwardRecord<qzNearEvent, qzVolumeNear, &qzNearEvent::OnVolumeNear>));
  QZ_REGISTER_HANDLER(s_messages, qzGetTriggerTargetMessage.id,
                      (qzForwardRecord<qzNearEvent, std::vector<int32_t>, &qzNearEvent::OnGetTriggerTarget>));
}

void qzNearEvent::OnVolumeNear(qzVolumeNear* report) {
  if (!enabled) return;
  // Chosen before firing, so that OnGetTriggerTarget answers with this report's entity while the
  // targets run.
  if (referToTarget == 1) referred = report->carrier;
  else if (referToTarget == 0) referred = report->entity;
  FireTargets(false);
}

void qzNearEvent::OnGetTriggerTarget(std::vector<int32_t>* out) {
  if (referred) out->push_back(referred);
}

void qzNearEvent::Save(qzSerializeSave* writer) {
  writer->WriteInt(referToTarget);
  qzTrigger::Save(writer);
}

void qzNearEvent::Load(qzSerializeLoad* reader) {
  referToTarget = reader->ReadInt();
  qzTrigger::Load(reader);
}

qzPlayerCarTrigger::qzPlayerCarTrigger() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzPlayerCarTrigger, int32_t, &qzPlayerCarTrigger::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzVolumeEnterMessage.id,
                      (qzForwardRecord<qzPlayerCarTrigger, qzVolumeEnter, &qzPlayerCarTrigger::OnVolumeEnter>));
  QZ_REGISTER_HANDLER(s_messages, qzVolumeNearMessage.id,
                      (qzForwardRecord<qzPlayerCarTrigger, qzVolumeNear, &qzPlayerCarTrigger::OnVolumeNear>));
  QZ_REGISTER_HANDLER(s_messages, qzVolumeLeaveMessage.id,
                      (qzForwardRecord<qzPlayerCarTrigger, qzVolumeLeave, &qzPlayerCarTrigger::OnVolumeLeave>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzPlayerCarTrigger, qzSerializeLoad, &qzPlayerCarTrigger::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzPlayerCarTrigger, qzSerializeSave, &qzPlayerCarTrigger::Save>));
}

// A trigger message does nothing here; the volume reports below do the work.
void qzPlayerCarTrigger::OnTriggerMessage(int32_t*) {}

void qzPlayerCarTrigger::OnVolumeEnter(qzVolumeEnter* report) {
  // The report goes on under the message ID it came with, so receivers can handle it like one sent
  // to them directly. The near and leave handlers work the same way with their own lists.
  PassVolumeReport(GetScene(), enterList, qzVolumeEnterMessage.id, *report);
}

void qzPlayerCarTrigger::OnVolumeNear(qzVolumeNear* report) {
  PassVolumeReport(GetScene(), nearList, qzVolumeNearMessage.id, *report);
}

void qzPlayerCarTrigger::OnVolumeLeave(qzVolumeLeave* report) {
  PassVolumeReport(GetScene(), leaveList, qzVolumeLeaveMessage.id, *report);
}

// The lists go out as enter, leave, near, targets, which is not the order of the handlers above;
// Load relies on it. The enabled flag is not written.
void qzPlayerCarTrigger::Save(qzSerializeSave* writer) {
  for (int32_t value : rect) writer->WriteInt(value);
  writer->WriteObjectRefList(enterList);
  writer->WriteObjectRefList(leaveList);
  writer->WriteObjectRefList(nearList);
  writer->WriteObjectRefList(targets);
}

void qzPlayerCarTrigger::Load(qzSerializeLoad* reader) {
  for (int32_t& value : rect) value = reader->ReadInt();
  reader->ReadObjectRefList(enterList);
  reader->ReadObjectRefList(leaveList);
  reader->ReadObjectRefList(nearList);
  reader->ReadObjectRefList(targets);
}
