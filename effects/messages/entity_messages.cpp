#include "effects/messages/entity_messages.h"

namespace {

// Every payload's constructor enters its message names in the ID-to-name map
// before the first send; once for all of them.
void RegisterNames() {
  static const bool registered = [] {
    for (const qzTypeRecord* record :
         {&qzDamageMessageMessage, &qzExtDamageMessageMessage, &qzTargetMessageMessage, &qzGetGeometryMessage,
          &qzEntityKilledMessage, &qzAddEntityListenerMessage, &qzDelEntityListenerMessage}) {
      qzMessageNames().Add(record->id, record->Name());
    }
    return true;
  }();
  (void)registered;
}

template <class Record>
int32_t SendRecord(qzScene* scene, int32_t id, const qzTypeRecord& message, Record* record, int32_t extra) {
  if (!scene) return 0;
  qzEntity* entity = scene->FindEntity(id);
  if (!entity) return 0;
  return entity->HandleMessage(message.id, record, static_cast<int32_t>(sizeof(Record)), extra);
}

}  // namespace

qzDamageMessage::qzDamageMessage() { RegisterNames(); }
qzExtDamageMessage::qzExtDamageMessage() { RegisterNames(); }
qzTargetMessage::qzTargetMessage() { RegisterNames(); }
qzGetGeometry::qzGetGeometry() { RegisterNames(); }
qzEntityKilled::qzEntityKilled() { RegisterNames(); }
qzEntityListener::qzEntityListener() { RegisterNames(); }
qzEntityListener::qzEntityListener(int32_t id) : listenerId(id) { RegisterNames(); }

int32_t SendDamageMessage(qzScene* scene, int32_t id, qzDamageMessage* message, int32_t extra) {
  return SendRecord(scene, id, qzDamageMessageMessage, message, extra);
}

int32_t SendTargetMessage(qzScene* scene, int32_t id, qzTargetMessage* message, int32_t extra) {
  return SendRecord(scene, id, qzTargetMessageMessage, message, extra);
}

int32_t SendGetGeometry(qzScene* scene, int32_t id, qzGetGeometry* message, int32_t extra) {
  return SendRecord(scene, id, qzGetGeometryMessage, message, extra);
}

int32_t SendEntityKilled(qzScene* scene, int32_t id, qzEntityKilled* message, int32_t extra) {
  return SendRecord(scene, id, qzEntityKilledMessage, message, extra);
}

int32_t SendAddEntityListener(qzScene* scene, int32_t id, qzEntityListener* message, int32_t extra) {
  return SendRecord(scene, id, qzAddEntityListenerMessage, message, extra);
}

int32_t SendDelEntityListener(qzScene* scene, int32_t id, qzEntityListener* message, int32_t extra) {
  return SendRecord(scene, id, qzDelEntityListenerMessage, message, extra);
}

int32_t DeliverExtDamageMessage(qzEntity* receiver, qzExtDamageMessage* message, int32_t extra) {
  if (!receiver) return 0;
  const int32_t handled = receiver->HandleMessage(qzExtDamageMessageMessage.id, message,
                                                  static_cast<int32_t>(sizeof(qzExtDamageMessage)), extra);
  if (handled) return handled;
  return receiver->HandleMessage(qzDamageMessageMessage.id, &message->damage,
                                 static_cast<int32_t>(sizeof(qzDamageMessage)), extra);
}

int32_t SendExtDamageMessage(qzScene* scene, int32_t id, qzExtDamageMessage* message, int32_t extra) {
  return DeliverExtDamageMessage(scene ? scene->FindEntity(id) : nullptr, message, extra);
}
