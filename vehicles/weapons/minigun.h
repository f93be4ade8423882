// qzCarMiniGun: a rotating gun that slides out of the car and fires a stream
// of ray bullets along the driver's aim while its tracers leave the muzzle,
// with cartridge shells and a spin-up, firing and run-down sound.
#pragma once

#include <cstdint>

#include "engine/maths/vector3.h"
#include "vehicles/weapons/car_weapon.h"
#include "vehicles/weapons/weapon_records.h"

class qzMesh;
class qzShellSensor;
class qzSoundInstance;

class qzCarMiniGun : public qzCarWeapon {
  QZ_DECLARE_TYPE(qzCarMiniGun)
  QZ_DECLARE_DISPATCH(qzCarMiniGun, qzCarWeapon)

 public:
  qzCarMiniGun();
  ~qzCarMiniGun() override;
  static qzEntityPool<qzCarMiniGun>& Pool();

  void Attach(qzCar* newCar, bool sameKind) override;
  void Trigger(bool held, bool pressed, bool released, bool flag) override;
  float AmmoFraction() const override { return static_cast<float>(bulletsLeft) * 0.001f; }
  virtual void OnUpdate(float dt);
  virtual void OnRender(void* data);
  virtual void OnMiniGunFire(uint8_t on);
  virtual void OnCommand(int32_t command);
  virtual void OnMiniGunData(const qzMiniGunAim& aim);
  // AI drivers call these directly.
  void StartFiring();
  void StopFiring();

  int32_t bulletsLeft = 0;
  bool firing = false;
  float deploy = 0.0f;  // 0..1, how far the gun is out
  float spin = 0.0f;    // 0..1
  float barrelAngle = 0.0f;
  float bulletBudget = 0.0f;
  float shellBudget = 0.0f;
  bool flash = false;
  float flashTimer = 0.0f;
  qzVector3 aimOrigin, aimDirection;  // from the last qzMiniGunData
  float dataTimer = 0.0f;
  float spread = 1.0f;
  float tracer = 0.005f;  // any value but 0 draws tracers
  qzShellSensor* shellSensor = nullptr;
  qzSoundInstance* startSound = nullptr;
  qzSoundInstance* fireSound = nullptr;
  qzSoundInstance* endSound = nullptr;

  // The gun model all miniguns draw, loaded on first use; null without a
  // session. It goes with the session's shader parameters.
  static qzMesh* GunModel();
  static void ReleaseGunModel();

 private:
  void SendSwitch(uint8_t on);
  void ReleaseShellSensor();
  void PlaceSound(qzSoundInstance* sound) const;
};
