// The car's specials and its boost (see car_gadgets.h).
#include "vehicles/car/car_gadgets.h"

#include <algorithm>
#include <cmath>

#include "effects/particles/particle.h"
#include "engine/maths/random.h"
#include "engine/maths/scalar.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

// Gives a car its switchable specials and its boost. Trigger decides when to call SwitchOn or
// SwitchOff; these relay the value and then hand the same message to the special itself, whose
// handler calls On or Off, so sound and state change in one place. Attach ties a special to a car
// or, with null, lets it go. Update messages keep the sounds and siren lamps at the car. The rock
// waits in a pool between cars, and the boost is a plain object that its own Update advances.
void Switch(qzCarSpecial& special, uint8_t value) {
  qzCarSpecialRelay(special, value);
  special.HandleMessage(qzSpecialMessageMessage.id, &value, 1, 0);
}

int32_t OnSpecialMessage(qzCarSpecialImpl& self, void* data, int32_t size, int32_t) {
  // Only the value 1 switches on; no data, or another value, switches off.
  const bool on = data && size >= 1 && *static_cast<const uint8_t*>(data) == 1;
  if (on) self.On();
  else self.Off();
  return 1;
}

int32_t OnCopUpdate(qzCarCop& self, void* data, int32_t size, int32_t) {
  if (data && size >= static_cast<int32_t>(sizeof(qzUpdate))) self.OnUpdate(static_cast<qzUpdate*>(data)->time);
  return 1;
}

template <class Special>
int32_t Nothing(Special&, void*, int32_t, int32_t) {
  return 1;
}

// A looped special's sound in the in-game group, heard from near to far.
qzSoundInstance* SpecialSound(const qzWideString& name, float nearDistance, float farDistance) {
  qzSoundSystem* sound = qzEngineSound();
  qzSoundInstance* instance = sound ? sound->CreateSound(name, true, false, false) : nullptr;
  if (!instance) return nullptr;
  instance->Set3DRange(nearDistance, farDistance);
  instance->SetVolume(1.0f);
  GameSoundGroup.AddChild(instance);
  return instance;
}

// A sound system that went first took its instances along.
void ReleaseSpecialSound(qzSoundInstance*& instance) {
  qzSoundSystem* sound = qzEngineSound();
  if (instance && sound) {
    instance->Stop();
    sound->ReleaseInstance(instance);
  }
  instance = nullptr;
}

void FollowCar(qzSoundInstance* instance, const qzCar* car) {
  if (!instance || !car || !car->Body()) return;
  qzVector3 at, velocity;
  car->GetPosition(at);
  car->GetVelocity(velocity);
  instance->Set3DPosition(at);
  instance->Set3DVelocity(velocity);
}

}  // namespace

void qzCarSpecial::SwitchOn() { Switch(*this, 1); }
void qzCarSpecial::SwitchOff() { Switch(*this, 0); }

qzCarSpecialImpl::qzCarSpecialImpl() { QZ_REGISTER_HANDLER(s_messages, qzSpecialMessageMessage.id, OnSpecialMessage); }

void qzCarSpecialImpl::Attach(qzCar* newCar, bool) { car = newCar; }
void qzCarSpecialImpl::Trigger(bool, bool) {}

// Length 0, also passed when there is no siren, gives 0 instead of a division by zero.
float SirenPlayPosition(float r, float length) { return length > 0.0f ? r / length : 0.0f; }

qzCarCop::qzCarCop(const qzWideString& sound) : soundName(sound) {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, OnCopUpdate);
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, [](qzCarCop&, void*, int32_t, int32_t) { return 1; });
  siren = SpecialSound(sound, 1000.0f, 2500.0f);
}

qzCarCop::~qzCarCop() {
  ReleaseHalos();
  ReleaseSpecialSound(siren);
}

// Halos go back to their groups while those are still the session's (a
// session that ends deletes its entities in ID order).
void qzCarCop::ReleaseHalos() {
  qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr;
  for (Light& light : lights)
    if (light.halo && scene && light.groupId && scene->FindEntity(light.groupId) == light.group)
      light.group->Free(light.halo);
  lights.clear();
}

// Detaching only switches the siren off; its halos stay until the next attach or the destructor.
// Attaching gives back the old halos first, then builds one lamp for each siren mount of the new
// car's type.
void qzCarCop::Attach(qzCar* newCar, bool sameKind) {
  qzCarSpecialImpl::Attach(newCar, sameKind);
  if (!newCar) {
    Off();
    return;
  }
  // The red and blue halo groups of the session carry the lamps' textures.
  ReleaseHalos();
  if (const qzCarType* type = newCar->Type()) {
    for (const qzSirenMount& mount : type->sirens) {
      Light light;
      light.offset = mount.point;
      light.length = mount.length;
      light.colour = mount.colour;
      light.group = qzShared.halos[mount.colour == 0 ? 1 : 2];
      if (light.group && g_gameSession) {
        light.groupId = light.group->GetId();
        light.halo = light.group->Allocate(2);
      }
      if (light.halo) {
        // Hidden until OnUpdate has placed it and found a non-zero alpha.
        light.halo->flags = static_cast<uint16_t>((light.halo->flags | qzParticleOneFrame) & ~qzParticleVisible);
        const float half = mount.length / 2.0f;
        light.halo->quads.assign(1,
                                 qzParticleSubQuad{0.0f, 0.0f, 1.0f, 1.0f, -half, -half, mount.length, mount.length});
        light.halo->UpdateRadius();
      }
      lights.push_back(light);
    }
  }
}

