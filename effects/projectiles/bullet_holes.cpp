#include "effects/decals/decal_renderer.h"
#include "effects/projectiles/bullet.h"
#include "world/environment/visibility.h"
#include "world/session/game_session.h"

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

void qzBulletHoles::Add(qzPhysicsGeom* geom, int32_t decalId) { holes[geom].push_back(decalId); }

int32_t qzBulletHoles::OnVisTest(void* data) {
  auto& test = *static_cast<qzVisTest*>(data);
  for (auto it = holes.begin(); it != holes.end();) {
    std::vector<int32_t>& ids = it->second;
    std::vector<int32_t> kept;
    kept.reserve(ids.size());
    // A hole the ring has overwritten since is gone for good.
    for (int32_t id : ids)
      if (qzDecalRenderer::QueueDecal(id)) kept.push_back(id);
    ids.swap(kept);
    it = ids.empty() ? holes.erase(it) : std::next(it);
  }
  test.answered = 1;
  test.visible = 0;
  return 1;
}
