// The minigun (see minigun.h). The bullet rays start at the driver's aim
// origin so a shot hits what the driver aims at; the tracers start at the
// muzzle so it looks as if the gun fired them.
#include "vehicles/weapons/minigun.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "effects/projectiles/bullet.h"
#include "effects/shells/shell.h"
#include "engine/core/wide_string.h"
#include "engine/maths/matrix.h"
#include "engine/maths/random.h"
#include "engine/maths/scalar.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "multiplayer/net/net_host_node.h"
#include "render/models/mesh.h"
#include "render/shaders/shader_params.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/driver.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

// Spin rises by 1 per second, so the first bullet comes about an eighth of a second after firing
// starts. The sounds, the bullets and the muzzle flash all go by this one threshold.
constexpr float kFiringSpin = 0.125f;

// Returns null without a sound system or when the sound cannot be made; the gun then works
// silently.
qzSoundInstance* GunSound(const char16_t* name) {
  qzSoundSystem* sound = qzEngineSound();
  qzSoundInstance* instance = sound ? sound->CreateSound(name, true, false, false) : nullptr;
  if (!instance) return nullptr;
  instance->Set3DRange(500.0f, 2000.0f);
  GameSoundGroup.AddChild(instance);
  return instance;
}

// Takes the pointer by reference to clear the caller's copy. With the sound system gone the
// instance is not touched, only forgotten.
void StopAndRelease(qzSoundInstance*& instance) {
  if (instance && qzEngineSound()) {
    instance->Stop();
    qzEngineSound()->ReleaseInstance(instance);
  }
  instance = nullptr;
}

int32_t OnUpdateMessage(qzCarMiniGun& self, void* data, int32_t size, int32_t) {
  if (data && size >= static_cast<int32_t>(sizeof(qzUpdate))) self.OnUpdate(static_cast<qzUpdate*>(data)->time);
  return 1;
}

int32_t OnRenderMessage(qzCarMiniGun& self, void* data, int32_t, int32_t) {
  if (data) self.OnRender(data);
  return 1;
}

int32_t OnFireMessage(qzCarMiniGun& self, void* data, int32_t size, int32_t) {
  uint8_t on = 0;
  qzRefusal why;
  if (DecodeSwitchRecord(data, size, on, why)) self.OnMiniGunFire(on);
  else qzCarMiniGun::Refused("qzMiniGunFire", why);
  return 1;
}

int32_t OnCommandMessage(qzCarMiniGun& self, void* data, int32_t size, int32_t) {
  int32_t command = 0;
  qzRefusal why;
  if (DecodeInt32Record(data, size, command, why)) self.OnCommand(command);
  else qzCarMiniGun::Refused("qzCarWeaponFire", why);
  return 1;
}

int32_t OnDataMessage(qzCarMiniGun& self, void* data, int32_t size, int32_t) {
  qzMiniGunAim aim;
  qzRefusal why;
  if (DecodeMiniGunAim(data, size, aim, why)) self.OnMiniGunData(aim);
  else qzCarMiniGun::Refused("qzMiniGunData", why);
  return 1;
}

// A zero vector comes back unchanged, which avoids a division by zero.
qzVector3 Normalized(qzVector3 v) {
  const float length = v.Length();
  return length > 0.0f ? v * (1.0f / length) : v;
}

}  // namespace

qzCarMiniGun::qzCarMiniGun() : qzCarWeapon(u"Hud_ChainGun.QZT") {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, OnUpdateMessage);
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, OnRenderMessage);
  QZ_REGISTER_HANDLER(s_messages, qzMiniGunFireMessage.id, OnFireMessage);
  QZ_REGISTER_HANDLER(s_messages, qzCarWeaponFireMessage.id, OnCommandMessage);
  QZ_REGISTER_HANDLER(s_messages, qzMiniGunDataMessage.id, OnDataMessage);
  startSound = GunSound(u"Chain_Start.WAV");
  fireSound = GunSound(u"Chain_Fire.WAV");
  endSound = GunSound(u"Chain_End.WAV");
  qzBullet::LoadResources();
  qzShell::LoadResources();
}

