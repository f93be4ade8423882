// qzCarWeapon, the base of every car weapon: an entity of the game scene
// bound to one car, its fire messages (sent reliably to the same entity on
// every client, then handled here, so every machine makes the same shot) and
// the pools of detached weapons the item creators take from.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/entity_pool.h"
#include "engine/core/scene.h"
#include "engine/files/refusal.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector3.h"
#include "render/video/texture.h"

class qzCar;
class qzDriver;

// To a car's weapon; payload: int32 command, 1 = fire or start.
QZ_MESSAGE(qzCarWeaponFire);
// The kinds' fire messages (weapon_records.h has their layouts).
QZ_MESSAGE(qzAirStrikeFire);
QZ_MESSAGE(qzMissileFire);
QZ_MESSAGE(qzRocketFire);
QZ_MESSAGE(qzMineFire);
QZ_MESSAGE(qzMiniGunFire);
QZ_MESSAGE(qzMiniGunData);
QZ_MESSAGE(qzFlamerFire);

class qzCarWeapon : public qzEntity {
  QZ_DECLARE_DISPATCH(qzCarWeapon, qzEntity)

 public:
  ~qzCarWeapon() override;

  // With a car: bind to it (sameKind: its previous weapon was of this
  // kind). With none: leave the scene for the class's pool.
  virtual void Attach(qzCar* newCar, bool sameKind) = 0;
  // The car's input bits 0, 2 and 1; the fourth flag is always false.
  virtual void Trigger(bool held, bool pressed, bool released, bool flag);
  // Remaining ammunition 0..1; the car drops the weapon at exactly 0.
  virtual float AmmoFraction() const = 0;

  qzCar* car = nullptr;
  // Kept while the weapon is on a car; nothing draws it yet (the head-up
  // display shows no weapon).
  std::unique_ptr<qzTexture> hudImage;
  const char16_t* hudImageName;
  uint8_t scriptFlag = 0;  // 1 when a script or the console gave it

  // The warning for a fire payload a decoder refused.
  static void Refused(const char* message, const qzRefusal& why);

 protected:
  explicit qzCarWeapon(const char16_t* hudImageName);

  // Reliably to this entity on every client when this machine hosts, then
  // to itself.
  void SendFire(int32_t messageId, const void* payload, int32_t size);
  // Binds the car and loads the head-up picture.
  void Bind(qzCar* newCar);
  // Out of the scene and unbound; the picture goes with the car (a pooled
  // weapon may outlive the video).
  void LeaveScene();
  // Once at the car, at the in-game sound volume.
  void PlayAtCar(const char16_t* name, float nearDistance, float farDistance) const;
  qzDriver* Driver() const;
  // The car was drawn this frame and is not hidden by its own light pass.
  bool CarShown() const;
  // A piece mounted on the car: at the point, turned along the direction (world up),
  // then with the car's rotation and position.
  qzMatrix OnCar(const qzVector3& point, const qzVector3& direction) const;
  // The car's rotation and position as one matrix.
  static qzMatrix CarMatrix(const qzCar& car);

  template <class T>
  static T* TakeFrom(qzEntityPool<T>& pool) {
    if (pool.waiting.empty()) return nullptr;
    T* weapon = pool.waiting.back();
    pool.waiting.pop_back();
    return weapon;
  }
  template <class T>
  static void PutBack(qzEntityPool<T>& pool, T* weapon) {
    weapon->LeaveScene();
    if (std::find(pool.waiting.begin(), pool.waiting.end(), weapon) == pool.waiting.end())
      pool.waiting.push_back(weapon);
  }
  template <class T>
  static void Forget(qzEntityPool<T>& pool, T* weapon) {
    pool.waiting.erase(std::remove(pool.waiting.begin(), pool.waiting.end(), weapon), pool.waiting.end());
  }
};

// Deletes the weapons waiting in their pools. The session does it as it
// goes: a pooled weapon holds sound instances of the engine that made it,
// which must not outlive that engine's sound system.
void qzReleaseWeaponPools();

// True on the host or in a game without network: the machine that decides.
bool qzDecidesGame();