// Acts on the press alone and toggles, so holding or letting go changes nothing.
void qzCarCop::Trigger(bool, bool pressed) {
  if (!pressed) return;
  if (on) SwitchOff();
  else SwitchOn();
}

void qzCarCop::On() {
  const float r = RandomRange(0.0f, 1.0f);
  // Sirens start at a random point of their sound so that two never wail alike.
  playPosition = SirenPlayPosition(r, siren ? siren->GetLength() : 0.0f);
  if (siren) {
    siren->SetPosition(playPosition);
    siren->Play(true);
  }
  // One unit of phase between neighbours keeps the lamps from flashing together.
  for (size_t i = 0; i < lights.size(); ++i) lights[i].phase = r + static_cast<float>(i);
  on = 1;
}

void qzCarCop::Off() {
  if (siren) siren->Stop();
  on = 0;
}

void qzCarCop::OnUpdate(float dt) {
  for (Light& light : lights) light.phase += 8.0f * dt;
  // Switches off directly, without the relay, on each update while the car's health is 0.
  if (car && car->health == 0.0f) Off();
  // Full brightness takes a sixth of a second and fading out a quarter, so the lamps die away
  // after Off instead of vanishing.
  brightness = on ? std::min(brightness + 6.0f * dt, 1.0f) : std::max(brightness - 4.0f * dt, 0.0f);
  // Done before the early return, so a car that is not visible is still heard from the right
  // place.
  FollowCar(siren, car);
  const bool shown = car && car->visible;
  if (!shown) return;
  qzVector3 at;
  qzQuaternion rotation;
  car->GetPosition(at);
  car->GetOrientation(rotation);
  qzMatrix turn;
  rotation.ToMatrix(turn);
  for (Light& light : lights) {
    // A fast sine inside a slow one gives bursts of flashes: phase runs at 8 per second, so the
    // slow one peaks about every 0.39 seconds and the fast one four times as often. The brightness
    // is squared, so 0.5 leaves a quarter.
    light.alpha = brightness * brightness * std::fabs(std::sin(4.0f * light.phase)) * std::fabs(std::sin(light.phase));
    if (!light.halo) continue;
    light.halo->position = light.offset.TransformNormal(turn) + at;
    light.halo->colour.a = light.alpha;
    if (light.alpha != 0.0f) light.halo->flags |= qzParticleVisible;
  }
}

qzCarHorn::qzCarHorn(const qzWideString& sound) : soundName(sound) {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, [](qzCarHorn& self, void*, int32_t, int32_t) {
    self.OnUpdate();
    return 1;
  });
  horn = SpecialSound(sound, 500.0f, 1000.0f);
}

qzCarHorn::~qzCarHorn() { ReleaseSpecialSound(horn); }

void qzCarHorn::On() {
  if (horn) horn->Play(true);
  on = 1;
}

void qzCarHorn::Off() {
  if (horn) horn->Stop();
  on = 0;
}

void qzCarHorn::OnUpdate() { FollowCar(horn, car); }

void qzCarHorn::Attach(qzCar* newCar, bool sameKind) {
  qzCarSpecialImpl::Attach(newCar, sameKind);
  if (!newCar) Off();
}

// Follows the held state and switches only when it differs, so a held horn is relayed once and not
// at each call.
void qzCarHorn::Trigger(bool held, bool) {
  if (held && !on) SwitchOn();
  else if (!held && on) SwitchOff();
}

qzCarRock::qzCarRock() { QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, Nothing<qzCarRock>); }

qzCarRock::~qzCarRock() {
  // A waiting rock that is deleted must leave the pool, or the pool would keep a dead pointer.
  auto& waiting = Pool().waiting;
  waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
}

qzEntityPool<qzCarRock>& qzCarRock::Pool() {
  static qzEntityPool<qzCarRock> pool;
  return pool;
}

void qzCarRock::Attach(qzCar* newCar, bool sameKind) {
  qzCarSpecialImpl::Attach(newCar, sameKind);
  if (newCar) {
    // A script swapping one rock for another stays quiet.
    if (!(sameKind && scriptFlag)) newCar->PlayOneShot(u"Rock.WAV", 100.0f, 250.0f);
    return;
  }
  if (GetScene()) GetScene()->RemoveEntity(this);
  // A second detach must not enter the rock twice, or two cars could be given the same one.
  if (std::find(Pool().waiting.begin(), Pool().waiting.end(), this) == Pool().waiting.end())
    Pool().waiting.push_back(this);
}

void qzCarBoost::AddCharge(float amount) { charge = std::min(charge + amount, 1.0f); }

void qzCarBoost::Update(float dt) {
  if (active) {
    engaged = 1.0f;
    multiplier = LerpClamped(multiplier, 1.1f, dt / 2.0f);
    // The drain is a tenth of the multiplier per second. The multiplier climbs towards 3 at rest
    // and sinks towards 1.1 in use, so a boost after a long rest costs about 0.3 per second at
    // first and later nears 0.11.
    charge = std::max(charge - dt * multiplier * 0.1f, 0.0f);
    if (car && car->health == 0.0f) active = false;
  } else {
    engaged = 0.0f;
    multiplier = LerpClamped(multiplier, 3.0f, dt / 2.0f);
  }
}