qzCarMiniGun::~qzCarMiniGun() {
  Forget(Pool(), this);
  ReleaseShellSensor();
  StopAndRelease(startSound);
  StopAndRelease(fireSound);
  StopAndRelease(endSound);
}

qzEntityPool<qzCarMiniGun>& qzCarMiniGun::Pool() {
  static qzEntityPool<qzCarMiniGun> pool;
  return pool;
}

// On detaching, the sound and the shell sensor are let go before the weapon joins the pool. The
// remaining state waits for the next car, when ammunition, deployment and spin start afresh.
void qzCarMiniGun::Attach(qzCar* newCar, bool sameKind) {
  if (!newCar) {
    if (fireSound) fireSound->Stop();
    ReleaseShellSensor();
    PutBack(Pool(), this);
    dataTimer = 0.0f;
    return;
  }
  Bind(newCar);
  bulletsLeft = 1000;
  firing = false;
  deploy = barrelAngle = spin = 0.0f;
  // A script swapping one minigun for another stays quiet.
  if (!(sameKind && scriptFlag)) PlayAtCar(u"Chain_Active.WAV", 100.0f, 250.0f);
  dataTimer = 0.0f;
  tracer = 0.005f;
  spread = 1.0f;
}

// Works from the held state and not from presses, so it may be called for each input; StartFiring
// and StopFiring send only when the state changes.
void qzCarMiniGun::Trigger(bool held, bool, bool, bool) {
  if (!car || car->health == 0.0f || bulletsLeft <= 0) return;
  if (held) StartFiring();
  else StopFiring();
}

void qzCarMiniGun::SendSwitch(uint8_t on) { SendFire(qzMiniGunFireMessage.id, &on, kSwitchRecordSize); }

void qzCarMiniGun::StartFiring() {
  // The switch must go out before firing is set. SendFire also runs OnMiniGunFire here, which
  // plays the start sound only while firing is still false; the other way round this machine would
  // hear nothing.
  if (!firing) SendSwitch(1);
  firing = true;
}

void qzCarMiniGun::StopFiring() {
  if (firing) SendSwitch(0);
  firing = false;
}

// A repeated 1 does not restart the start sound. Values other than 0 and 1 change nothing.
void qzCarMiniGun::OnMiniGunFire(uint8_t on) {
  if (on == 0) {
    firing = false;
    return;
  }
  if (on == 1 && !firing) {
    PlaceSound(startSound);
    if (startSound) startSound->Play(false);
    firing = true;
  }
}

// Sends the switch even when the state stays the same, and before setting firing, for the same
// reason as StartFiring.
void qzCarMiniGun::OnCommand(int32_t command) {
  SendSwitch(command == 1 ? 1 : 0);
  firing = command == 1;
}

void qzCarMiniGun::OnMiniGunData(const qzMiniGunAim& aim) {
  aimOrigin = aim.origin;
  aimDirection = aim.direction;
}

void qzCarMiniGun::PlaceSound(qzSoundInstance* sound) const {
  if (!sound || !car || !car->Body()) return;
  qzVector3 at;
  car->GetPosition(at);
  sound->Set3DPosition(at);
}

// Gives up this weapon's reference and clears the pointer, so a second call does nothing.
void qzCarMiniGun::ReleaseShellSensor() {
  if (shellSensor) shellSensor->ReleaseRef();
  shellSensor = nullptr;
}

