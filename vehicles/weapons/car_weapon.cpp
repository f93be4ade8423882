// The car weapon base (see car_weapon.h).
#include "vehicles/weapons/car_weapon.h"

#include <cstring>

#include "engine/log/log_hub.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "multiplayer/net/net_host_node.h"
#include "render/models/mesh.h"
#include "render/video/video.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/weapons/flamer.h"
#include "vehicles/weapons/launchers.h"
#include "vehicles/weapons/minigun.h"
#include "world/session/game_session.h"

qzCarWeapon::qzCarWeapon(const char16_t* hudImageName) : hudImageName(hudImageName) {}

qzCarWeapon::~qzCarWeapon() {
  // Deleted while mounted (the scene went first): the car must not call it.
  if (car) car->ForgetWeapon(this);
}

void qzCarWeapon::Trigger(bool, bool, bool, bool) {}

// A hosting machine sends to the clients first and then runs its own handler; without a host only
// the local handler runs. The weapons therefore put a shot's effects in their handlers and not
// beside the call.
void qzCarWeapon::SendFire(int32_t messageId, const void* payload, int32_t size) {
  if (qzNetHostNode* host = g_gameSession ? g_gameSession->hostScene : nullptr)
    host->SendReliable(GetId(), messageId, payload, size, 0);
  // The handler takes a writable payload, as a frame from the network is. Fire
  // records are at most 60 bytes: a press copies them on the stack, so firing
  // allocates nothing.
  if (size < 0) return;
  uint8_t local[64];
  // Declared outside the branch so that a payload over 64 bytes stays alive until HandleMessage
  // has returned. Handlers must not keep the pointer, as both buffers end with this call.
  std::vector<uint8_t> large;
  uint8_t* copy = local;
  if (size > static_cast<int32_t>(sizeof(local))) {
    large.resize(static_cast<size_t>(size));
    copy = large.data();
  }
  // An empty message may come with a null payload, which memcpy must not be given even for zero
  // bytes.
  if (size > 0) std::memcpy(copy, payload, static_cast<size_t>(size));
  HandleMessage(messageId, copy, size, 0);
}

void qzCarWeapon::Bind(qzCar* newCar) {
  car = newCar;
  // Binding again without LeaveScene in between keeps the picture already loaded; without a video
  // it stays null.
  if (!hudImage)
    if (qzVideo* video = qzModelVideo()) hudImage.reset(video->LoadTexture(hudImageName));
}

// Clears the car last, so code that runs during the removal can still read it. Work that needs the
// car must come before PutBack, which calls this.
void qzCarWeapon::LeaveScene() {
  if (qzScene* scene = GetScene()) scene->RemoveEntity(this);
  car = nullptr;
  hudImage.reset();
}

void qzCarWeapon::PlayAtCar(const char16_t* name, float nearDistance, float farDistance) const {
  if (car) car->PlayOneShot(name, nearDistance, farDistance);
}

qzDriver* qzCarWeapon::Driver() const { return car ? car->GetDriver() : nullptr; }

bool qzCarWeapon::CarShown() const { return car && car->Body() && car->visible && !car->lightPass; }

// The weapon must be bound, as the car is dereferenced. Row 3 holds the translation and the local
// matrix stands on the left, so the point is turned with the car and then moved: point (1, 0, 0)
// on an unturned car at (10, 0, 0) lands at (11, 0, 0).
qzMatrix qzCarWeapon::OnCar(const qzVector3& point, const qzVector3& direction) const {
  qzMatrix m;
  qzMatrix::FromForward(direction, m);
  m.m[3][0] = point.x;
  m.m[3][1] = point.y;
  m.m[3][2] = point.z;
  return m * CarMatrix(*car);
}

qzMatrix qzCarWeapon::CarMatrix(const qzCar& car) {
  qzQuaternion rotation;
  qzVector3 position;
  car.GetOrientation(rotation);
  car.GetPosition(position);
  qzMatrix placed;
  placed.FromQuaternionTranslation(rotation, position);
  return placed;
}

void qzCarWeapon::Refused(const char* message, const qzRefusal& why) {
  LogWarning(g_logHub, "%hs: refused a fire message%s", message, why.Tail());
}

void qzReleaseWeaponPools() {
  qzCarAirStrike::Pool().Clear();
  qzCarMissile::Pool().Clear();
  qzCarRocket::Pool().Clear();
  qzCarMine::Pool().Clear();
  qzCarMiniGun::Pool().Clear();
  qzCarFlamer::Pool().Clear();
}

bool qzDecidesGame() { return !g_gameSession || !g_gameSession->IsClient(); }
