// Temporary stand-in for the cars and drivers: what the mission scripts'
// control item reaches (the car's driver with its aim target, the boost, the
// special and the weapon), each recording what it was told. The real car and
// driver classes replace this file.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/type_record.h"

// Sent to a car's weapon; payload: int32 command, 1 = fire or start.
QZ_MESSAGE(qzCarWeaponFire);

class qzDriver : public qzEntity {
  QZ_DECLARE_TYPE(qzDriver)

 public:
  // The aim target word of the driver's aim data and its second copy.
  int32_t aimTarget = 0;
  int32_t aimTargetCopy = 0;
};

class qzCarBoost {
 public:
  void SetActive(bool flag) {
    active = flag;
    setActiveCalls.push_back(flag);
  }
  bool active = false;
  std::vector<bool> setActiveCalls;
};

class qzCarSpecialImpl {
 public:
  virtual ~qzCarSpecialImpl() = default;
  // The special control as the car's input passes it.
  virtual void Trigger(bool held, bool pressed) { triggers.emplace_back(held, pressed); }
  std::vector<std::pair<bool, bool>> triggers;
};

class qzCar : public qzEntity {
  QZ_DECLARE_TYPE(qzCar)

 public:
  // The driver entity, looked up in the car's scene; null without one.
  qzEntity* GetDriver() const { return GetScene() ? GetScene()->FindEntity(driverId) : nullptr; }
  qzCarBoost* GetBoost() { return &boost; }
  qzCarSpecialImpl* GetSpecial() { return &special; }
  qzEntity* GetWeapon() const { return GetScene() ? GetScene()->FindEntity(weaponId) : nullptr; }

  int32_t driverId = 0;
  int32_t weaponId = 0;
  qzCarBoost boost;
  qzCarSpecialImpl special;
};