void qzCarMiniGun::OnUpdate(float dt) {
  if (!car || !car->Body()) return;
  deploy = std::min(deploy + dt, 1.0f);
  // A wrecked car stops firing here, and the spin then runs down as usual, end sound included.
  if (car->health == 0.0f) firing = false;
  const float old = spin;
  // Spin rises evenly but falls by a share of what is left. With updates of 0.02 s each one keeps
  // 92 percent, so from full spin the gun passes 0.125 on the 25th update, after half a second,
  // and fires until then.
  spin = firing ? spin + dt : LerpClamped(spin, 0.0f, 4.0f * dt);
  spin = std::clamp(spin, 0.0f, 1.0f);
  dataTimer -= dt;
  qzDriver* driver = car->GetDriver();
  // The aim is refreshed during the spin-up too, so aimOrigin is set before the first bullet
  // leaves.
  if (spin != 0.0f && driver) {
    const auto bytes = EncodeMiniGunAim({driver->aim.origin, driver->aim.direction});
    qzNetHostNode* host = g_gameSession ? g_gameSession->hostScene : nullptr;
    // Attach leaves the timer at 0 and it has just been lowered, so the first aim goes out at once
    // and later ones at least 0.25 s apart. The local copy below is not held back by the timer.
    if (host && dataTimer < 0.0f) {
      host->SendReliable(GetId(), qzMiniGunDataMessage.id, bytes.data(), kMiniGunDataSize, 0);
      dataTimer = 0.25f;
    }
    // The handler takes a writable payload, and the encoded bytes are const.
    auto copy = bytes;
    HandleMessage(qzMiniGunDataMessage.id, copy.data(), kMiniGunDataSize, 0);
  }
  // Compares the spin before and after this update, so each sound starts once as the threshold is
  // crossed. Clearing the budgets drops what was left from the last burst.
  if (old < kFiringSpin && spin >= kFiringSpin) {
    if (fireSound) fireSound->Play(true);
    bulletBudget = 0.0f;
    shellBudget = 0.0f;
  } else if (old > kFiringSpin && spin <= kFiringSpin) {
    if (fireSound) fireSound->Stop();
    PlaceSound(endSound);
    if (endSound) endSound->Play(false);
    ReleaseShellSensor();
  }
  if (spin > kFiringSpin) {
    // Each bullet costs 0.01 of the budget, which makes 100 a second at full spin and 50 at half.
    // A budget of -0.005 after 0.02 s at full spin becomes 0.015, fires at 0.015 and 0.005, and
    // carries -0.005 over, so the rate does not depend on the update length.
    bulletBudget += spin * dt;
    shellBudget += spin * dt;
    qzQuaternion rotation;
    car->GetOrientation(rotation);
    qzMatrix r;
    rotation.ToMatrix(r);
    qzVector3 position;
    car->GetPosition(position);
    const qzVector3 muzzle = car->Type()->minigunEnd.TransformNormal(r) + position;
    const qzVector3 forward = qzVector3(0.0f, 0.0f, -1.0f).TransformNormal(r);
    // Runs before the bullets because the shells they eject are given the current sensor. At full
    // spin it is replaced four times a second; the shells made in between share one.
    while (shellBudget >= 0.0f) {
      ReleaseShellSensor();
      const float r1 = RandomRange(-0.125f, 0.125f), r2 = RandomRange(-0.125f, 0.125f);
      const float r3 = RandomRange(-0.125f, 0.125f);
      shellSensor =
          qzShellSensor::Create(muzzle, Normalized(qzVector3(0.5f + r1, 1.0f + r2, r3)).TransformNormal(r) * 100.0f);
      shellBudget -= 0.25f;
    }
    while (driver && bulletBudget >= 0.0f) {
      const float jx = RandomRange(-0.025f, 0.025f), jy = RandomRange(-0.008333334f, 0.008333334f);
      const float jz = RandomRange(-0.025f, 0.025f);
      // The ray and the tracer get the same jitter, so the visible shot strays the way the real
      // one does. The vertical spread is a third of that on the other axes.
      const qzVector3 jitter = qzVector3(jx, jy, jz) * spread;
      const qzVector3 rayDirection = Normalized(driver->aim.direction + jitter);
      const qzVector3 tracerDirection = Normalized(forward + jitter);
      qzBullet::CreateWithTracer(car->ChassisGeom(), aimOrigin, rayDirection, muzzle, tracerDirection, tracer != 0.0f,
                                 1.0f);
      const float s1 = RandomRange(-0.25f, 0.25f), s2 = RandomRange(-0.25f, 0.25f), s3 = RandomRange(-0.25f, 0.25f);
      const qzVector3 velocity = Normalized(qzVector3(0.5f + s1, 1.0f + s2, s3)).TransformNormal(r) * 100.0f;
      const float w1 = RandomRange(-10.0f, 10.0f), w2 = RandomRange(-10.0f, 10.0f), w3 = RandomRange(-10.0f, 10.0f);
      qzShell::Create(muzzle, qzQuaternion(), velocity, qzVector3(w1, w2, w3), shellSensor);
      bulletBudget -= 0.01f;
      // No message carries the count; each machine lowers its own as it fires, and it stops at 0.
      bulletsLeft = std::max(bulletsLeft - 1, 0);
    }
    flashTimer -= dt;
    // The flash switches on or off after a random 0.025 to 0.075 s, which makes it flicker
    // unevenly.
    if (flashTimer <= 0.0f) {
      flash = !flash;
      flashTimer = RandomRange(0.025f, 0.075f);
    }
  }
  // Makes 25 turns a second at full spin: 0.02 s at half spin adds a quarter turn, about 1.57
  // radians.
  barrelAngle += 2.0f * 3.14159265f * dt * spin * 25.0f;
  // Moves the firing sound along with the car on each update.
  PlaceSound(fireSound);
}

