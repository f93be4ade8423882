// qzCarFlamer: flames from every flamer mount of the car type; a box sensor
// per mount burns what touches it while the flame is fully up.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vehicles/weapons/car_weapon.h"

class qzPhysicsBox;
class qzSoundInstance;

class qzCarFlamer : public qzCarWeapon {
  QZ_DECLARE_TYPE(qzCarFlamer)
  QZ_DECLARE_DISPATCH(qzCarFlamer, qzCarWeapon)

 public:
  qzCarFlamer();
  ~qzCarFlamer() override;
  static qzEntityPool<qzCarFlamer>& Pool();

  void Attach(qzCar* newCar, bool sameKind) override;
  void Trigger(bool held, bool pressed, bool released, bool flag) override;
  float AmmoFraction() const override { return fuel * (1.0f / 15.0f); }
  virtual void OnFlamerFire(uint8_t on);
  virtual void OnCommand(int32_t command);
  virtual void OnUpdate(float dt);
  // AI drivers call these directly.
  void FlameOn();
  void FlameOff();

  float fuel = 0.0f;
  bool firing = false;
  float intensity = 0.0f;
  std::vector<float> phases;
  qzSoundInstance* fireSound = nullptr;
};
