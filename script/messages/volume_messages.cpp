/*
 * Carries volume reports to their receivers by two routes: the Send functions hand the caller's
 * own record straight to one entity, while PassVolumeReport goes through the script nesting guard
 * for a whole list. Leave and near reports share the enter record's type, so only the message ID
 * tells a receiver which of them happened.
 */
#include "script/messages/volume_messages.h"

#include "script/script_nesting.h"

namespace {

int32_t Deliver(qzScene* scene, int32_t id, int32_t message, qzVolumeEnter* record, int32_t extra) {
  if (!scene) return 0;
  qzEntity* entity = scene->FindEntity(id);
  if (!entity) return 0;
  return entity->HandleMessage(message, record, static_cast<int32_t>(sizeof(qzVolumeEnter)), extra);
}

}  // namespace

qzVolumeEnter::qzVolumeEnter() {
  static const bool registered = [] {
    qzMessageNames().Add(qzVolumeEnterMessage.id, qzVolumeEnterMessage.Name());
    qzMessageNames().Add(qzVolumeLeaveMessage.id, qzVolumeLeaveMessage.Name());
    qzMessageNames().Add(qzVolumeNearMessage.id, qzVolumeNearMessage.Name());
    return true;
  }();
  (void)registered;
}

qzVolumeEnter::qzVolumeEnter(int32_t carrierId, int32_t entityId) : qzVolumeEnter() {
  carrier = carrierId;
  entity = entityId;
}

int32_t SendVolumeEnter(qzScene* scene, int32_t id, qzVolumeEnter* message, int32_t extra) {
  return Deliver(scene, id, qzVolumeEnterMessage.id, message, extra);
}

int32_t SendVolumeLeave(qzScene* scene, int32_t id, qzVolumeLeave* message, int32_t extra) {
  return Deliver(scene, id, qzVolumeLeaveMessage.id, message, extra);
}

// The list is a copy: a receiver's targets may change the list's owner.
void PassVolumeReport(qzScene* scene, std::vector<int32_t> list, int32_t message, const qzVolumeEnter& report) {
  for (int32_t id : list) {
    // Each receiver gets its own copy, so a handler that writes into its record cannot change what
    // the next one reads.
    qzVolumeEnter copy = report;
    qzScriptSend(scene, id, message, &copy, static_cast<int32_t>(sizeof copy));
  }
}
