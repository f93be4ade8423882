// qzHumanDriver, the local player's driver: once per frame it turns the
// bindings and the joystick into one qzCarInput for the player's car (also
// sent to the host on a network client), switches the camera's mode and
// look-back, drives the steering spring and the boost effect of the player's
// joystick, and keeps the red damage flash its head-up display draws.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "vehicles/car/car_messages.h"
#include "vehicles/drivers/driver.h"

class qzDriverHud;
class qzForceEffectSetInterface;
class qzSoundInstance;

class qzHumanDriver : public qzDriver {
  QZ_DECLARE_TYPE(qzHumanDriver)
  QZ_DECLARE_DISPATCH(qzHumanDriver, qzDriver)

 public:
  // The effects of the force-feedback joystick, in the order they load.
  enum Effect { kSteerSpring, kBoost, kCollisionL, kCollisionR, kCollisionF, kCollisionB, kEffectCount };

  qzHumanDriver();
  ~qzHumanDriver() override;

  // Places the car; a player on foot gets back into it, its character's
  // hold released and its health restored.
  void Place(const qzVector3& position, const qzQuaternion& orientation) override;
  void OnCarHit() override {}
  void AddDamageFlash(float amount) override;
  virtual int32_t OnSceneAdd(void* payload);
  virtual int32_t OnSceneDel(void* payload);
  // qzUserInput: the frame's controls.
  virtual int32_t HandleUserInput(void* payload);
  // qzUpdate: the flash fades, the spring's countdown runs.
  virtual int32_t Update(void* payload);
  // qzRender: the head-up display in the overlay pass.
  virtual int32_t Render(void* payload);

  // The record built from this frame's input for the car (steps 6 of the
  // frame's controls), before the change test.
  qzCarInput BuildInput(qzCar& car) const;
  // An effect set of the force-feedback joystick; null when its loader gave none.
  qzForceEffectSetInterface* Effects(Effect which) const { return effects_[which].get(); }

  qzCarInput lastInput;  // the last record sent
  float flash = 0.0f;    // 0..1
  float feedbackCountdown = 0.0f;
  qzSoundInstance* rideWater = nullptr;
  qzSoundInstance* hitWater = nullptr;
  std::unique_ptr<qzDriverHud> hud;

 private:
  void SendToCar(qzCar& car, const qzCarInput& record, bool toHost);
  void DriveSpring(qzCar& car);
  void SwitchCamera();

  int32_t feedbackJoystick_ = -1;  // the profile's joystick number - 1
  std::array<std::unique_ptr<qzForceEffectSetInterface>, kEffectCount> effects_;
};
