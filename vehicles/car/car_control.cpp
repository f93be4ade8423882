// qzCar's side of the control and state messages: a driver's or client's
// controls in, the host's state out and in, the special's shared ID and the
// weapon changes every machine mirrors.
#include <cmath>

#include "engine/core/hash.h"
#include "engine/log/log_hub.h"
#include "multiplayer/net/net_host_node.h"
#include "script/item_creators.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/weapons/car_weapon.h"
#include "world/session/game_session.h"

namespace {

qzNetHostNode* Host() { return g_gameSession ? g_gameSession->hostScene : nullptr; }

using ItemCreator = qzCarWeapon* (*)(qzCar*, int32_t, int32_t);

struct WeaponKind {
  int32_t typeId;
  ItemCreator create;
};

// Pairs a weapon's type ID, as the messages carry it, with the function that makes one.
// OnCarSetWeapon ignores a type that has no row here.
const WeaponKind kWeaponKinds[] = {
    {HashTypeName("qzCarFlamer"), &CreateFlamerItem},   {HashTypeName("qzCarMine"), &CreateMineItem},
    {HashTypeName("qzCarMiniGun"), &CreateMiniGunItem}, {HashTypeName("qzCarMissile"), &CreateMissileItem},
    {HashTypeName("qzCarRocket"), &CreateRocketItem},   {HashTypeName("qzCarAirStrike"), &CreateAirStrikeItem},
};

}  // namespace

// Applies one control message to the car, its boost, its special and its weapon. Nothing changes
// when the car takes no controls or ReceiveCarInput rejects the data.
int32_t qzCar::OnCarInput(void* data, int32_t size) {
  if (!acceptsControls) return 1;
  qzCarInput input;
  if (!ReceiveCarInput(data, size, type_->forwardGears, input)) return 1;
  throttle = input.throttle;
  brake = input.brake;
  steering = input.steering;
  handbrake = input.handbrake;
  if (input.gear != gear) {
    gear = input.gear;
    PlayGear();
  }
  boost.SetActive((input.buttons & qzCarButtonBoost) != 0);
  if (special_)
    special_->Trigger((input.buttons & qzCarButtonSpecialHeld) != 0, (input.buttons & qzCarButtonSpecialPressed) != 0);
  // The lights bit is a toggle: each message that carries it flips them, so two in a row leave
  // them as they were. Direct steering below follows its bit instead.
  if (input.buttons & qzCarButtonLights) lights = lights ? 0 : 1;
  directSteering = (input.buttons & qzCarButtonDirectSteering) ? 1 : 0;
  if (weapon_) {
    // The aim is stored before the trigger is passed on, so the driver already holds this
    // message's aim when the weapon reacts.
    if (qzDriver* driver = GetDriver()) driver->aim = input.aim;
    weapon_->Trigger((input.buttons & qzCarButtonWeaponHeld) != 0, (input.buttons & qzCarButtonWeaponPressed) != 0,
                     (input.buttons & qzCarButtonWeaponReleased) != 0, false);
  }
  return 1;
}

// Takes in the host's state of the car. Velocities are set at once, but a driveable car's position
// gap is only recorded, while an undriveable one is put straight in place.
int32_t qzCar::OnCarData(void* data, int32_t size) {
  qzCarDataValues values;
  if (!ReceiveCarData(data, size, maxHealth, type_->forwardGears, values)) return 1;
  // This tests the flag from before this message, since the new value is stored only further down.
  if (driveable) {
    positionError = values.position - body_->GetPosition();
    const qzQuaternion current = body_->GetQuaternion();
    qzMatrix a, b;
    current.ToMatrix(a);
    values.rotation.ToMatrix(b);
    // Compares which way up the two poses are by the height of their up axes. With 0.9 here and
    // -0.8 from the host the signs are 1 and -1, so the body is turned at once; with 0.9 and 0.3
    // the difference goes into rotationError.
    const auto side = [](float y) { return y > 0.0f ? 1 : (y < 0.0f ? -1 : 0); };
    if (side(a.m[1][1]) == side(b.m[1][1])) {
      qzQuaternion inverse;
      current.Conjugate(inverse);
      values.rotation.Multiply(inverse, rotationError);
    } else {
      body_->SetQuaternion(values.rotation);
      rotationError = qzQuaternion();
    }
  } else {
    positionError = qzVector3();
    rotationError = qzQuaternion();
    body_->SetPosition(values.position);
    body_->SetQuaternion(values.rotation);
    previousVelocity = values.velocity;
  }
  body_->SetLinearVel(values.velocity);
  body_->SetAngularVel(values.angularVelocity);
  driveable = values.driveable ? 1 : 0;
  // The local player's own controls are newer than the host's echo of them.
  if (!IsLocalPlayersCar()) {
    throttle = values.throttle;
    brake = values.brake;
    handbrake = values.handbrake;
    steering = values.steering;
    gear = values.gear;
    lights = values.lights ? 1 : 0;
    boost.active = values.boostActive;
  }
  // These come from the host even for the local player's own car, whose controls were left alone
  // above.
  engineRpm = values.rpm;
  directSteering = values.directSteering ? 1 : 0;
  health = values.health;
  boost.charge = values.boostCharge;
  return 1;
}

