// The pick-ups (see bonus.h).
#include "vehicles/bonus/bonus.h"

#include <cmath>
#include <limits>
#include <memory>

#include "effects/explosions/explosion.h"
#include "engine/log/log_hub.h"
#include "engine/maths/random.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "frontend/settings.h"
#include "script/item_creators.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_gadgets.h"
#include "vehicles/drivers/player.h"
#include "vehicles/weapons/car_weapon.h"
#include "world/city/world_model.h"
#include "world/city/world_object.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

namespace {

// Pick-ups that a car collects by touching their sphere. OnSceneAdd fits the sphere to the model
// and puts it in the physics world; OnCollision hands the touching car to Apply, then hides the
// model and disables the sphere. An Apply that takes effect calls Taken(), which sets respawnTimer
// to -20, and OnUpdate counts it up to 0 before showing the bonus again. An Apply that turns the
// car down leaves the timer alone, so once it is at 0 or more the next update brings the bonus
// straight back.
bool IsLocalPlayersCar(const qzCar& car) {
  qzGame* game = g_gameSession ? g_gameSession->currentGame : nullptr;
  const qzPlayer* player = game ? game->LocalPlayer() : nullptr;
  return player && car.GetId() != 0 && player->carId == car.GetId();
}

}  // namespace

qzBonus::qzBonus() : qzPhysicsSphere(1.0f) {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, [](qzBonus& self, void*, int32_t, int32_t) {
    self.OnGameReset();
    return 1;
  });
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, [](qzBonus& self, void*, int32_t, int32_t) {
    self.OnSceneAdd();
    return 1;
  });
  QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id, [](qzBonus& self, void*, int32_t, int32_t) {
    self.OnSceneDel();
    return 1;
  });
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, [](qzBonus& self, void* data, int32_t size, int32_t) {
    if (data && size >= static_cast<int32_t>(sizeof(qzUpdate))) self.OnUpdate(static_cast<qzUpdate*>(data)->time);
    return 1;
  });
  QZ_REGISTER_HANDLER(s_messages, qzCollisionMessage.id, [](qzBonus& self, void* data, int32_t, int32_t) {
    if (data) self.OnCollision(data);
    return 1;
  });
  flags |= qzGeomPassive | qzGeomProbe;
  SetCategoryBits(16);
  SetCollideBits(0x200);
  // Collision code reaches the entity through the sphere's owner, the way OnCollision finds the
  // car.
  owner = this;
}

qzBonus::~qzBonus() {
  if (GetWorld()) RemoveFromWorld(GetWorld());
}

void qzBonus::PlayAt(const char16_t* name, const qzCar& car) { car.PlayOneShot(name, 100.0f, 250.0f); }

void qzBonus::OnGameReset() {
  // The timer is left as it is: with -12 on it the bonus shows at once, and the updates up to 0
  // change nothing.
  if (model) model->hidden = 0;
  Enable();
}

void qzBonus::OnSceneAdd() {
  respawnTimer = 0.0f;
  if (!model) return;
  // The world's visibility test shows the pick-up to drivers only.
  model->hiddenOnFoot = 1;
  position = model->GetPosition();
  qzBox bounds{qzVector3(), qzVector3()};
  if (model->model) bounds = model->model->box;
  const float radius = bounds.halfExtents.Length();
  // The half diagonal reaches the box's corners: half extents 3, 4 and 12 give 13. Without a mesh
  // it is 0, and the radius falls back to 1.
  SetRadius(std::isfinite(radius) && radius > 0.0f ? radius : 1.0f);
  SetPosition(position + bounds.centre);
  if (g_gameSession) AddToWorld(&g_gameSession->World().Physics());
}

void qzBonus::OnSceneDel() {
  if (GetWorld()) RemoveFromWorld(GetWorld());
}

void qzBonus::OnUpdate(float dt) {
  respawnTimer += dt;
  if (respawnTimer < 0.0f) return;
  if (model) model->hidden = 0;
  Enable();
}

void qzBonus::OnCollision(void* data) {
  auto& info = *static_cast<qzCollisionInfo*>(data);
  // A pick-up is driven through, never into.
  info.accept = 0;
  qzEntity* entity = info.otherGeom ? info.otherGeom->GetOwner() : nullptr;
  auto* car = dynamic_cast<qzCar*>(entity);
  if (!car) return;
  Apply(car);
  if (model) model->hidden = 1;
  Disable();
}

