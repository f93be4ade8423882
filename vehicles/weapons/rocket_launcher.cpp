// The rocket launcher: two rockets per tube of the car type, fired from the
// tubes in turn; a tube reloads for a second after each rocket.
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

int32_t OnFireMessage(qzCarRocket& self, void* data, int32_t size, int32_t) {
  qzLaunchRecord record;
  qzRefusal why;
  if (DecodeLaunchRecord(data, size, record, why)) self.OnRocketFire(record);
  else qzCarRocket::Refused("qzRocketFire", why);
  return 1;
}

int32_t OnCommandMessage(qzCarRocket& self, void* data, int32_t size, int32_t) {
  int32_t command = 0;
  qzRefusal why;
  if (DecodeInt32Record(data, size, command, why)) self.OnCommand(command);
  else qzCarRocket::Refused("qzCarWeaponFire", why);
  return 1;
}

int32_t OnUpdateMessage(qzCarRocket& self, void* data, int32_t size, int32_t) {
  if (data && size >= static_cast<int32_t>(sizeof(qzUpdate))) self.OnUpdate(static_cast<qzUpdate*>(data)->time);
  return 1;
}

int32_t OnRenderMessage(qzCarRocket& self, void* data, int32_t, int32_t) {
  if (data) self.OnRender(data);
  return 1;
}

}  // namespace

qzCarRocket::qzCarRocket() : qzCarWeapon(u"Hud_Rocket.QZT") {
  QZ_REGISTER_HANDLER(s_messages, qzRocketFireMessage.id, OnFireMessage);
  QZ_REGISTER_HANDLER(s_messages, qzCarWeaponFireMessage.id, OnCommandMessage);
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, OnUpdateMessage);
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, OnRenderMessage);
  qzRocket::LoadResources();
}

qzCarRocket::~qzCarRocket() { Forget(Pool(), this); }

qzEntityPool<qzCarRocket>& qzCarRocket::Pool() {
  static qzEntityPool<qzCarRocket> pool;
  return pool;
}

void qzCarRocket::Attach(qzCar* newCar, bool) {
  if (!newCar) {
    PutBack(Pool(), this);
    return;
  }
  Bind(newCar);
  tubes.clear();
  if (const qzCarType* type = newCar->Type())
    for (const qzCarMount& mount : type->rockets) tubes.push_back({mount.point, mount.direction, 0.0f});
  rocketsLeft = 2 * static_cast<int32_t>(tubes.size());
  shotsFired = 0;
  PlayAtCar(u"Rocket_Active.WAV", 100.0f, 250.0f);
}

float qzCarRocket::AmmoFraction() const {
  if (tubes.empty() || rocketsLeft <= 0) return 0.0f;
  return static_cast<float>(rocketsLeft) / static_cast<float>(2 * tubes.size());
}

void qzCarRocket::Trigger(bool, bool pressed, bool, bool) {
  if (pressed && rocketsLeft > 0) Fire();
}

void qzCarRocket::OnCommand(int32_t) { Fire(); }

void qzCarRocket::Fire() {
  if (!car) return;
  qzDriver* driver = Driver();
  qzLaunchRecord record;
  if (!qzFillLaunchRecord(*car, driver ? driver->aim.target : 0, record)) return;
  const auto bytes = EncodeLaunchRecord(record);
  SendFire(qzRocketFireMessage.id, bytes.data(), kLaunchRecordSize);
}

void qzCarRocket::OnRocketFire(const qzLaunchRecord& record) {
  if (tubes.empty() || !car) return;
  Tube& tube = tubes[static_cast<size_t>(shotsFired) % tubes.size()];
  // A tube still reloading refuses the shot, and the turn stays with it.
  if (tube.reload != 0.0f) return;
  PlayAtCar(u"Rocket_Start.WAV", 500.0f, 2000.0f);
  qzMatrix r;
  record.rotation.ToMatrix(r);
  const qzVector3 start = record.position + tube.point.TransformNormal(r);
  const qzVector3 direction = tube.direction.TransformNormal(r);
  if (record.target) qzRocket::CreateTargeted(car->ChassisGeom(), start, direction, record.speed, record.target);
  else qzRocket::Create(car->ChassisGeom(), record.aimOrigin, record.aimDirection, start, direction, record.speed);
  tube.reload = 1.0f;
  ++shotsFired;
  // A script may fire an empty launcher; the count stays at 0, so the car
  // still drops it.
  rocketsLeft = std::max(rocketsLeft - 1, 0);
}

void qzCarRocket::OnUpdate(float dt) {
  for (Tube& tube : tubes) tube.reload = std::max(0.0f, tube.reload - dt);
  // A wreck's last gasp is the deciding machine's: it fires and empties the
  // launcher. A client leaves its count to the host's fire frames: emptied
  // here, its car would drop the launcher before the host's frame arrived,
  // and that frame would find no launcher to fly the rocket from.
  if (!car || car->health != 0.0f || rocketsLeft == 0 || !qzDecidesGame()) return;
  Fire();
  rocketsLeft = 0;
}

void qzCarRocket::OnRender(void* data) {
  const qzRender& render = *static_cast<const qzRender*>(data);
  qzMesh* model = qzRocket::SharedModel();
  if (rocketsLeft <= 0 || tubes.empty() || !CarShown() || !model || !(model->SelectStyle(0) & render.passBit)) return;
  model->SetValue(qzRocket::SharedFaderId(), 0.0f);
  // From the tube whose turn it is, each tube once: a loaded one shows a
  // rocket, until as many are shown as are left.
  int32_t shown = 0;
  const size_t count = tubes.size();
  for (size_t i = 0; i < count && shown < rocketsLeft; ++i) {
    const Tube& tube = tubes[(i + static_cast<size_t>(shotsFired)) % count];
    if (tube.reload != 0.0f) continue;
    model->Render(OnCar(tube.point, tube.direction), render.pass, 0);
    ++shown;
  }
}
