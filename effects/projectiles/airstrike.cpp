/*
 * Runs an air strike as a pooled entity of the game scene. Create takes a waiting strike or makes
 * one, sets its timers and adds it to the scene; each update message then counts both timers down
 * and sets off an explosion when the interval runs out. Expiry and the game reset both end in
 * Release, which returns the strike to the pool.
 */
#include "effects/projectiles/airstrike.h"

#include <algorithm>

#include "effects/explosions/explosion.h"
#include "effects/view_ray.h"
#include "engine/core/entity_pool.h"
#include "engine/maths/random.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

// Frees what waits at exit: the game never ends its session.
std::vector<qzAirstrike*>& AirstrikePool() {
  static qzEntityPool<qzAirstrike> pool;
  return pool.waiting;
}

}  // namespace

qzAirstrike::qzAirstrike() {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzAirstrike, &qzAirstrike::Release>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzAirstrike, &qzAirstrike::OnUpdate>));
}

qzAirstrike::~qzAirstrike() {
  std::vector<qzAirstrike*>& pool = AirstrikePool();
  // A strike deleted while it waits must not leave its pointer in the pool.
  pool.erase(std::remove(pool.begin(), pool.end(), this), pool.end());
}

qzAirstrike* qzAirstrike::Create(qzPhysicsGeom* ownerGeom, int32_t target) {
  std::vector<qzAirstrike*>& pool = AirstrikePool();
  qzAirstrike* strike = nullptr;
  if (!pool.empty()) {
    strike = pool.back();
    pool.pop_back();
  } else {
    strike = new qzAirstrike;
  }
  // A pooled strike still holds its last use's values, so every field is set again.
  strike->ownerGeom = ownerGeom;
  strike->target = target;
  strike->targetOrientation = qzOrientation();
  strike->life = 15.0f;
  strike->interval = RandomRange(1.0f, 2.0f);
  if (qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr) scene->AddEntity(strike);
  else pool.push_back(strike);
  return strike;
}

void qzAirstrike::ReleasePool() {
  // Works on a copy, because each destructor erases its strike from the pool itself.
  const std::vector<qzAirstrike*> waiting = AirstrikePool();
  for (qzAirstrike* strike : waiting) delete strike;
}

const std::vector<qzAirstrike*>& qzAirstrike::Pool() { return AirstrikePool(); }

int32_t qzAirstrike::Release(void*) {
  // Only a strike that is in a scene is pooled, so a repeated Release does not add it twice.
  if (qzScene* scene = GetScene()) {
    scene->RemoveEntity(this);
    AirstrikePool().push_back(this);
  }
  return 1;
}

int32_t qzAirstrike::OnUpdate(void* data) {
  const float dt = static_cast<const qzUpdate*>(data)->time;
  life -= dt;
  if (life < 0.0f) {
    Release(nullptr);
    return 1;
  }
  interval -= dt;
  if (interval >= 0.0f) return 1;
  // Without an answer the last known place stays.
  qzOrientation answer = targetOrientation;
  if (SendOrientation(GetScene(), target, &answer, 0)) targetOrientation = answer;
  const qzVector3 home = targetOrientation.position;
  const float dx = RandomRange(-1.0f, 1.0f);
  const float dz = RandomRange(-1.0f, 1.0f);
  qzVector3 d(dx, 0.0f, dz);
  d.Normalize();
  // The distance is drawn evenly, not the area, so bombs crowd the middle: half fall within 125
  // units, a quarter of the circle.
  qzVector3 p = home + d * (RandomRange(0.0f, 1.0f) * 250.0f);
  if (qzViewRay* ray = qzShared.viewRay) {
    ray->Set(p, qzVector3(0.0f, -1.0f, 0.0f));
    ray->CastNearest(1000.0f, p);
  }
  // The distance includes height: a point 60 units aside and 80 below is exactly 100 away and is
  // not attached.
  const int32_t attached = (p - home).Length() < 100.0f ? target : 0;
  qzExplosion::Create(ownerGeom ? ownerGeom->GetOwner() : nullptr, p, qzVector3(0.0f, 1.0f, 0.0f), 4, attached);
  interval = RandomRange(0.0f, 1.0f);
  return 1;
}
