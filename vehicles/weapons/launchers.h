// The single-shot and counted launchers: the air strike, the missile and
// rocket launchers and the mine dropper. Each fires through its own fire
// message, so every machine of a network game launches the same projectile.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/maths/vector3.h"
#include "vehicles/weapons/car_weapon.h"
#include "vehicles/weapons/weapon_records.h"

class qzCarAirStrike : public qzCarWeapon {
  QZ_DECLARE_TYPE(qzCarAirStrike)
  QZ_DECLARE_DISPATCH(qzCarAirStrike, qzCarWeapon)

 public:
  qzCarAirStrike();
  ~qzCarAirStrike() override;
  static qzEntityPool<qzCarAirStrike>& Pool();

  void Attach(qzCar* newCar, bool sameKind) override;
  void Trigger(bool held, bool pressed, bool released, bool flag) override;
  float AmmoFraction() const override { return used ? 0.0f : 1.0f; }
  virtual void OnAirStrikeFire(int32_t target);
  virtual void OnCommand(int32_t command);
  void Fire();

  bool used = false;
};

class qzCarMissile : public qzCarWeapon {
  QZ_DECLARE_TYPE(qzCarMissile)
  QZ_DECLARE_DISPATCH(qzCarMissile, qzCarWeapon)

 public:
  qzCarMissile();
  ~qzCarMissile() override;
  static qzEntityPool<qzCarMissile>& Pool();

  void Attach(qzCar* newCar, bool sameKind) override;
  void Trigger(bool held, bool pressed, bool released, bool flag) override;
  float AmmoFraction() const override { return used ? 0.0f : 1.0f; }
  virtual void OnUpdate(float dt);
  virtual void OnRender(void* data);
  virtual void OnMissileFire(const qzLaunchRecord& record);
  virtual void OnCommand(int32_t command);
  void Fire();

  bool used = false;
};

class qzCarRocket : public qzCarWeapon {
  QZ_DECLARE_TYPE(qzCarRocket)
  QZ_DECLARE_DISPATCH(qzCarRocket, qzCarWeapon)

 public:
  struct Tube {
    qzVector3 point;
    qzVector3 direction;
    float reload = 0.0f;  // seconds until it may fire again
  };

  qzCarRocket();
  ~qzCarRocket() override;
  static qzEntityPool<qzCarRocket>& Pool();

  void Attach(qzCar* newCar, bool sameKind) override;
  void Trigger(bool held, bool pressed, bool released, bool flag) override;
  // A car type without tubes has nothing to fire: 0, so the car drops it.
  float AmmoFraction() const override;
  virtual void OnUpdate(float dt);
  virtual void OnRender(void* data);
  virtual void OnRocketFire(const qzLaunchRecord& record);
  virtual void OnCommand(int32_t command);
  void Fire();

  int32_t rocketsLeft = 0;
  int32_t shotsFired = 0;
  std::vector<Tube> tubes;
};

class qzCarMine : public qzCarWeapon {
  QZ_DECLARE_TYPE(qzCarMine)
  QZ_DECLARE_DISPATCH(qzCarMine, qzCarWeapon)

 public:
  qzCarMine();
  ~qzCarMine() override;
  static qzEntityPool<qzCarMine>& Pool();

  void Attach(qzCar* newCar, bool sameKind) override;
  void Trigger(bool held, bool pressed, bool released, bool flag) override;
  float AmmoFraction() const override { return static_cast<float>(minesLeft) / 9.0f; }
  virtual void OnMineFire(const qzMineRecord& record);
  virtual void OnCommand(int32_t command);
  void Throw(float fuse);

  int32_t minesLeft = 0;
  bool charging = false;
  float charge = 0.0f;
};

// The launch record of a shot from the car as its driver aims; false when
// the car has no driver.
bool qzFillLaunchRecord(const qzCar& car, int32_t target, qzLaunchRecord& out);
