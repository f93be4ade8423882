// A car's sounds: two engine loops blended by engine speed, the tyres'
// skid loop, the gear change and the crash sounds of six strengths, all in
// the in-game sound group and placed at the car every step.
#include <cmath>

#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "engine/maths/random.h"
#include "engine/maths/scalar.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"

namespace {

// Null when the sound system gives no instance; callers store that null or skip it, so a car can
// lack a sound and still run.
qzSoundInstance* MakeSound(qzSoundSystem& sound, const qzWideString& file, float nearDistance, float farDistance) {
  qzSoundInstance* instance = sound.CreateSound(file, true, false, false);
  if (!instance) return nullptr;
  instance->Set3DRange(nearDistance, farDistance);
  GameSoundGroup.AddChild(instance);
  return instance;
}

qzSoundInstance* MakeCarSound(qzSoundSystem& sound, const char* pattern, const qzWideString& car, float nearDistance,
                              float farDistance) {
  qzWideString file;
  // The pattern's %s takes the car's name: for a car "Abc" the skid loop is Vehicles\Abc\Skid.WAV.
  qzFormat(file, pattern, car);
  return MakeSound(sound, file, nearDistance, farDistance);
}

// The class of a crash by the strength of the impact.
int CrashClass(float strength) {
  // Tested from the strongest down with strict bounds: exactly 250 is class 4 and exactly 10 is
  // class 0. The result indexes crashSounds_, so it must stay within 0 to 5.
  if (strength > 250.0f) return 5;
  if (strength > 100.0f) return 4;
  if (strength > 60.0f) return 3;
  if (strength > 25.0f) return 2;
  if (strength > 10.0f) return 1;
  return 0;
}

}  // namespace

// Pairs with ReleaseSounds: a second call without it would overwrite the four pointers and add
// every crash sound again.
void qzCar::CreateSounds() {
  qzSoundSystem* sound = qzEngineSound();
  if (soundsOff || !sound) return;
  engine1_ = MakeCarSound(*sound, "Vehicles\\%s\\Engine_1.WAV", type_->name, 100.0f, 500.0f);
  engine2_ = MakeCarSound(*sound, "Vehicles\\%s\\Engine_2.WAV", type_->name, 100.0f, 500.0f);
  skidSound_ = MakeCarSound(*sound, "Vehicles\\%s\\Skid.WAV", type_->name, 100.0f, 500.0f);
  gearSound_ = MakeCarSound(*sound, "Vehicles\\%s\\Gear.WAV", type_->name, 100.0f, 250.0f);
  for (int n = 0; n < 6; ++n) {
    qzWideString pattern;
    // Class 3 takes every file matching Audio\Crash3*.WAV. A class without files keeps an empty
    // list, which PlayCrash checks for.
    qzFormat(pattern, "Audio\\Crash%d*.WAV", n);
    const qzStringArray files = qzFileSystem::FindFiles(pattern);
    for (int32_t i = 0; i < files.count; ++i)
      if (qzSoundInstance* crash = MakeSound(*sound, files[i], 100.0f, 500.0f)) crashSounds_[n].push_back(crash);
  }
}

void qzCar::ReleaseSounds() {
  qzSoundSystem* sound = qzEngineSound();
  if (!sound) return;  // a sound system that went first took its instances along
  // Goes through the members' addresses so that each is cleared once released; the null tests
  // elsewhere then skip it.
  for (qzSoundInstance** slot : {&engine1_, &engine2_, &skidSound_, &gearSound_})
    if (*slot) {
      sound->ReleaseInstance(*slot);
      *slot = nullptr;
    }
  for (std::vector<qzSoundInstance*>& crashes : crashSounds_) {
    for (qzSoundInstance* crash : crashes) sound->ReleaseInstance(crash);
    crashes.clear();
  }
}

// The loops start silent, and DriveSounds sets their volumes from the car's state.
void qzCar::StartSounds() {
  if (soundsOff) return;
  for (qzSoundInstance* loop : {engine1_, engine2_, skidSound_})
    if (loop) {
      loop->SetVolume(0.0f);
      loop->Play(true);
    }
}

// Unlike StartSounds this does not look at soundsOff, so loops already playing are stopped even if
// it was set since.
void qzCar::StopSounds() {
  for (qzSoundInstance* loop : {engine1_, engine2_, skidSound_})
    if (loop) {
      loop->SetVolume(0.0f);
      loop->Stop();
    }
}

