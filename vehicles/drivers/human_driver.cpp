/*
 * Turns messages from the scene into control of the local player's car. The constructor registers
 * the handlers, loads sounds and effects, and creates the display. HandleUserInput is the main
 * path: it brakes for a dead player, and otherwise updates camera and spring, has BuildInput make
 * a record and gives that to SendToCar, which drops it when nothing changed since lastInput.
 * Update runs the two timers down, flash for Render and feedbackCountdown for the spring. Bindings
 * and profile come from globals, so they must be filled before the first input message arrives.
 */
#include "vehicles/drivers/human_driver.h"

#include <algorithm>
#include <cmath>

#include "characters/character.h"
#include "engine/input/input.h"
#include "engine/maths/matrix.h"
#include "engine/maths/scalar.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "frontend/input_bindings.h"
#include "frontend/settings.h"
#include "multiplayer/net/net_client_node.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/driver_hud.h"
#include "vehicles/drivers/player.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

namespace {

// The bindable actions the driver reads, in the profile's order.
enum Action {
  // Each value is used unchecked as an index into g_keyBindings, so adding or moving one here
  // shifts the later actions to other bindings.
  kActionAccelerate,
  kActionBrake,
  kActionSteerLeft,
  kActionSteerRight,
  kActionHandbrake,
  kActionBoost,
  kActionGearUp,
  kActionGearDown,
  kActionSpecial,
  kActionLights,
  kActionNextCamera,
  kActionLookBack,
};

constexpr int32_t kKeyScrollLock = 70;
// Modes run from 0 to 3: F1 to F4 pick one directly, and the next-camera action wraps from 3 to 0.
constexpr int32_t kCameraModes = 4;
// In radians, about 0.698. A dead player's view widens towards it at 4 radians a second, so a
// frame of 0.05 seconds adds 0.2.
constexpr float kDeadFieldOfView = 40.0f * 3.14159265f / 180.0f;
// Automatic gears: below this forward speed the brake key drives backwards.
constexpr float kReverseSpeed = 5.0f;
constexpr float kShiftHysteresis = 0.45f;
// Seconds between two updates of the steering spring, so the device gets about ten a second at
// most instead of one each frame.
constexpr float kSpringPeriod = 0.1f;

// Indexed by Effect, so the order must match that enum.
const char16_t* const kEffectFiles[qzHumanDriver::kEffectCount] = {u"Misc\\SteerSpring.FFE", u"Misc\\Boost.FFE",
                                                                   u"Misc\\CollisionL.FFE",  u"Misc\\CollisionR.FFE",
                                                                   u"Misc\\CollisionF.FFE",  u"Misc\\CollisionB.FFE"};

// A step length as the session gives it; anything else counts as no time.
float StepTime(float seconds) { return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f; }

const qzKeyBindingValue& Binding(Action action) { return g_keyBindings[static_cast<size_t>(action)]; }
float Value(Action action) { return Binding(action).Value(); }
bool Held(Action action) { return Binding(action).Down(); }
bool Pressed(Action action) { return Binding(action).Pressed(); }

// The profile in use; none before the front end has chosen one.
const qzControllerProfile* CurrentProfile() {
  const int32_t current = g_settings.currentProfile;
  if (current < 0 || static_cast<size_t>(current) >= g_settings.profiles.size()) return nullptr;
  return &g_settings.profiles[static_cast<size_t>(current)];
}

// Without a profile the strength is 0, which silences the boost effect and the spring's offset but
// not the spring's gain.
float FeedbackStrength() {
  const qzControllerProfile* profile = CurrentProfile();
  return profile ? profile->optionValue : 0.0f;
}

// Null when there is no sound system or it creates nothing. The caller keeps the instance and must
// hand it back through ReleaseSound.
qzSoundInstance* MakeSound(const char16_t* name) {
  qzSoundSystem* sound = qzEngineSound();
  qzSoundInstance* instance = sound ? sound->CreateSound(name, false, false, false) : nullptr;
  if (instance) GameSoundGroup.AddChild(instance);
  return instance;
}

// Clears the caller's pointer even when the sound system is already gone, so a second call does
// nothing.
void ReleaseSound(qzSoundInstance*& instance) {
  if (instance)
    if (qzSoundSystem* sound = qzEngineSound()) sound->ReleaseInstance(instance);
  instance = nullptr;
}

// The car's forward speed: cars face their negative z axis.
float ForwardSpeed(const qzCar& car) {
  qzVector3 v;
  car.GetVelocity(v);
  const qzMatrix rotation = car.Body()->GetRotation();
  // Row 2 of the rotation is the car's z axis in the world, and the minus sign makes forward
  // positive. For an unturned car moving at (0, 0, -20) the row is (0, 0, 1), which gives 20;
  // rolling backwards gives a negative speed.
  return -(v.x * rotation.m[2][0] + v.y * rotation.m[2][1] + v.z * rotation.m[2][2]);
}

}  // namespace

