// The mine dropper: nine mines thrown backwards and upwards from the car
// type's mine point; a player's mine gets a fuse of 1.0 to 1.25 s.
#include <algorithm>

#include "effects/projectiles/grenade.h"
#include "engine/maths/matrix.h"
#include "engine/maths/random.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/weapons/launchers.h"

namespace {

int32_t OnFireMessage(qzCarMine& self, void* data, int32_t size, int32_t) {
  qzMineRecord record;
  qzRefusal why;
  if (DecodeMineRecord(data, size, record, why)) self.OnMineFire(record);
  else qzCarMine::Refused("qzMineFire", why);
  return 1;
}

int32_t OnCommandMessage(qzCarMine& self, void* data, int32_t size, int32_t) {
  int32_t command = 0;
  qzRefusal why;
  if (DecodeInt32Record(data, size, command, why)) self.OnCommand(command);
  else qzCarMine::Refused("qzCarWeaponFire", why);
  return 1;
}

}  // namespace

qzCarMine::qzCarMine() : qzCarWeapon(u"Hud_Mine.QZT") {
  QZ_REGISTER_HANDLER(s_messages, qzMineFireMessage.id, OnFireMessage);
  QZ_REGISTER_HANDLER(s_messages, qzCarWeaponFireMessage.id, OnCommandMessage);
  qzMine::LoadResources();
}

qzCarMine::~qzCarMine() { Forget(Pool(), this); }

qzEntityPool<qzCarMine>& qzCarMine::Pool() {
  static qzEntityPool<qzCarMine> pool;
  return pool;
}

void qzCarMine::Attach(qzCar* newCar, bool) {
  if (!newCar) {
    PutBack(Pool(), this);
    return;
  }
  Bind(newCar);
  // Must match the 9 that AmmoFraction divides by, or a new dropper would not read as full.
  minesLeft = 9;
  charging = false;
  charge = 0.0f;
  PlayAtCar(u"Mine_Active.WAV", 100.0f, 250.0f);
}

// Only a release that follows a press throws, so a button already held when the weapon was mounted
// does nothing when let go.
void qzCarMine::Trigger(bool, bool pressed, bool released, bool) {
  if (minesLeft <= 0) return;
  if (pressed) {
    charging = true;
    charge = 0.0f;
  }
  // A press and release in one input throw at once, the press counted first.
  if (charging && released) {
    charge = std::max(charge, 1.0f);
    // The random part can shorten the fuse, but the outer limit keeps it at 1.0 or more. With a
    // charge of 1.0, a draw of -0.1 gives 0.9 and so 1.0, while 0.2 gives 1.2.
    Throw(std::max(charge + RandomRange(-0.25f, 0.25f), 1.0f));
  }
}

void qzCarMine::OnCommand(int32_t command) {
  if (command == 1) Throw(1.0f);
}

// The random throw is drawn once, here, and travels in the record, so the machines do not each
// draw their own. The count is checked again because OnCommand comes here without passing Trigger.
void qzCarMine::Throw(float fuse) {
  if (minesLeft < 1 || !car || !car->Type() || !car->Body()) return;
  qzQuaternion rotation;
  car->GetOrientation(rotation);
  qzMatrix r;
  rotation.ToMatrix(r);
  qzVector3 position, carVelocity;
  car->GetPosition(position);
  car->GetVelocity(carVelocity);
  qzMineRecord record;
  record.start = position + car->Type()->minePoint.TransformNormal(r);
  // The car faces -z: the mine leaves backwards, thrown upwards.
  const float up = RandomRange(25.0f, 1.0f) + 25.0f;
  // The throw is turned with the car and the car's own velocity added. With an upward part of 40,
  // an unturned car moving at (0, 0, -200) leaves a mine moving at (0, 40, -50): still forwards,
  // but 150 slower than the car.
  record.velocity = qzVector3(0.0f, up, 150.0f).TransformNormal(r) + carVelocity;
  record.fuse = fuse;
  const auto bytes = EncodeMineRecord(record);
  SendFire(qzMineFireMessage.id, bytes.data(), kMineRecordSize);
  // The count falls here and not in OnMineFire; doing it there too would count a throw twice on
  // this machine.
  --minesLeft;
  charging = false;
}

// Start, velocity and fuse come from the record alone; the car gives only the sound's place and
// the chassis geometry, which is null without a car.
void qzCarMine::OnMineFire(const qzMineRecord& record) {
  PlayAtCar(u"MineFire.WAV", 100.0f, 250.0f);
  qzMine::Create(car ? car->ChassisGeom() : nullptr, record.start, record.velocity, record.fuse);
}