namespace {

struct GunResources {
  std::unique_ptr<qzMesh> model;
  int32_t faderId = -1;
  std::vector<qzQuaternion> rest;  // each node's own orientation, as loaded
};

GunResources& Gun() {
  static GunResources shared;
  return shared;
}

// Model part names match whatever their case.
bool SameName(const qzWideString& a, const char16_t* b) {
  // Works on copies, because qzWideUpper changes the string it is given.
  qzWideString upper = a, wanted = b;
  qzWideUpper(upper);
  qzWideUpper(wanted);
  return upper == wanted;
}

}  // namespace

qzMesh* qzCarMiniGun::GunModel() {
  GunResources& shared = Gun();
  if (!shared.model && g_gameSession) {
    shared.model = std::make_unique<qzMesh>(u"Models\\Chaingun.QZM", u"");
    shared.model->SetParent(&g_gameSession->ObjectParams());
    shared.faderId = shared.model->AddVariable(u"AlphaFader", qzShaderScalar, false);
    // The orientations are saved at loading, before OnRender first overwrites them, and in node
    // order, so one index serves both lists.
    for (const qzMeshNode& node : shared.model->Nodes()) shared.rest.push_back(node.orientation);
  }
  return shared.model.get();
}

// Drops the saved orientations together with the model; otherwise the next load would append a
// second set behind the old one.
void qzCarMiniGun::ReleaseGunModel() { Gun() = GunResources(); }

void qzCarMiniGun::OnRender(void* data) {
  const qzRender& render = *static_cast<const qzRender*>(data);
  if (!CarShown() || !car->Type()) return;
  qzMesh* model = GunModel();
  if (!model || !(model->SelectStyle(0) & render.passBit)) return;
  const qzVector3 start = car->Type()->minigunStart, end = car->Type()->minigunEnd;
  // The gun slides from its stowed point to its firing point as deploy goes from 0 to 1; at 0.5 it
  // is halfway.
  const qzVector3 at = start + (end - start) * deploy;
  qzMatrix transform;
  transform.Translate(at);
  transform = transform * CarMatrix(*car);
  const qzVector3 barrelAxis(0.0f, 0.0f, 1.0f);
  std::vector<qzMeshNode>& nodes = model->Nodes();
  const std::vector<qzQuaternion>& rest = Gun().rest;
  // The model is shared by the miniguns, so its moving parts are set again before each draw;
  // otherwise one gun would show the barrel angle of another.
  for (size_t i = 0; i < nodes.size() && i < rest.size(); ++i) {
    float angle = 0.0f;
    if (SameName(nodes[i].name, u"vulcan_rotate")) angle = barrelAngle;
    else if (SameName(nodes[i].name, u"vulcan_flame")) angle = RandomRange(0.0f, 2.0f * 3.14159265f);
    else continue;
    // Turns from the saved orientation, not the current one: barrelAngle is already the whole
    // angle, and adding it to the last result would spin the barrels ever faster.
    qzQuaternion::FromAxisAngle(barrelAxis, angle).Multiply(rest[i], nodes[i].orientation);
  }
  // The flash flag keeps its last value when firing ends, so the spin is tested too; otherwise the
  // flame could stay lit on a resting gun.
  model->SetValue(Gun().faderId, spin > kFiringSpin && flash ? 1.0f : 0.0f);
  model->Render(transform, render.pass, 0);
}
