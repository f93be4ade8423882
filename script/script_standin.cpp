// Temporary stand-in for the mission scripts (see script_standin.h).
#include "script/script_standin.h"

#include "characters/character.h"
#include "characters/driver_figure.h"
#include "characters/player_body.h"
#include "engine/core/format.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"
#include "world/environment/sky_set.h"
#include "world/session/game_session.h"

std::vector<qzFinish*> qzFinishList;
std::vector<qzRushCreatePlayer*> qzRushCreatePlayerList;
std::vector<qzRushStart*> qzRushStartList;
std::vector<std::string> qzRushNodeLog;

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

void qzCreateCharacter::Run(const qzWideString& name, const qzVector3& position, const qzQuaternion& rotation) {
  qzGameSession* session = g_gameSession;
  if (!session) return;
  qzWideString folder;
  qzFormat(folder, "Player\\%s", name);
  auto* character = new qzCharacter(folder);
  character->health = character->maxHealth = 150.0f;
  character->weaponTypes[0] = character->weaponTypes[1] = 0;
  session->Scene()->AddEntity(character);
  character->Place(position, rotation, true);
}

void qzCreateCharacter::RunSample() {
  // Turned half round: it faces +z, back down the street to the start view.
  Run(kSampleName, qzVector3(-8.0f, -25.0f, -150.0f), qzQuaternion(0.0f, 1.0f, 0.0f, 0.0f));
}

qzCar* qzCreateCar::Run(const qzWideString& type, int32_t skin, const qzWideString& driverBody,
                        const qzVector3& position, const qzQuaternion& rotation) {
  qzGameSession* session = g_gameSession;
  if (!session) return nullptr;
  qzScene* scene = session->Scene();
  const qzCarType* carType = GetCarType(FindCarType(type, true));
  if (!carType) return nullptr;
  const int32_t carId = scene->NewId();
  const int32_t driverId = scene->NewId();
  qzCar* car = qzCar::Create(carType, skin);
  if (!car) return nullptr;
  car->Spawn(position, rotation, qzVector3(), carId);
  if (driverBody.empty()) return car;
  auto body = std::make_unique<qzPlayerBody>();
  qzWideString file;
  qzFormat(file, "%s.QZC", driverBody);
  body->Load(file);
  auto* figure = new qzAnimatedDriver(std::move(body), car);
  scene->AddEntityWithId(figure, driverId);
  car->figureId = figure->GetId();
  return car;
}

qzCar* qzCreateCar::RunSample() {
  // Turned half round, as the character: it faces back down the street.
  return Run(kSampleType, 1, kSampleDriver, qzVector3(10.0f, -25.0f, -110.0f), qzQuaternion(0.0f, 1.0f, 0.0f, 0.0f));
}
