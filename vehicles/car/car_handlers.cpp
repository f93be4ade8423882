// qzCar's message table: the 26 messages a car answers, in slot order, the
// network's owner question, and the small answers that need no more than a
// few fields.
#include <algorithm>

#include "effects/messages/entity_messages.h"
#include "engine/physics/physics_messages.h"
#include "multiplayer/net/net_messages.h"
#include "script/messages/orientation_message.h"
#include "vehicles/camera/cam_mode.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_light.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"

// Turns each message sent to a car into a call on that car. The functions are stateless: the car
// comes in as an argument, and the payload is checked by PayloadAs here or handed on for the car's
// own method to check. Questions are answered by writing into the sender's payload, so the sender
// reads the result there and not from the return value, which stays 1 even when the payload was
// refused. Listener and checkpoint messages change the car's lists directly, and checkpoint
// changes are also passed on to the driver. Register binds the functions to their message ids.
struct qzCarHandlers {
  static int32_t GameReset(qzCar& car, void*, int32_t, int32_t) {
    car.ForgetEffects();
    car.Destroy();
    return 1;
  }
  // The size is dropped here, so OnSceneAdd has only the pointer to go by; the same holds for
  // OnSceneDel and OnRespawn.
  static int32_t SceneAdd(qzCar& car, void* data, int32_t, int32_t) { return car.OnSceneAdd(data); }
  static int32_t SceneDel(qzCar& car, void* data, int32_t, int32_t) { return car.OnSceneDel(data); }
  static int32_t VisTest(qzCar& car, void* data, int32_t size, int32_t) { return car.OnVisTest(data, size); }
  static int32_t Render(qzCar& car, void* data, int32_t size, int32_t) { return car.OnRender(data, size); }
  static int32_t CamOrientation(qzCar& car, void* data, int32_t size, int32_t) {
    return car.OnCamOrientation(data, size);
  }
  static int32_t CamModeOverride(qzCar& car, void* data, int32_t size, int32_t) {
    return car.OnCamModeOverride(data, size);
  }
  static int32_t CamMode(qzCar& car, void* data, int32_t size, int32_t) { return car.OnCamMode(data, size); }
  static int32_t Orientation(qzCar& car, void* data, int32_t size, int32_t) {
    if (auto* m = PayloadAs<qzOrientation>(data, size)) {
      // Position and rotation are read from the physics body at the moment of asking, not from a
      // stored copy.
      m->position = car.body_->GetPosition();
      m->rotation = car.body_->GetQuaternion();
    }
    return 1;
  }
  static int32_t Geometry(qzCar& car, void* data, int32_t size, int32_t) {
    // Lends the raw pointer: box_ keeps ownership, so the asker must neither delete it nor hold it
    // longer than the car.
    if (auto* m = PayloadAs<qzGetGeometry>(data, size)) m->geom = car.box_.get();
    return 1;
  }
  static int32_t Target(qzCar& car, void* data, int32_t size, int32_t) {
    if (auto* m = PayloadAs<qzTargetMessage>(data, size)) {
      m->geom = car.box_.get();
      m->position = car.body_->GetPosition();
      m->rotation = car.body_->GetQuaternion();
      m->velocity = car.body_->GetLinearVel();
      m->health = car.health;
      m->maxHealth = car.maxHealth;
      // Half the box's diagonal, so a sphere of this radius about the box's centre reaches its
      // corners: half sizes 1, 2 and 2 give 3.
      m->radius = car.type_->boxHalfSize.Length();
      m->targetWeight = car.targetWeight;
    }
    return 1;
  }
  static int32_t Update(qzCar& car, void* data, int32_t size, int32_t) {
    // A refused payload arrives in OnUpdate as null, so that method has to cope with it; OnDamage
    // and OnContact are called the same way.
    return car.OnUpdate(PayloadAs<qzUpdate>(data, size));
  }
  static int32_t ExtDamage(qzCar& car, void* data, int32_t size, int32_t) {
    // Takes the same path as a plain damage message, through the damage held inside the larger
    // payload. The test must come first, since a member's address cannot be taken from a null
    // payload.
    if (auto* m = PayloadAs<qzExtDamageMessage>(data, size)) return car.OnDamage(&m->damage);
    return 1;
  }
  static int32_t Damage(qzCar& car, void* data, int32_t size, int32_t) {
    return car.OnDamage(PayloadAs<qzDamageMessage>(data, size));
  }
  static int32_t Contact(qzCar& car, void* data, int32_t size, int32_t) {
    return car.OnContact(PayloadAs<qzContactInfo>(data, size));
  }
  // Accepts the message and leaves the car as it was; the payload is not read.
  static int32_t Force(qzCar&, void*, int32_t, int32_t) { return 1; }
  static int32_t Respawn(qzCar& car, void* data, int32_t, int32_t) { return car.OnRespawn(data); }
  static int32_t AddListener(qzCar& car, void* data, int32_t size, int32_t) {
    const auto* m = PayloadAs<qzEntityListener>(data, size);
    // An id is kept once, however often it is added, so a single removal is enough to end the
    // listening.
    if (m && std::find(car.listeners.begin(), car.listeners.end(), m->listenerId) == car.listeners.end())
      car.listeners.push_back(m->listenerId);
    return 1;
  }
  static int32_t DelListener(qzCar& car, void* data, int32_t size, int32_t) {
    // An id that is not in the list changes nothing.
    if (const auto* m = PayloadAs<qzEntityListener>(data, size))
      car.listeners.erase(std::remove(car.listeners.begin(), car.listeners.end(), m->listenerId), car.listeners.end());
    return 1;
  }
  static int32_t GetCheckpoint(qzCar& car, void* data, int32_t size, int32_t) {
    if (auto* m = PayloadAs<qzCheckpointQuery>(data, size)) {
      m->passed = car.checkpointsPassed;
      m->timer = car.checkpointTimer;
    }
    return 1;
  }
  // Sends the driver the checkpoint id under the given message, or does nothing when the car has
  // no driver. The payload is the address of this call's own parameter, so it is valid only until
  // HandleMessage returns.
  static void TellDriver(qzCar& car, const qzTypeRecord& message, int32_t checkpoint) {
    qzEntity* driver = car.GetDriver();
    if (driver) driver->HandleMessage(message.id, &checkpoint, sizeof checkpoint, 0);
  }
  static int32_t DelCheckpoint(qzCar& car, void* data, int32_t size, int32_t) {
    const auto* id = PayloadAs<int32_t>(data, size);
    if (!id) return 1;
    // Counts messages, not list entries: with 4, 7, 4 in the list, deleting 4 leaves 7 and raises
    // the count by one.
    ++car.checkpointsPassed;
    car.checkpoints.erase(std::remove(car.checkpoints.begin(), car.checkpoints.end(), *id), car.checkpoints.end());
    TellDriver(car, qzDelTargetMessage, *id);
    return 1;
  }
  static int32_t AddCheckpoint(qzCar& car, void* data, int32_t size, int32_t) {
    const auto* m = PayloadAs<qzCheckpointAdd>(data, size);
    if (!m) return 1;
    // The bonus is added to the time still there and does not replace it: 20 with a bonus of 15
    // becomes 35.
    car.checkpointTimer += m->timeBonus;
    // Unlike listeners, checkpoints are not tested for duplicates; DelCheckpoint takes out every
    // entry with the id at once.
    car.checkpoints.push_back(m->checkpointId);
    TellDriver(car, qzAddTargetMessage, m->checkpointId);
    return 1;
  }
  static int32_t Init(qzCar& car, void* data, int32_t size, int32_t) { return car.OnCarInit(data, size); }
  static int32_t Input(qzCar& car, void* data, int32_t size, int32_t) { return car.OnCarInput(data, size); }
  static int32_t Data(qzCar& car, void* data, int32_t size, int32_t) { return car.OnCarData(data, size); }
  static int32_t SetWeapon(qzCar& car, void* data, int32_t size, int32_t) { return car.OnCarSetWeapon(data, size); }
  // Asked by qzCarLight::Collect, which clears both answer flags beforehand; a car whose own beam
  // is being drawn leaves them at 0 and so is skipped.
  static int32_t LightQuery(qzCar& car, void* data, int32_t size, int32_t) { return car.OnLightQuery(data, size); }
  // The host asks whose input may drive the car: its controlling client's.
  static int32_t Owner(qzCar& car, void* data, int32_t size, int32_t) {
    if (auto* m = PayloadAs<qzNetOwnerQuery>(data, size)) m->clientId = car.controllingClient;
    return 1;
  }
};

