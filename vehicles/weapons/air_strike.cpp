// The air strike: one use, at the driver's target or else at the car itself.
#include "effects/projectiles/airstrike.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/weapons/launchers.h"

namespace {

// A refused payload leaves only a warning, and the handler returns 1 either way.
int32_t OnFireMessage(qzCarAirStrike& self, void* data, int32_t size, int32_t) {
  int32_t target = 0;
  qzRefusal why;
  if (DecodeInt32Record(data, size, target, why)) self.OnAirStrikeFire(target);
  else qzCarAirStrike::Refused("qzAirStrikeFire", why);
  return 1;
}

int32_t OnCommandMessage(qzCarAirStrike& self, void* data, int32_t size, int32_t) {
  int32_t command = 0;
  qzRefusal why;
  if (DecodeInt32Record(data, size, command, why)) self.OnCommand(command);
  else qzCarAirStrike::Refused("qzCarWeaponFire", why);
  return 1;
}

}  // namespace

qzCarAirStrike::qzCarAirStrike() : qzCarWeapon(u"Hud_Airstrike.QZT") {
  QZ_REGISTER_HANDLER(s_messages, qzAirStrikeFireMessage.id, OnFireMessage);
  QZ_REGISTER_HANDLER(s_messages, qzCarWeaponFireMessage.id, OnCommandMessage);
}

// The pool holds plain pointers, so without Forget a later TakeFrom could hand out a deleted
// weapon.
qzCarAirStrike::~qzCarAirStrike() { Forget(Pool(), this); }

qzEntityPool<qzCarAirStrike>& qzCarAirStrike::Pool() {
  static qzEntityPool<qzCarAirStrike> pool;
  return pool;
}

void qzCarAirStrike::Attach(qzCar* newCar, bool) {
  if (!newCar) {
    PutBack(Pool(), this);
    return;
  }
  Bind(newCar);
  // A weapon from the pool may still be marked used by its last car; left so, AmmoFraction would
  // be 0 and the new car would drop it.
  used = false;
  PlayAtCar(u"Airstrike_Active.WAV", 100.0f, 250.0f);
}

void qzCarAirStrike::Trigger(bool, bool pressed, bool, bool) {
  if (pressed) Fire();
}

void qzCarAirStrike::OnCommand(int32_t command) {
  if (command == 1) Fire();
}

// The target is the driver's aimTargetCopy unless that is 0, then aim.target, then the car's own
// id. With both at 0 and a car id of 12, 12 is sent.
void qzCarAirStrike::Fire() {
  if (!car) return;
  int32_t target = 0;
  if (qzDriver* driver = Driver()) target = driver->aimTargetCopy ? driver->aimTargetCopy : driver->aim.target;
  if (target == 0) target = car->GetId();
  SendFire(qzAirStrikeFireMessage.id, &target, kTargetRecordSize);
  used = true;
}

// Setting used here too empties the weapon on a machine that got only the message and did not run
// Fire.
void qzCarAirStrike::OnAirStrikeFire(int32_t target) {
  PlayAtCar(u"Airstrike_Start.WAV", 500.0f, 2000.0f);
  used = true;
  qzAirstrike::Create(car ? car->ChassisGeom() : nullptr, target);
}
