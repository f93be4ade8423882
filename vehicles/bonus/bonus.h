// Pick-ups placed in the city: a world model with a sphere sensor around it.
// A car that drives into the sensor gets the bonus's effect; the model hides
// and comes back 20 seconds later. The world loader makes one per model
// named "BONUS..."; the random kind makes a temporary bonus of another kind.
#pragma once

#include <cstdint>

#include "engine/core/scene.h"
#include "engine/maths/vector3.h"
#include "engine/physics/physics_geom.h"

class qzCar;
class qzDynamicObject;

class qzBonus : public qzEntity, public qzPhysicsSphere {
  QZ_DECLARE_DISPATCH(qzBonus, qzEntity)

 public:
  qzBonus();
  ~qzBonus() override;

  virtual void OnGameReset();
  virtual void OnSceneAdd();
  virtual void OnSceneDel();
  virtual void OnUpdate(float dt);
  virtual void OnCollision(void* data);
  virtual void Apply(qzCar* car) = 0;

  qzDynamicObject* model = nullptr;  // not owned
  qzVector3 position;                // the model's, when the bonus entered the scene
  float respawnTimer = 0.0f;         // negative while taken

 protected:
  // Once at the car, at the in-game sound volume.
  static void PlayAt(const char16_t* name, const qzCar& car);
  // Taken: back 20 seconds from now.
  void Taken() { respawnTimer = -20.0f; }
};

class qzRespectBonus : public qzBonus {
  QZ_DECLARE_TYPE(qzRespectBonus)
 public:
  void Apply(qzCar* car) override;
};

class qzRepairBonus : public qzBonus {
  QZ_DECLARE_TYPE(qzRepairBonus)
 public:
  void Apply(qzCar* car) override;
};

class qzCashBonus : public qzBonus {
  QZ_DECLARE_TYPE(qzCashBonus)
 public:
  void Apply(qzCar* car) override;
};

class qzRandomBonus : public qzBonus {
  QZ_DECLARE_TYPE(qzRandomBonus)
 public:
  void Apply(qzCar* car) override;
  // The kind a roll of the random integer mod 10 gives, applied to the car
  // at this bonus's position.
  void ApplyKind(int32_t roll, qzCar* car);
};

class qzFuelBonus : public qzBonus {
  QZ_DECLARE_TYPE(qzFuelBonus)
 public:
  void Apply(qzCar* car) override;
};

class qzExplosionBonus : public qzBonus {
  QZ_DECLARE_TYPE(qzExplosionBonus)
 public:
  void Apply(qzCar* car) override;
};

class qzRockBonus : public qzBonus {
  QZ_DECLARE_TYPE(qzRockBonus)
 public:
  void Apply(qzCar* car) override;
};

class qzWeaponBonus : public qzBonus {
  QZ_DECLARE_TYPE(qzWeaponBonus)
 public:
  explicit qzWeaponBonus(int32_t type = 0) : weaponType(type) {}
  void Apply(qzCar* car) override;
  int32_t weaponType;  // 0 mine, 1 missile, 2 rocket, 3 minigun, 4 flamer, 5 air strike
};