// Fills the table that leads from a message id to its function. A new message needs both a
// function in qzCarHandlers and a line here. TellDriver has no line because it is a helper for the
// two checkpoint handlers, not an answer.
void qzCar::Register() {
  using H = qzCarHandlers;
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, H::GameReset);
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, H::SceneAdd);
  QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id, H::SceneDel);
  QZ_REGISTER_HANDLER(s_messages, qzCamOrientationMessage.id, H::CamOrientation);
  QZ_REGISTER_HANDLER(s_messages, qzOrientationMessage.id, H::Orientation);
  QZ_REGISTER_HANDLER(s_messages, qzGetGeometryMessage.id, H::Geometry);
  QZ_REGISTER_HANDLER(s_messages, qzTargetMessageMessage.id, H::Target);
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, H::Update);
  QZ_REGISTER_HANDLER(s_messages, qzVisTestMessage.id, H::VisTest);
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, H::Render);
  QZ_REGISTER_HANDLER(s_messages, qzCamModeOverrideMessage.id, H::CamModeOverride);
  QZ_REGISTER_HANDLER(s_messages, qzCamModeMessage.id, H::CamMode);
  QZ_REGISTER_HANDLER(s_messages, qzExtDamageMessageMessage.id, H::ExtDamage);
  QZ_REGISTER_HANDLER(s_messages, qzDamageMessageMessage.id, H::Damage);
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, H::Contact);
  QZ_REGISTER_HANDLER(s_messages, qzPhysicsForceMessage.id, H::Force);
  QZ_REGISTER_HANDLER(s_messages, qzRespawnMessageMessage.id, H::Respawn);
  QZ_REGISTER_HANDLER(s_messages, qzAddEntityListenerMessage.id, H::AddListener);
  QZ_REGISTER_HANDLER(s_messages, qzDelEntityListenerMessage.id, H::DelListener);
  QZ_REGISTER_HANDLER(s_messages, qzGetCheckpointMessage.id, H::GetCheckpoint);
  QZ_REGISTER_HANDLER(s_messages, qzDelCheckpointMessage.id, H::DelCheckpoint);
  QZ_REGISTER_HANDLER(s_messages, qzAddCheckpointMessage.id, H::AddCheckpoint);
  QZ_REGISTER_HANDLER(s_messages, qzCarInitMessage.id, H::Init);
  QZ_REGISTER_HANDLER(s_messages, qzCarInputMessage.id, H::Input);
  QZ_REGISTER_HANDLER(s_messages, qzCarDataMessage.id, H::Data);
  QZ_REGISTER_HANDLER(s_messages, qzCarSetWeaponMessage.id, H::SetWeapon);
  QZ_REGISTER_HANDLER(s_messages, qzNetOwnerQueryMessage.id, H::Owner);
  QZ_REGISTER_HANDLER(s_messages, qzLightCallbackMessage.id, H::LightQuery);
}
