// qzCarFlamer: flames from every flamer mount of the car type; a box sensor
// per mount burns what touches it while the flame is fully up.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vehicles/weapons/car_weapon.h"

class qzMesh;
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
  virtual void OnSceneAdd();
  virtual void OnSceneDel();
  virtual void OnFlamerFire(uint8_t on);
  virtual void OnCommand(int32_t command);
  virtual void OnUpdate(float dt);
  virtual void OnRender(void* data);
  virtual void OnCollisionCull(void* data);
  virtual void OnContact(void* data);
  // AI drivers call these directly.
  void FlameOn();
  void FlameOff();

  float fuel = 0.0f;
  bool firing = false;
  float intensity = 0.0f;
  std::vector<float> phases;
  std::vector<std::unique_ptr<qzPhysicsBox>> sensors;  // one per mount while in a scene
  qzSoundInstance* fireSound = nullptr;

  // The shared flame-blade model, loaded on first use; null without a session.
  static qzMesh* BladeModel();
  // The session's shader parameters go with it: so does the model.
  static void ReleaseBladeModel();
};