namespace {

// Respect and money come unchecked from the settings file and the console:
// at the top of the range a pick-up adds nothing more.
int32_t PlusTen(int32_t value) {
  constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
  // Compared before adding, since signed overflow is undefined: 2147483637 still becomes
  // 2147483647, while 2147483638 goes straight to the top.
  return value > kTop - 10 ? kTop : value + 10;
}

}  // namespace

void qzRespectBonus::Apply(qzCar* car) {
  // The total belongs to the local player, so other cars earn nothing and do not start the 20
  // seconds.
  if (!IsLocalPlayersCar(*car)) return;
  PlayAt(u"Respect.WAV", *car);
  g_settings.respect = PlusTen(g_settings.respect);
  Taken();
}

void qzRepairBonus::Apply(qzCar* car) {
  // A car at zero health is not brought back, and the bonus is not used up.
  if (car->health == 0.0f) return;
  PlayAt(u"Repair.WAV", *car);
  // Health changes only where qzDecidesGame() holds; the sound and the timer do not depend on it.
  if (qzDecidesGame()) car->health = car->maxHealth;
  Taken();
}

void qzCashBonus::Apply(qzCar* car) {
  if (!IsLocalPlayersCar(*car)) return;
  PlayAt(u"Cash.WAV", *car);
  g_settings.money = PlusTen(g_settings.money);
  Taken();
}

void qzFuelBonus::Apply(qzCar* car) {
  PlayAt(u"Fuel.WAV", *car);
  if (qzDecidesGame()) car->GetBoost()->AddCharge(0.25f);
  Taken();
}

void qzExplosionBonus::Apply(qzCar* car) {
  qzExplosion::Create(nullptr, position, qzVector3(0.0f, 1.0f, 0.0f), 0, car->GetId());
  Taken();
}

void qzRockBonus::Apply(qzCar* car) {
  if (qzDecidesGame())
    if (qzCarRock* rock = GiveRockItem(car, 0)) rock->On();
  Taken();
}

void qzWeaponBonus::Apply(qzCar* car) {
  if (qzDecidesGame()) {
    switch (weaponType) {
      case 0: GiveMineItem(car, 0); break;
      case 1: GiveMissileItem(car, 0); break;
      case 2: GiveRocketItem(car, 0); break;
      case 3: GiveMiniGunItem(car, 0); break;
      case 4: GiveFlamerItem(car, 0); break;
      case 5: GiveAirStrikeItem(car, 0); break;
      // An unknown type gives nothing but still counts as taken.
      default: ConsolePrintf(g_logHub, "Unknown weapon!"); break;
    }
  }
  Taken();
}

void qzRandomBonus::Apply(qzCar* car) { ApplyKind(RandomInt() % 10, car); }

void qzRandomBonus::ApplyKind(int32_t roll, qzCar* car) {
  std::unique_ptr<qzBonus> kind;
  // Six of the ten rolls give weapons: 2, 4, 5, 6, 7 and 9. Roll 3 is the rock, so roll 4 is
  // weapon type 1. The default also catches any value outside 0 to 8.
  switch (roll) {
    case 0: kind = std::make_unique<qzFuelBonus>(); break;
    case 1: kind = std::make_unique<qzRepairBonus>(); break;
    case 2: kind = std::make_unique<qzWeaponBonus>(0); break;
    case 3: kind = std::make_unique<qzRockBonus>(); break;
    case 4: kind = std::make_unique<qzWeaponBonus>(1); break;
    case 5: kind = std::make_unique<qzWeaponBonus>(2); break;
    case 6: kind = std::make_unique<qzWeaponBonus>(3); break;
    case 7: kind = std::make_unique<qzWeaponBonus>(4); break;
    case 8: kind = std::make_unique<qzExplosionBonus>(); break;
    default: kind = std::make_unique<qzWeaponBonus>(5); break;
  }
  // The temporary bonus stands where this one does.
  kind->position = position;
  kind->Apply(car);
  // The temporary bonus set only its own timer, which dies with it, so this one starts its own,
  // even when that kind turned the car down.
  Taken();
}
