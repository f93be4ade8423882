// The local players' views as the car sees them: the game object's list of
// player viewpoints. Far from every view a car skips its damage, impact test
// and car contacts; the view that rides a car follows it.
#include "vehicles/car/car.h"
#include "vehicles/drivers/player.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

namespace {

const std::vector<qzPlacementRecord>* Views() {
  if (!g_gameSession || !g_gameSession->currentGame) return nullptr;
  return &g_gameSession->currentGame->placements;
}

}  // namespace

bool qzCar::HasViews() {
  const std::vector<qzPlacementRecord>* views = Views();
  return views && !views->empty();
}

bool qzCar::NearAView(const qzVector3& point) {
  const std::vector<qzPlacementRecord>* views = Views();
  if (!views || views->empty()) return true;
  for (const qzPlacementRecord& view : *views) {
    const qzVector3 d = view.position - point;
    if (Dot(d, d) <= kViewRange * kViewRange) return true;
  }
  return false;
}

// The view's record holds the position, then the rotation (x, y, z, w).
void qzCar::ShowInViews() const {
  if (!g_gameSession || !g_gameSession->currentGame || GetId() == 0) return;
  for (qzPlacementRecord& view : g_gameSession->currentGame->placements) {
    if (view.entityId != GetId()) continue;
    view.position = body_->GetPosition();
    const qzQuaternion q = body_->GetQuaternion();
    view.more[0] = q.x;
    view.more[1] = q.y;
    view.more[2] = q.z;
    view.more[3] = q.w;
  }
}

bool qzCar::IsLocalPlayersCar() const {
  if (!g_gameSession || !g_gameSession->currentGame || GetId() == 0) return false;
  const qzPlayer* player = g_gameSession->currentGame->LocalPlayer();
  return player && player->carId == GetId();
}
