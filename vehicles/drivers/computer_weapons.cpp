/*
 * Decides when a computer-driven car uses its mounted weapon. RunComputerWeaponRules finds the
 * weapon's kind by dynamic cast and weighs bearing, speed and distance, taking the bearing from
 * CarForward. The caller owns the cooldown and passes the same variable at each update.
 * HoldComputerFire ends the continuous fire that an earlier decision may have started.
 */
#include "vehicles/drivers/computer_weapons.h"

#include <algorithm>

#include "engine/maths/matrix.h"
#include "engine/maths/quaternion.h"
#include "vehicles/car/car.h"
#include "vehicles/weapons/flamer.h"
#include "vehicles/weapons/launchers.h"
#include "vehicles/weapons/minigun.h"

qzVector3 CarForward(const qzCar& car) {
  qzQuaternion rotation;
  car.GetOrientation(rotation);
  qzMatrix r;
  rotation.ToMatrix(r);
  return qzVector3(0.0f, 0.0f, -1.0f).TransformNormal(r);
}

void HoldComputerFire(qzCar& car) {
  qzCarWeapon* weapon = car.Weapon();
  if (auto* gun = dynamic_cast<qzCarMiniGun*>(weapon)) gun->StopFiring();
  if (auto* flamer = dynamic_cast<qzCarFlamer*>(weapon)) flamer->FlameOff();
}

void RunComputerWeaponRules(qzCar& car, const qzVector3& targetPosition, float dt, float& cooldown) {
  qzCarWeapon* weapon = car.Weapon();
  if (weapon == nullptr) return;
  cooldown -= dt;
  if (cooldown >= 0.0f) return;

  qzVector3 position, velocity;
  car.GetPosition(position);
  car.GetVelocity(velocity);
  qzVector3 to = targetPosition - position;
  const float dist = to.Length();
  to.Normalize();
  const float f = Dot(to, CarForward(car));
  const float v = velocity.Length();

  if (auto* rocket = dynamic_cast<qzCarRocket*>(weapon)) {
    // A dot above 0.8 keeps the target within about 37 degrees of straight ahead.
    if (f > 0.8f && v > 100.0f && dist > 150.0f) {
      rocket->Fire();
      cooldown = 5.0f;
    }
  } else if (auto* strike = dynamic_cast<qzCarAirStrike*>(weapon)) {
    strike->Fire();
    cooldown = 10.0f;
  } else if (auto* missile = dynamic_cast<qzCarMissile*>(weapon)) {
    if (f > 0.7f && v > 100.0f && dist > 150.0f) {
      missile->Fire();
      cooldown = 10.0f;
    }
  } else if (auto* gun = dynamic_cast<qzCarMiniGun*>(weapon)) {
    // No cooldown is set here, so the gun is judged again at the next update and stops once the
    // target leaves the cone.
    if (f > 0.7f) {
      gun->spread = 4.0f;
      gun->tracer = 0.15f;
      gun->StartFiring();
    } else {
      gun->StopFiring();
    }
  } else if (auto* mine = dynamic_cast<qzCarMine*>(weapon)) {
    if (f < -0.7f && v > 100.0f && dist > 50.0f) {
      // Distance over speed: 300 units at 150 gives 2, while 60 at 120 gives 0.5, raised to 1. The
      // speed test above rules out a division by zero.
      mine->Throw(std::clamp(dist / v, 1.0f, 10.0f));
      cooldown = 5.0f;
    }
  }
  // A flamer is left as it is: the computer drivers never light it.
}
