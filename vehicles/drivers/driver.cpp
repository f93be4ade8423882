/*
 * Ties a driver to its player, and through the player to a car, a character and a camera.
 * SetPlayer and Attach store the pointers and leave the cross-references to BindBodies, which
 * writes them as IDs or, for the car, as the player itself. AddToScene binds again after joining.
 * The two free functions serve drivers that put a stuck car back on its road.
 */
#include "vehicles/drivers/driver.h"

#include "characters/character.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/player.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

int32_t OnGameReset(qzDriver& driver, void*, int32_t, int32_t) {
  driver.Release();
  return 1;
}

// The camera mode that survives a new driver: its frozen free view.
constexpr int32_t kFrozenCameraMode = 16;

}  // namespace

qzDriver::qzDriver() { QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, OnGameReset); }

void qzDriver::Release() { Destroy(); }

void qzDriver::Place(const qzVector3& position, const qzQuaternion& orientation) {
  if (qzCar* car = GetCar()) car->SetPlacement(position, orientation, qzVector3());
}

qzCar* qzDriver::GetCar() const { return player ? player->GetCar() : nullptr; }

qzCharacter* qzDriver::GetCharacter() const { return player ? player->GetCharacter() : nullptr; }

void qzDriver::SetCar(qzCar* car) {
  if (!player) return;
  // The old car has to be fetched before the player is given the new one, or its controls could no
  // longer be reached.
  if (qzCar* old = player->GetCar()) old->ClearControls();
  player->SetCar(car ? car->GetId() : 0);
}

void qzDriver::SetCharacter(qzCharacter* character) {
  if (!player) return;
  player->SetCharacter(character ? character->GetId() : 0);
}

void qzDriver::BindBodies(bool withCamera) {
  // Needs a player: both callers test for one first.
  qzCar* car = player->GetCar();
  player->inCar = car ? 1 : 0;
  player->driverId = GetId();
  if (car) car->SetPlayer(player);
  if (qzCharacter* character = player->GetCharacter()) {
    character->playerId = player->GetId();
    if (withCamera) {
      character->driverId = GetId();
      character->cameraId = camera ? camera->GetId() : 0;
    }
  }
}

void qzDriver::SetPlayer(qzPlayer* player_) {
  player = player_;
  if (player) BindBodies(false);
}

void qzDriver::Attach(qzPlayer* player_, qzEntityCamera* camera_) {
  player = player_;
  camera = camera_;
  if (!player) return;
  if (camera) {
    camera->targetId = player->GetId();
    if (camera->mode != kFrozenCameraMode) camera->mode = 0;
  }
  BindBodies(true);
}

void qzDriver::AddToScene(int32_t id) {
  qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr;
  if (!scene) return;
  if (id != 0) scene->AddEntityWithId(this, id);
  else scene->AddEntity(this);
  // Joining settles the driver's ID, so the binding must come afterwards for the player to hold
  // the right one.
  SetPlayer(player);
}

// NearAView answers true when there are no views, so HasViews has to be asked as well.
bool SeenFromAView(const qzVector3& point) { return qzCar::HasViews() && qzCar::NearAView(point); }

void PutBackOnRoad(qzCar& car, const qzVector3& from, const qzVector3& to, float speed) {
  // The respawn message carries no data; the place and direction are left on the car before it is
  // sent.
  car.respawnPoint = from;
  car.respawnDirection = to - from;
  car.HandleMessage(qzRespawnMessageMessage.id, nullptr, 0, 0);
  // The car faces its negative z axis: the rotation's z axis runs from `to`
  // back to `from`.
  qzVector3 back = from - to;
  back.Normalize();
  qzMatrix m;
  qzMatrix::FromForward(back, m);
  qzQuaternion facing;
  facing.FromMatrix(m);
  // The velocity is in the car's own frame, where forward is -z: a speed of 20 is (0, 0, -20)
  // whichever way the road runs.
  car.SetPlacement(from, facing, qzVector3(0.0f, 0.0f, -speed));
}
