// The missile launcher: one missile from the car type's missile mount,
// homing on the driver's target when there is one.
#include <algorithm>

#include "effects/projectiles/missile.h"
#include "engine/maths/matrix.h"
#include "render/models/mesh.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/weapons/launchers.h"
#include "world/session/frame_messages.h"

namespace {

// A record that fails to decode is reported through Refused and never reaches OnMissileFire, so
// that method can count on a full record of finite numbers.
int32_t OnFireMessage(qzCarMissile& self, void* data, int32_t size, int32_t) {
  qzLaunchRecord record;
  qzRefusal why;
  if (DecodeLaunchRecord(data, size, record, why)) self.OnMissileFire(record);
  else qzCarMissile::Refused("qzMissileFire", why);
  return 1;
}

int32_t OnCommandMessage(qzCarMissile& self, void* data, int32_t size, int32_t) {
  int32_t command = 0;
  qzRefusal why;
  if (DecodeInt32Record(data, size, command, why)) self.OnCommand(command);
  else qzCarMissile::Refused("qzCarWeaponFire", why);
  return 1;
}

int32_t OnUpdateMessage(qzCarMissile& self, void* data, int32_t size, int32_t) {
  // The size is checked before the cast because the time is read straight out of the payload; a
  // null or short one skips the update.
  if (data && size >= static_cast<int32_t>(sizeof(qzUpdate))) self.OnUpdate(static_cast<qzUpdate*>(data)->time);
  return 1;
}

int32_t OnRenderMessage(qzCarMissile& self, void* data, int32_t, int32_t) {
  if (data) self.OnRender(data);
  return 1;
}

}  // namespace

// Shared with the rocket launcher. It fails for a car with no driver or no physics body, and out
// is written only on success, so callers must drop the shot on false.
bool qzFillLaunchRecord(const qzCar& car, int32_t target, qzLaunchRecord& out) {
  qzDriver* driver = car.GetDriver();
  if (!driver || !car.Body()) return false;
  qzLaunchRecord record;
  car.GetPosition(record.position);
  car.GetOrientation(record.rotation);
  qzVector3 velocity;
  car.GetVelocity(velocity);
  // Only the magnitude is kept: a velocity of (3, 0, 4) gives a speed of 5, and the direction of
  // travel is lost.
  record.speed = velocity.Length();
  record.aimOrigin = driver->aim.origin;
  record.aimDirection = driver->aim.direction;
  // A shot aimed steeply down would go straight into the road.
  record.aimDirection.y = std::max(record.aimDirection.y, -0.01f);
  record.target = target;
  out = record;
  return true;
}

qzCarMissile::qzCarMissile() : qzCarWeapon(u"Hud_Missile.QZT") {
  QZ_REGISTER_HANDLER(s_messages, qzMissileFireMessage.id, OnFireMessage);
  QZ_REGISTER_HANDLER(s_messages, qzCarWeaponFireMessage.id, OnCommandMessage);
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, OnUpdateMessage);
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, OnRenderMessage);
  qzMissile::LoadResources();
}

qzCarMissile::~qzCarMissile() { Forget(Pool(), this); }

qzEntityPool<qzCarMissile>& qzCarMissile::Pool() {
  static qzEntityPool<qzCarMissile> pool;
  return pool;
}

// A null car means the launcher is being taken off: it goes back to the pool and none of the
// set-up below runs.
void qzCarMissile::Attach(qzCar* newCar, bool) {
  if (!newCar) {
    PutBack(Pool(), this);
    return;
  }
  Bind(newCar);
  // A launcher from the pool may still be marked used by its last car; cleared, it shows its
  // missile again and can fire the last shot of a wreck.
  used = false;
  PlayAtCar(u"Missile_Active.WAV", 100.0f, 250.0f);
}

void qzCarMissile::Trigger(bool, bool pressed, bool, bool) {
  // Only the press counts, so holding the trigger down does not repeat the shot.
  if (pressed) Fire();
}

void qzCarMissile::OnCommand(int32_t) { Fire(); }

// Only sends the fire message. The missile itself is made, and the launcher marked used, in
// OnMissileFire when that message is handled.
void qzCarMissile::Fire() {
  if (!car) return;
  qzDriver* driver = Driver();
  // A nonzero aimTargetCopy wins over the aim's own target: a copy of 0 with an aim target of 7
  // gives 7, a copy of 5 gives 5. A result of 0 means an unguided shot.
  const int32_t target = driver ? (driver->aimTargetCopy ? driver->aimTargetCopy : driver->aim.target) : 0;
  qzLaunchRecord record;
  if (!qzFillLaunchRecord(*car, target, record)) return;
  const auto bytes = EncodeLaunchRecord(record);
  SendFire(qzMissileFireMessage.id, bytes.data(), kLaunchRecordSize);
}

void qzCarMissile::OnMissileFire(const qzLaunchRecord& record) {
  if (!car || !car->Type()) return;
  PlayAtCar(u"Missile_Start.WAV", 500.0f, 2000.0f);
  qzMatrix r;
  record.rotation.ToMatrix(r);
  // The mount is turned by the rotation in the record and added to the position in the record, not
  // to the car's present pose, so the missile starts where the car was at firing even if it has
  // moved since.
  const qzVector3 start = record.position + car->Type()->missilePoint.TransformNormal(r);
  const qzVector3 direction = car->Type()->missileDirection.TransformNormal(r);
  // With a target the aim ray in the record is not used; without one it is passed on along with
  // the start and direction.
  if (record.target) qzMissile::CreateTargeted(car->ChassisGeom(), start, direction, record.speed, record.target);
  else qzMissile::Create(car->ChassisGeom(), record.aimOrigin, record.aimDirection, start, direction, record.speed);
  used = true;
}

void qzCarMissile::OnUpdate(float) {
  // A wreck's last gasp. Only the deciding machine fires it: the clients get
  // its fire message like any other.
  if (car && car->health == 0.0f && !used && qzDecidesGame()) Fire();
}

void qzCarMissile::OnRender(void* data) {
  const qzRender& render = *static_cast<const qzRender*>(data);
  qzMesh* model = qzMissile::SharedModel();
  // Once fired the missile is no longer drawn on the car, and the style's pass bits keep it out of
  // passes it does not belong to.
  if (used || !CarShown() || !car->Type() || !model || !(model->SelectStyle(0) & render.passBit)) return;
  // Faded out: the shader shows no exhaust on a missile that is not flying.
  model->SetValue(qzMissile::SharedFaderId(), 0.0f);
  model->Render(OnCar(car->Type()->missilePoint, car->Type()->missileDirection), render.pass, 0);
}
