// qzDriver, what decides what a participant does; the human, computer,
// race, remote and traffic drivers derive from it. It binds its player, the
// player's bodies and (for a local player) the entity camera together.
#pragma once

#include <cstdint>

#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "vehicles/car/car_messages.h"

// The computer drivers' way out: a car slower than kStuckSpeed for
// kStuckSeconds backs up for kReverseSeconds.
constexpr float kStuckSpeed = 10.0f;
constexpr float kStuckSeconds = 3.0f;
constexpr float kReverseSeconds = 3.0f;
// Up to 100 km/h a computer or traffic car simply floors it; above, it eases
// off as much as its steering cannot follow.
constexpr float kCruiseSpeed = 27.777777f;

class qzPlayer;
class qzCar;
class qzCharacter;
class qzEntityCamera;

// Some local player's view within qzCar::kViewRange of the point (none
// without views): a computer car out of every view may be put back on its
// road when it is stuck.
bool SeenFromAView(const qzVector3& point);
// Puts the car back on the road as a respawn does (upright, driveable, the
// jump to its new place and speed no impact), at `from` facing `to` and
// moving towards it at `speed`.
void PutBackOnRoad(qzCar& car, const qzVector3& from, const qzVector3& to, float speed);

class qzDriver : public qzEntity {
  QZ_DECLARE_TYPE(qzDriver)
  QZ_DECLARE_DISPATCH(qzDriver, qzEntity)

 public:
  qzDriver();

  // Leaves the scene, which deletes the driver.
  virtual void Release();
  // Puts the player's car at rest at the position and orientation; nothing
  // without a player or a car.
  virtual void Place(const qzVector3& position, const qzQuaternion& orientation);
  // Called by the car when another car hits it.
  virtual void OnCarHit() {}
  virtual void Unused() {}
  // Shows damage taken on foot; amount = damage / maximum health x 10.
  virtual void AddDamageFlash(float amount) { (void)amount; }
  virtual void EnableInput() { inputEnabled = 1; }
  virtual void DisableInput() { inputEnabled = 0; }

  // The player's bodies; null without a player.
  qzCar* GetCar() const;
  qzCharacter* GetCharacter() const;
  // The old car's controls are cleared before the player changes car.
  void SetCar(qzCar* car);
  void SetCharacter(qzCharacter* character);
  // Binds the player: its driver, its in-car flag, its bodies' player.
  void SetPlayer(qzPlayer* player);
  // SetPlayer's binding plus the camera, which then follows the player.
  void Attach(qzPlayer* player, qzEntityCamera* camera);
  // Joins the game scene under id (a new ID for 0), then binds the player.
  void AddToScene(int32_t id);

  qzPlayer* player = nullptr;
  qzEntityCamera* camera = nullptr;
  // Written by computer drivers, and by a car with a weapon from each
  // qzCarInput it takes.
  qzCarAim aim;
  int32_t aimTargetCopy = 0;  // the computer drivers' second copy
  uint8_t inputEnabled = 1;   // also runs the car's checkpoint timer

 private:
  void BindBodies(bool withCamera);
};
