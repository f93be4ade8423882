#include <algorithm>

#include "effects/decals/decal_renderer.h"
#include "effects/projectiles/bullet.h"
#include "world/environment/visibility.h"
#include "world/session/game_session.h"
#include "world/session/world_scene.h"

namespace {

qzBulletHoles* g_holes = nullptr;

}  // namespace

qzBulletHoles::qzBulletHoles() {
  QZ_REGISTER_HANDLER(s_messages, qzVisTestMessage.id, (qzForward<qzBulletHoles, &qzBulletHoles::OnVisTest>));
  g_holes = this;
}

qzBulletHoles::~qzBulletHoles() {
  if (g_holes == this) g_holes = nullptr;
}

qzBulletHoles* qzBulletHoles::Existing() { return g_holes; }

qzBulletHoles* qzBulletHoles::Get() {
  if (g_holes) return g_holes;
  qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr;
  if (!scene) return nullptr;
  auto* keeper = new qzBulletHoles;
  scene->AddEntity(keeper);
  return keeper;
}

namespace {

// Drops the IDs the decal ring no longer holds, in place.
void DropGone(std::vector<int32_t>& ids) {
  ids.erase(std::remove_if(ids.begin(), ids.end(), [](int32_t id) { return !qzDecalRenderer::GetDecal(id); }),
            ids.end());
}

}  // namespace

void qzBulletHoles::Add(qzPhysicsGeom* geom, int32_t decalId) {
  std::vector<int32_t>& ids = holes[geom];
  // From a geom's first hole its list has room for every decal the ring can
  // hold, so it never moves: the hole's decal is issued before it is listed,
  // so a full list names at least one decal the ring has overwritten, and
  // without frames drawn nothing else drops the gone ones.
  if (ids.capacity() < static_cast<size_t>(qzDecalCapacity)) ids.reserve(qzDecalCapacity);
  if (ids.size() == ids.capacity()) DropGone(ids);
  ids.push_back(decalId);
}

int32_t qzBulletHoles::OnVisTest(void* data) {
  auto& test = *static_cast<qzVisTest*>(data);
  test.answered = 1;
  test.visible = 0;
  // Only the scene camera's look queues the holes: another camera's (a
  // headlight gathering what its beam lights) would queue each a second
  // time, and it would be drawn twice in the frame.
  const qzCamera* sceneCamera = g_gameSession ? g_gameSession->World().camera : nullptr;
  if (sceneCamera && test.camera != sceneCamera) return 1;
  // A hole the ring has overwritten since is gone for good. The lists keep
  // their room and their geoms (world geometry, hit again and again), so a
  // frame and the holes after a game reset allocate nothing.
  for (auto& entry : holes) {
    std::vector<int32_t>& ids = entry.second;
    ids.erase(std::remove_if(ids.begin(), ids.end(), [](int32_t id) { return !qzDecalRenderer::QueueDecal(id); }),
              ids.end());
  }
  return 1;
}
