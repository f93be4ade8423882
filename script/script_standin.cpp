// Temporary stand-in for the mission scripts (see script_standin.h).
#include "script/script_standin.h"

#include <memory>

#include "vehicles/car/car.h"
#include "vehicles/vehicles_standin.h"
#include "world/environment/sky_set.h"
#include "world/session/game_session.h"

std::vector<qzScriptItemCall> qzScriptItemCalls;
std::vector<qzFinish*> qzFinishList;
std::vector<qzRushCreatePlayer*> qzRushCreatePlayerList;
std::vector<qzRushStart*> qzRushStartList;
std::vector<std::string> qzRushNodeLog;

namespace {

std::vector<std::unique_ptr<qzCarWeapon>>& Items() {
  static std::vector<std::unique_ptr<qzCarWeapon>> items;
  return items;
}

std::vector<std::unique_ptr<qzCarRock>>& Rocks() {
  static std::vector<std::unique_ptr<qzCarRock>> rocks;
  return rocks;
}

template <class Item>
Item* MakeItem(const char* name, qzCar* car, int32_t flag, int32_t entityId) {
  auto item = std::make_unique<Item>();
  Item* made = item.get();
  made->entityId = entityId;
  Items().push_back(std::move(item));
  qzScriptItemCalls.push_back({name, car, flag, entityId, made, nullptr});
  if (car) car->SetWeapon(made);
  return made;
}

}  // namespace

qzCarWeapon* CreateAirStrikeItem(qzCar* c, int32_t f, int32_t id) {
  return MakeItem<qzCarWeapon>("AirStrike", c, f, id);
}
qzCarWeapon* CreateMissileItem(qzCar* c, int32_t f, int32_t id) { return MakeItem<qzCarWeapon>("Missile", c, f, id); }
qzCarWeapon* CreateRocketItem(qzCar* c, int32_t f, int32_t id) { return MakeItem<qzCarWeapon>("Rocket", c, f, id); }
qzCarWeapon* CreateMineItem(qzCar* c, int32_t f, int32_t id) { return MakeItem<qzCarWeapon>("Mine", c, f, id); }
qzCarWeapon* CreateFlamerItem(qzCar* c, int32_t f, int32_t id) { return MakeItem<qzCarWeapon>("Flamer", c, f, id); }
qzCarWeapon* CreateMiniGunItem(qzCar* c, int32_t f, int32_t id) { return MakeItem<qzCarWeapon>("MiniGun", c, f, id); }
qzCarRock* CreateRockItem(qzCar* c, int32_t f, int32_t id) {
  auto rock = std::make_unique<qzCarRock>();
  qzCarRock* made = rock.get();
  made->scriptFlag = static_cast<uint8_t>(f);
  Rocks().push_back(std::move(rock));
  qzScriptItemCalls.push_back({"Rock", c, f, id, nullptr, made});
  if (c) c->SetSpecial(made);
  return made;
}

void ReleaseScriptItems() {
  Items().clear();
  Rocks().clear();
  qzScriptItemCalls.clear();
}

void qzFinish::ResetRace() { qzRushNodeLog.push_back("ResetRace"); }
void qzRushCreatePlayer::TriggerSelf() { qzRushNodeLog.push_back("TriggerSelf"); }
void qzRushStart::StartNow() { qzRushNodeLog.push_back("StartNow"); }

void qzLoadSky::Run(const qzWideString& folder) {
  qzGameSession* session = g_gameSession;
  if (!session) return;
  // The old set goes before the new one loads its sky model.
  session->World().SetSkySet(nullptr);
  session->World().SetSkySet(new qzSkySet(folder));
  session->environmentMapRequest = true;
}