qzHumanDriver::qzHumanDriver() {
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, (&qzForward<qzHumanDriver, &qzHumanDriver::OnSceneAdd>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id, (&qzForward<qzHumanDriver, &qzHumanDriver::OnSceneDel>));
  QZ_REGISTER_HANDLER(s_messages, qzUserInputMessage.id, (&qzForward<qzHumanDriver, &qzHumanDriver::HandleUserInput>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (&qzForward<qzHumanDriver, &qzHumanDriver::Update>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (&qzForward<qzHumanDriver, &qzHumanDriver::Render>));

  rideWater = MakeSound(u"Ride_Water.wav");
  hitWater = MakeSound(u"Hit_Water.wav");
  hud = std::make_unique<qzDriverHud>();
  const qzControllerProfile* profile = CurrentProfile();
  // Read once here, so a later change of profile does not move the effects to another joystick.
  feedbackJoystick_ = profile ? profile->deviceNumber - 1 : -1;
  if (qzInput* input = qzEngineInput())
    for (int i = 0; i < kEffectCount; ++i)
      effects_[i].reset(input->LoadForceEffects(feedbackJoystick_, kEffectFiles[i]));
  // The spring starts at gain 0 and stays slack until DriveSpring sets its first gain.
  if (qzForceEffectSetInterface* spring = effects_[kSteerSpring].get()) {
    spring->SetGain(0.0f, true);
    spring->Start();
  }
}

qzHumanDriver::~qzHumanDriver() {
  for (auto& effect : effects_) effect.reset();
  hud.reset();
  ReleaseSound(rideWater);
  ReleaseSound(hitWater);
}

void qzHumanDriver::Place(const qzVector3& position, const qzQuaternion& orientation) {
  qzDriver::Place(position, orientation);
  qzCharacter* character = GetCharacter();
  if (!character) return;
  // Must be tested before inCar is set below, or a player on foot would look seated and keep the
  // hold.
  if (!player->inCar) character->ReleaseHold();
  player->inCar = 1;
  character->health = character->maxHealth;
}

// Hits add up but stop at 1, and Update takes off 1 a second: two hits of 0.7 give 1.0, which
// fades in one second.
void qzHumanDriver::AddDamageFlash(float amount) { flash = std::min(flash + amount, 1.0f); }

int32_t qzHumanDriver::OnSceneAdd(void*) { return 0; }

int32_t qzHumanDriver::OnSceneDel(void*) { return 0; }

int32_t qzHumanDriver::Update(void* payload) {
  const float dt = payload ? StepTime(static_cast<const qzUpdate*>(payload)->time) : 0.0f;
  flash = std::max(flash - dt, 0.0f);
  // HandleUserInput waits for this to fall below zero. It starts at exactly 0, so the spring is
  // first driven after an Update with a positive step.
  feedbackCountdown -= dt;
  return 0;
}

int32_t qzHumanDriver::Render(void* payload) {
  if (payload && hud) hud->Render(*static_cast<const qzRender*>(payload), player, camera, flash);
  return 0;
}

int32_t qzHumanDriver::HandleUserInput(void* payload) {
  if (!player) return 0;
  const float frameTime = payload ? StepTime(static_cast<const qzUserInput*>(payload)->lastStep) : 0.0f;
  qzCar* car = GetCar();
  qzCharacter* character = GetCharacter();
  if (!car && !character) return 0;

  if (player->IsDead() || (car && !car->driveable)) {
    if (car) {
      // Full brake with the other controls at their defaults, applied to the local car only. The
      // change test in SendToCar makes it go out once, not every frame.
      qzCarInput stop;
      stop.brake = 1.0f;
      SendToCar(*car, stop, false);
    }
    if (character) {
      character->SetMoveInput(0.0f, 0.0f, 0.0f, 0.0f);
      character->yawRate = 0.0f;
      character->pitchRate = 0.0f;
      // A wider view drops to the limit at once; a narrower one widens.
      if (camera) camera->SetFov(std::min(camera->Fov() + 4.0f * frameTime, kDeadFieldOfView));
    }
    return 0;
  }

  if (player->inCar && car) {
    SwitchCamera();
    if (feedbackCountdown < 0.0f) DriveSpring(*car);
    const qzCarInput record = BuildInput(*car);
    if (qzForceEffectSetInterface* boost = effects_[kBoost].get()) {
      // This is the boost state before the new record reaches the car below, so a boost that
      // record starts is felt on the next frame at the earliest.
      if (car->boost.active) {
        boost->SetGain(FeedbackStrength(), true);
        boost->Start();
      } else {
        boost->Stop();
      }
    }
    SendToCar(*car, record, true);
    if (camera) camera->lookBack = Held(kActionLookBack) ? 1 : 0;
  }

  // Reached on foot as well as in the car, but not by a dead player, who has returned above.
  qzInput* input = qzEngineInput();
  qzGame* game = g_gameSession ? g_gameSession->currentGame : nullptr;
  if (input && game && input->Pressed(kKeyScrollLock)) game->display = game->display ? 0 : 1;
  return 0;
}

void qzHumanDriver::SwitchCamera() {
  qzInput* input = qzEngineInput();
  if (!camera) return;
  if (input)
    for (int32_t n = 0; n < kCameraModes; ++n)
      if (input->Held(kKeyF1 + n)) camera->mode = n;
  // The remainder keeps the mode's sign, so a mode of -1 becomes 0.
  if (Pressed(kActionNextCamera)) camera->mode = (camera->mode + 1) % kCameraModes;
}

void qzHumanDriver::DriveSpring(qzCar& car) {
  qzInput* input = qzEngineInput();
  const float x = input ? input->JoystickState(feedbackJoystick_).x : 0.0f;
  // A dead zone of 0.05, then a rise to full at 0.3: x = 0.175 gives (0.175 - 0.05) * 4 = 0.5. The
  // sign is put back in the offset.
  const float t = LerpClamped(0.0f, 1.0f, (std::fabs(x) - 0.05f) * 4.0f);
  const float impact = car.damageImpact.x;
  const float offset = (static_cast<float>(Sign(x)) * t + impact) * FeedbackStrength();
  // With no wheel on the ground the gain comes from the impact alone, and the floor of 0.1 keeps
  // the spring from going slack.
  float gain = std::max(std::fabs(impact), 0.1f);
  if (car.HasWheelContact()) {
    // The spring stiffens with speed, fully at 150 units a second.
    qzVector3 v;
    car.GetVelocity(v);
    // With no impact and no throttle, a speed of 75 is halfway from 0.1 to 0.5, so the gain is
    // 0.3.
    gain = LerpClamped(gain, LerpClamped(0.5f, 1.0f, car.throttle), v.Length() * 0.006666667f);
  }
  if (qzForceEffectSetInterface* spring = effects_[kSteerSpring].get()) {
    spring->SetMagnitude(offset, true);
    spring->SetGain(gain, true);
  }
  feedbackCountdown = kSpringPeriod;
}

qzCarInput qzHumanDriver::BuildInput(qzCar& car) const {
  qzCarInput record;
  const qzControllerProfile* profile = CurrentProfile();
  if (profile && profile->optionFlag) record.buttons |= qzCarButtonDirectSteering;
  const float accelerate = Value(kActionAccelerate);
  const float brake = Value(kActionBrake);
  if (!car.automaticGearbox) {
    record.throttle = accelerate;
    record.brake = brake;
    // Starts from the car's own gear, so the record holds a gear to be in, not a shift. The clamp
    // keeps it from -1, reverse, to the top gear; the pedals are passed on even with input
    // disabled.
    record.gear = car.gear;
    if (inputEnabled) {
      if (Pressed(kActionGearUp)) ++record.gear;
      if (Pressed(kActionGearDown)) --record.gear;
      record.gear = Clamp(record.gear, -1, car.Type()->forwardGears);
    }
  } else if (inputEnabled) {
    // With input disabled this branch is skipped and throttle, brake and gear keep the record's
    // defaults, while steering and handbrake are still read below.
    const float s = ForwardSpeed(car);
    const bool contact = car.HasWheelContact();
    record.gear = car.gear;
    if (Held(kActionAccelerate)) {
      // Rolling backwards, the accelerator keeps whatever gear the car is in.
      if (contact && s <= -kReverseSpeed) {
        record.throttle = accelerate;
      } else if ((contact && brake < accelerate) || (!contact && record.gear != -1)) {
        record.gear = car.ChooseGear(kShiftHysteresis);
        record.throttle = accelerate;
      } else {
        // Reached when the brake is pressed at least as hard on the ground, or in the air in
        // reverse: the gear stays as it is.
        record.throttle = accelerate;
      }
    }
    if (Held(kActionBrake)) {
      // Runs after the accelerator and may overwrite its gear and throttle. At speed 3 with brake
      // 1 and no accelerator the result is gear -1 and throttle 1; at speed 20 it is a forward
      // gear and brake 1.
      if (s < kReverseSpeed && accelerate < brake) {
        record.gear = -1;
        record.throttle = brake;
      } else {
        record.gear = car.ChooseGear(kShiftHysteresis);
        record.brake = brake;
      }
    }
  }
  // Positive steers right, and both sides pressed equally cancel out.
  record.steering = Value(kActionSteerRight) - Value(kActionSteerLeft);
  record.handbrake = Value(kActionHandbrake);
  if (Held(kActionSpecial)) record.buttons |= qzCarButtonSpecialHeld;
  if (Pressed(kActionSpecial)) record.buttons |= qzCarButtonSpecialPressed;
  if (inputEnabled && Held(kActionBoost)) record.buttons |= qzCarButtonBoost;
  if (Pressed(kActionLights)) record.buttons |= qzCarButtonLights;
  return record;
}

void qzHumanDriver::SendToCar(qzCar& car, const qzCarInput& record, bool toHost) {
  qzCarInputBytes bytes = EncodeCarInput(record);
  // Compared in encoded form, so only a difference the car would receive counts. A first record
  // equal to the default lastInput is not sent either.
  if (bytes == EncodeCarInput(lastInput)) return;
  lastInput = record;
  car.HandleMessage(qzCarInputMessage.id, bytes.data(), kCarInputSize, 0);
  qzGameSession* session = g_gameSession;
  // The local car has already had the record; the host gets it only from a session that has a
  // client scene and no host scene.
  if (toHost && session && session->clientScene && !session->hostScene)
    session->clientScene->Send(car.GetId(), qzCarInputMessage.id, bytes.data(), kCarInputSize);
}
