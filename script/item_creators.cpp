// The item creators (see item_creators.h).
#include "script/item_creators.h"

#include "vehicles/car/car.h"
#include "vehicles/car/car_gadgets.h"
#include "vehicles/weapons/flamer.h"
#include "vehicles/weapons/launchers.h"
#include "vehicles/weapons/minigun.h"
#include "world/session/game_session.h"

namespace {

// Builds the creator for one weapon class. The last weapon in that class's waiting list is reused,
// and a new one is allocated only when the list is empty. The class must offer a static Pool()
// with that list, and the fields scriptFlag and car.
template <class Weapon>
qzCarWeapon* MakeWeapon(qzCar* car, int32_t flag, int32_t entityId) {
  Weapon* weapon = nullptr;
  auto& waiting = Weapon::Pool().waiting;
  if (!waiting.empty()) {
    weapon = waiting.back();
    waiting.pop_back();
  } else {
    weapon = new Weapon;
  }
  // Narrowed to a byte: 0 and 1 pass unchanged, but 256 would become 0.
  weapon->scriptFlag = static_cast<uint8_t>(flag);
  weapon->car = car;
  // The car is set before the weapon joins the scene, so it is already known on entry. Without a
  // game session the weapon joins no scene here.
  if (qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr) scene->AddEntityWithId(weapon, entityId);
  if (car) car->SetWeapon(weapon);
  else if (!weapon->GetScene()) waiting.push_back(weapon);  // nowhere to go: back to the pool
  return weapon;
}

qzScene* SceneOf(qzCar* car) { return car ? car->GetScene() : nullptr; }

}  // namespace

qzCarWeapon* CreateAirStrikeItem(qzCar* car, int32_t flag, int32_t id) {
  return MakeWeapon<qzCarAirStrike>(car, flag, id);
}
qzCarWeapon* CreateMissileItem(qzCar* car, int32_t flag, int32_t id) { return MakeWeapon<qzCarMissile>(car, flag, id); }
qzCarWeapon* CreateRocketItem(qzCar* car, int32_t flag, int32_t id) { return MakeWeapon<qzCarRocket>(car, flag, id); }
qzCarWeapon* CreateMineItem(qzCar* car, int32_t flag, int32_t id) { return MakeWeapon<qzCarMine>(car, flag, id); }
qzCarWeapon* CreateFlamerItem(qzCar* car, int32_t flag, int32_t id) { return MakeWeapon<qzCarFlamer>(car, flag, id); }
qzCarWeapon* CreateMiniGunItem(qzCar* car, int32_t flag, int32_t id) { return MakeWeapon<qzCarMiniGun>(car, flag, id); }

// Takes the same pool steps as MakeWeapon, but attaches the rock as the car's special and adds it
// to the car's own scene, not the session's.
qzCarRock* CreateRockItem(qzCar* car, int32_t flag, int32_t entityId) {
  auto& waiting = qzCarRock::Pool().waiting;
  qzCarRock* rock = nullptr;
  if (!waiting.empty()) {
    rock = waiting.back();
    waiting.pop_back();
  } else {
    rock = new qzCarRock;
  }
  rock->scriptFlag = static_cast<uint8_t>(flag);
  if (qzScene* scene = SceneOf(car)) scene->AddEntityWithId(rock, entityId);
  // Without a car there was no scene to join above either, so the rock goes to the pool with no
  // GetScene test.
  if (car) car->SetSpecial(rock);
  else waiting.push_back(rock);
  return rock;
}

// QZ_GIVE(Mine) defines GiveMineItem, which calls CreateMineItem. The scene is checked before
// NewId, so a car outside a scene uses up no ID.
#define QZ_GIVE(Kind)                                                       \
  qzCarWeapon* Give##Kind##Item(qzCar* car, int32_t flag) {                 \
    qzScene* scene = SceneOf(car);                                          \
    return scene ? Create##Kind##Item(car, flag, scene->NewId()) : nullptr; \
  }
QZ_GIVE(AirStrike)
QZ_GIVE(Missile)
QZ_GIVE(Rocket)
QZ_GIVE(Mine)
QZ_GIVE(Flamer)
QZ_GIVE(MiniGun)
#undef QZ_GIVE

qzCarRock* GiveRockItem(qzCar* car, int32_t flag) {
  qzScene* scene = SceneOf(car);
  return scene ? CreateRockItem(car, flag, scene->NewId()) : nullptr;
}
