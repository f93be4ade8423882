// What the developer commands and keys share: their switches, the local
// player's car, character and camera record, the sky set, the check of
// numeric arguments and the placement message to one entity.
#include "world/session/developer_tools.h"

#include <cmath>

#include "characters/character.h"
#include "engine/log/log_hub.h"
#include "engine/maths/matrix.h"
#include "script/trigger_messages.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/player.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

bool qzCameraEdit = false;
bool qzLightEdit = false;
int32_t qzSelectedLight = 0;
bool qzFlareEdit = false;

namespace {

// A car type holds four camera records, files 1.CAM to 4.CAM.

}  // namespace

qzPlayer* DeveloperLocalPlayer() {
  qzGame* game = g_gameSession ? g_gameSession->currentGame : nullptr;
  return game ? game->LocalPlayer() : nullptr;
}

qzEntityCamera* DeveloperCamera() { return g_gameSession ? g_gameSession->camera : nullptr; }

qzSkySet* DeveloperSkySet() { return g_gameSession ? g_gameSession->World().SkySet() : nullptr; }

qzCar* DeveloperLocalCar() {
  qzPlayer* player = DeveloperLocalPlayer();
  return player && player->inCar ? player->GetCar() : nullptr;
}

qzCharacter* DeveloperLocalCharacter() {
  qzPlayer* player = DeveloperLocalPlayer();
  return player && !player->inCar ? player->GetCharacter() : nullptr;
}

qzCamMode* CurrentCamModeRecord(const char* command) {
  qzPlayer* player = DeveloperLocalPlayer();
  if (!player) {
    ConsolePrintf(g_logHub, "%hs: there is no local player", command);
    return nullptr;
  }
  if (!player->inCar) {
    qzCharacter* character = player->GetCharacter();
    if (!character) ConsolePrintf(g_logHub, "%hs: the local player has no character", command);
    return character ? &character->camRecord : nullptr;
  }
  qzCar* car = player->GetCar();
  if (!car || !car->Type()) {
    ConsolePrintf(g_logHub, "%hs: the local player has no car", command);
    return nullptr;
  }
  qzEntityCamera* camera = DeveloperCamera();
  if (!camera) {
    ConsolePrintf(g_logHub, "%hs: there is no game camera", command);
    return nullptr;
  }
  if (camera->mode < 0 || camera->mode >= qzCarType::kCameraRecords) {
    ConsolePrintf(g_logHub, "%hs: camera mode %d has no record in the car type (modes 0 to %d)", command, camera->mode,
                  qzCarType::kCameraRecords - 1);
    return nullptr;
  }
  // The records are the car type's editable data; the car only reads them.
  return &const_cast<qzCarType*>(car->Type())->camModes[camera->mode];
}

bool ReadFiniteArgument(const char* command, const qzWideString& arguments, float& out) {
  const float value = qzWideToFloat(arguments);
  if (!std::isfinite(value)) {
    ConsolePrintf(g_logHub, "%hs: %s is not a finite number", command, arguments);
    return false;
  }
  out = value;
  return true;
}

qzQuaternion LevelCameraRotation(const qzQuaternion& rotation) {
  // A camera's rotation turns the world into its view; its inverse is the
  // camera's own frame, whose z axis points back from where it looks. That
  // axis alone, with the world's up, rebuilds the frame without roll.
  qzQuaternion frame;
  rotation.Conjugate(frame);
  qzMatrix m;
  frame.ToMatrix(m);
  const qzVector3 back(m.m[2][0], m.m[2][1], m.m[2][2]);
  qzMatrix level;
  qzMatrix::FromForward(back, level);
  qzQuaternion levelFrame;
  levelFrame.FromMatrix(level);
  qzQuaternion out;
  levelFrame.Conjugate(out);
  return out;
}

int32_t SendOrientationToEntity(qzScene* scene, int32_t id, qzTriggerSendOrientation* payload) {
  if (!scene || id == 0) return 0;
  qzEntity* entity = scene->FindEntity(id);
  if (!entity) return 0;
  return entity->HandleMessage(qzTriggerSendOrientationMessage.id, payload,
                               static_cast<int32_t>(sizeof(qzTriggerSendOrientation)), 0);
}
