#include "script/messages/volume_messages.h"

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