int32_t qzCar::OnCarInit(void* data, int32_t size) {
  qzCarInit init;
  if (!DecodeCarInit(data, size, init) || !special_ || !GetScene() || init.specialId == 0) return 1;
  // Another entity's ID is never taken over: the scene would lose one of two
  // entities under one ID.
  qzEntity* holder = GetScene()->FindEntity(init.specialId);
  // The special may already hold the ID, as when the same message comes twice; that is no
  // conflict.
  if (holder && holder != special_) {
    LogWarning(g_logHub, "qzCarInit: car %d's special cannot take entity ID %d: it is held", GetId(), init.specialId);
    return 1;
  }
  GetScene()->ReassignId(special_, init.specialId);
  return 1;
}

int32_t qzCar::OnCarSetWeapon(void* data, int32_t size) {
  qzCarSetWeapon message;
  if (!DecodeCarSetWeapon(data, size, message)) return 1;
  if (message.weaponType == -1) {
    SetWeapon(nullptr);
    return 1;
  }
  for (const WeaponKind& kind : kWeaponKinds)
    if (kind.typeId == message.weaponType) {
      kind.create(this, 0, message.weaponId);
      return 1;
    }
  return 1;
}

// Swaps the car's weapon, where null means none, and tells the clients when this machine is the
// host. The pointer changes before either Attach call, so code they run already sees the new
// weapon.
void qzCar::SetWeapon(qzCarWeapon* weapon) {
  qzCarWeapon* old = weapon_;
  weapon_ = weapon;
  if (old) old->Attach(nullptr, false);
  // The old weapon's type is read after it was detached, so detaching must not destroy it on the
  // spot. The flag is true only when a weapon gives way to one of its own type.
  if (weapon) weapon->Attach(this, old && old->GetTypeId() == weapon->GetTypeId());
  if (qzNetHostNode* host = Host()) {
    qzCarSetWeapon message;
    // No weapon goes out as type -1 with ID 0, which OnCarSetWeapon answers with
    // SetWeapon(nullptr).
    message.weaponType = weapon ? weapon->GetTypeId() : -1;
    message.weaponId = weapon ? weapon->GetId() : 0;
    const qzCarSetWeaponBytes bytes = EncodeCarSetWeapon(message);
    host->SendReliable(GetId(), qzCarSetWeaponMessage.id, bytes.data(), kCarSetWeaponSize, 0);
  }
}

void qzCar::SendState(int32_t clientKey) {
  qzNetHostNode* host = Host();
  if (!host) return;
  qzCarDataValues values;
  values.position = body_->GetPosition();
  values.rotation = body_->GetQuaternion();
  values.velocity = body_->GetLinearVel();
  values.angularVelocity = body_->GetAngularVel();
  values.throttle = throttle;
  values.brake = brake;
  values.handbrake = handbrake;
  values.steering = steering;
  values.gear = gear;
  values.rpm = engineRpm;
  values.directSteering = directSteering != 0;
  values.health = health;
  values.lights = lights != 0;
  values.boostActive = boost.active;
  values.boostCharge = boost.charge;
  values.driveable = driveable != 0;
  values.reset = resetFlag != 0;
  const qzCarDataBytes bytes = EncodeCarData(MakeCarData(values, maxHealth));
  host->SendUnreliable(GetId(), qzCarDataMessage.id, bytes.data(), kCarDataSize, clientKey);
  // The reset flag outlives a send with key 0 while a client controls the car, and the next send
  // with a nonzero key clears it. With no controlling client the first send of either sort clears
  // it.
  if (clientKey != 0 || controllingClient == 0) resetFlag = 0;
}

// The byte goes out under the special's own ID, not the car's, so both machines must agree on that
// ID; OnCarInit sets it.
void qzCarSpecialRelay(qzCarSpecial& special, uint8_t value) {
  if (qzNetHostNode* host = Host()) host->SendReliable(special.GetId(), qzSpecialMessageMessage.id, &value, 1, 0);
}