void qzCar::PlayOneShot(const char16_t* name, float nearDistance, float farDistance) const {
  qzSoundSystem* sound = qzEngineSound();
  if (!sound || !body_) return;
  sound->PlaySoundAt(name, body_->GetPosition(), nearDistance, farDistance, GameSoundGroup.GetVolume());
}

void qzCar::PlayGear() {
  if (soundsOff || !gearSound_) return;
  // Rewound first, so a gear change during the last one's sound starts it from the beginning.
  gearSound_->StopAndRewind();
  gearSound_->Set3DPosition(body_->GetPosition());
  gearSound_->Play(false);
}

// A pending impact strong enough (above 2 % of the car's health) plays a
// random crash of its class; the strength is used up either way.
void qzCar::PlayCrash() {
  // While crashTimer runs the impact is kept, not used up, so a later call can still play it.
  if (crashTimer > 0.0f || impactStrength == 0.0f) return;
  const float strength = impactStrength;
  impactStrength = 0.0f;
  // With a maximum health of 1000 the limit is 20: a strength of 15 is silent, 30 plays class 2.
  // Written negated, the test also drops a NaN.
  if (soundsOff || !(strength > 0.02f * maxHealth)) return;
  const std::vector<qzSoundInstance*>& crashes = crashSounds_[CrashClass(strength)];
  if (crashes.empty()) return;
  // The cast comes before the remainder, so a negative random number cannot give a negative index.
  qzSoundInstance* crash = crashes[static_cast<size_t>(RandomInt()) % crashes.size()];
  crash->StopAndRewind();
  crash->Set3DPosition(body_->GetPosition());
  crash->Play(false);
}

void qzCar::DriveSounds(float dt, bool grounded, float speed) {
  if (soundsOff) return;
  const qzVector3 at = body_->GetPosition();
  for (qzSoundInstance* sound : {engine1_, engine2_, skidSound_, gearSound_})
    if (sound) sound->Set3DPosition(at);
  const qzCarType& type = *type_;
  // Pitch is 1 at zero rpm and rises with rpm and boost: 3000 shown against a pitch rpm of 6000,
  // without boost, gives 1.5.
  if (engine1_) engine1_->SetPitch(qzSafeRatio(displayRpm, type.accel1PitchRpm) + boostFader + 1.0f);
  if (engine2_) engine2_->SetPitch(qzSafeRatio(displayRpm, type.accel2PitchRpm) + boostFader + 1.0f);
  // A wreck's loops are muted, not stopped, so they are heard again without StartSounds once
  // health is back.
  if (health == 0.0f) {
    for (qzSoundInstance* loop : {engine1_, engine2_, skidSound_})
      if (loop) loop->SetVolume(0.0f);
    return;
  }
  // Crossfade by rpm: from 2000 to 6000, a reading of 4000 gives 0.5. With volumes 0 to 1 both
  // loops then play at half; the first gets what the second leaves of 1.
  const float v = qzSafeRatio(displayRpm - type.accel2MinRpm, type.accel2MaxRpm - type.accel2MinRpm);
  const float upper = LerpClamped(type.accel2MinVolume, type.accel2MaxVolume, v);
  if (engine2_) engine2_->SetVolume(upper);
  if (engine1_) engine1_->SetVolume(1.0f - upper);
  const float pedalDown = Clamp(throttle, 0.0f, 1.0f);
  // The pedal widens the range at which the engine is heard: the targets are 10 and 250 when
  // released, 100 and 500 when fully down. Each step closes 2 * dt of the gap, a tenth at dt 0.05.
  engineNear_ = LerpClamped(engineNear_, static_cast<float>(static_cast<int>(10.0f + 90.0f * pedalDown)), 2.0f * dt);
  engineFar_ = LerpClamped(engineFar_, static_cast<float>(static_cast<int>(250.0f + 250.0f * pedalDown)), 2.0f * dt);
  for (qzSoundInstance* engine : {engine1_, engine2_})
    if (engine) engine->Set3DRange(engineNear_, engineFar_);
  if (skidSound_) {
    const float target = grounded && SkidCondition(speed, steeringAngle) ? 1.0f : 0.0f;
    const bool revving = std::fabs(engineRpm - displayRpm) > 1000.0f;
    // With the two rpm values over 1000 apart the skid volume jumps to its target; otherwise it
    // eases there.
    skidSound_->SetVolume(revving ? target : LerpClamped(skidSound_->GetVolume(), target, 5.0f * dt));
  }
}
