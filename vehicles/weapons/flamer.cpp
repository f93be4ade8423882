// The flame thrower (see flamer.h). While firing the flame rises 2 per
// second and burns 1 fuel per second (15 s in all); otherwise it falls 4 per
// second.
#include "vehicles/weapons/flamer.h"

#include <algorithm>

#include "engine/maths/random.h"
#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_messages.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/weapons/weapon_records.h"
#include "world/session/frame_messages.h"

namespace {

int32_t OnFireMessage(qzCarFlamer& self, void* data, int32_t size, int32_t) {
  uint8_t on = 0;
  qzRefusal why;
  if (DecodeSwitchRecord(data, size, on, why)) self.OnFlamerFire(on);
  else qzCarFlamer::Refused("qzFlamerFire", why);
  return 1;
}

int32_t OnCommandMessage(qzCarFlamer& self, void* data, int32_t size, int32_t) {
  int32_t command = 0;
  qzRefusal why;
  if (DecodeInt32Record(data, size, command, why)) self.OnCommand(command);
  else qzCarFlamer::Refused("qzCarWeaponFire", why);
  return 1;
}

// The size is checked before the cast, so a short payload is passed over and never read as a
// qzUpdate.
int32_t OnUpdateMessage(qzCarFlamer& self, void* data, int32_t size, int32_t) {
  if (data && size >= static_cast<int32_t>(sizeof(qzUpdate))) self.OnUpdate(static_cast<qzUpdate*>(data)->time);
  return 1;
}

// The member function is a template argument, so each operation gets a plain function that can be
// registered as a handler. A null payload is dropped here because the operations dereference it at
// once.
template <void (qzCarFlamer::*Operation)(void*)>
int32_t Forward(qzCarFlamer& self, void* data, int32_t, int32_t) {
  if (data) (self.*Operation)(data);
  return 1;
}

}  // namespace

qzCarFlamer::qzCarFlamer() : qzCarWeapon(u"Hud_Flamer.QZT") {
  QZ_REGISTER_HANDLER(s_messages, qzFlamerFireMessage.id, OnFireMessage);
  QZ_REGISTER_HANDLER(s_messages, qzCarWeaponFireMessage.id, OnCommandMessage);
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, [](qzCarFlamer& self, void*, int32_t, int32_t) {
    self.OnSceneAdd();
    return 1;
  });
  QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id, [](qzCarFlamer& self, void*, int32_t, int32_t) {
    self.OnSceneDel();
    return 1;
  });
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, OnUpdateMessage);
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, Forward<&qzCarFlamer::OnRender>);
  QZ_REGISTER_HANDLER(s_messages, qzCollisionCullMessage.id, Forward<&qzCarFlamer::OnCollisionCull>);
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, Forward<&qzCarFlamer::OnContact>);
  // Without a sound system fireSound stays null, which is why its uses test it first.
  if (qzSoundSystem* sound = qzEngineSound()) {
    fireSound = sound->CreateSound(u"FlamerFire.WAV", true, false, false);
    if (fireSound) {
      fireSound->Set3DRange(500.0f, 2000.0f);
      GameSoundGroup.AddChild(fireSound);
    }
  }
}

// OnSceneDel takes the sensors out of the physics world before their memory goes. The sound
// instance is touched only while the sound system still exists.
qzCarFlamer::~qzCarFlamer() {
  Forget(Pool(), this);
  OnSceneDel();
  if (fireSound && qzEngineSound()) {
    fireSound->Stop();
    qzEngineSound()->ReleaseInstance(fireSound);
  }
}

qzEntityPool<qzCarFlamer>& qzCarFlamer::Pool() {
  static qzEntityPool<qzCarFlamer> pool;
  return pool;
}

// Detaching stops the sound and clears the intensity, so a pooled flamer neither sounds nor draws.
// Fuel and firing keep their old values until the next car sets them.
void qzCarFlamer::Attach(qzCar* newCar, bool) {
  if (!newCar) {
    if (fireSound) fireSound->Stop();
    PutBack(Pool(), this);
    intensity = 0.0f;
    return;
  }
  Bind(newCar);
  // The full tank must match the 1/15 in AmmoFraction: 15 gives 1 and 7.5 gives 0.5.
  fuel = 15.0f;
  PlayAtCar(u"Flamer_Active.WAV", 100.0f, 250.0f);
  phases.clear();
  // One random phase per mount, in mount order, shifts the blade timers in OnRender so that two
  // flames do not run in step.
  if (const qzCarType* type = newCar->Type())
    for (size_t i = 0; i < type->flamers.size(); ++i) phases.push_back(RandomRange(0.0f, 1.0f));
  intensity = 0.0f;
  // A flamer detached while burning still has firing set; without this it would light by itself on
  // the next car.
  firing = false;
}

// A press and a release in one input send on and then off, so the flame ends up off.
void qzCarFlamer::Trigger(bool, bool pressed, bool released, bool) {
  if (fuel == 0.0f) return;
  if (pressed) FlameOn();
  if (released) FlameOff();
}

void qzCarFlamer::FlameOn() {
  if (fuel == 0.0f) return;
  uint8_t on = 1;
  SendFire(qzFlamerFireMessage.id, &on, kSwitchRecordSize);
}

// With the tank empty no switch is sent, and none is needed: OnUpdate lets the flame fall once the
// fuel is 0, even with firing still set.
void qzCarFlamer::FlameOff() {
  if (fuel == 0.0f) return;
  uint8_t off = 0;
  SendFire(qzFlamerFireMessage.id, &off, kSwitchRecordSize);
}

// Command 1 lights the flame; every other value puts it out.
void qzCarFlamer::OnCommand(int32_t command) {
  if (command == 1) FlameOn();
  else FlameOff();
}

// Only the switch arrives by message; each machine works out intensity and fuel from it in
// OnUpdate.
void qzCarFlamer::OnFlamerFire(uint8_t on) {
  firing = on != 0;
  if (!fireSound) return;
  if (firing) {
    // The sound is placed before it plays, so it does not start where it was last heard.
    if (car && car->Body()) {
      qzVector3 at;
      car->GetPosition(at);
      fireSound->Set3DPosition(at);
    }
    fireSound->Play(true);
  } else {
    fireSound->Stop();
  }
}
