// The two homing classes: their models, pools and launch operations.
#include "effects/projectiles/missile.h"

#include <algorithm>
#include <memory>

#include "engine/core/entity_pool.h"
#include "engine/log/log_hub.h"
#include "render/models/mesh.h"
#include "world/session/game_session.h"

namespace {

// What one homing class shares among its objects. The fader ID belongs to the model and is -1
// while there is none; warnedBadInput outlives an unload, so the log gets one warning per class
// and program run.
struct HomingResources {
  bool loaded = false;
  std::unique_ptr<qzMesh> model;
  int32_t faderId = -1;
  bool warnedBadInput = false;
};

// Missiles and rockets each have their own record, so unloading one class or warning about it
// leaves the other untouched.
HomingResources& MissileShared() {
  static HomingResources shared;
  return shared;
}
HomingResources& RocketShared() {
  static HomingResources shared;
  return shared;
}
// The game never ends its session: what waits in these at exit is freed
// with them, or it would be held by nothing once the lists go.
std::vector<qzMissile*>& MissilePool() {
  static qzEntityPool<qzMissile> pool;
  return pool.waiting;
}
std::vector<qzRocket*>& RocketPool() {
  static qzEntityPool<qzRocket> pool;
  return pool.waiting;
}

// Does its work once until Unload(). The parent parameters are linked only during the load, so the
// session should exist by then. The fader variable is added to this very model, and its ID must
// not be kept past it.
void Load(HomingResources& shared, const char16_t* file) {
  if (shared.loaded) return;
  shared.loaded = true;
  shared.model = std::make_unique<qzMesh>(file, u"");
  if (g_gameSession) shared.model->SetParent(&g_gameSession->ObjectParams());
  shared.faderId = shared.model->AddVariable(u"AlphaFader", qzShaderScalar, false);
}

// Clearing loaded lets the next Create() load again; the ID goes with the model it was issued for.
void Unload(HomingResources& shared) {
  shared.model.reset();
  shared.faderId = -1;
  shared.loaded = false;
}

// Hands out the object pooled last, or a new one when none waits. Nothing is reset here: Launch()
// has to overwrite what the last flight left.
template <class T>
T* Take(std::vector<T*>& pool) {
  if (pool.empty()) return new T;
  T* object = pool.back();
  pool.pop_back();
  return object;
}

// Searches first, since a launch without a scene and a later game reset can both pool the same
// object.
template <class T>
void PutBack(std::vector<T*>& pool, T* object) {
  if (std::find(pool.begin(), pool.end(), object) == pool.end()) pool.push_back(object);
}

// Called by the destructors so that no deleted object can be taken again. An object in flight is
// not listed, and then nothing changes.
template <class T>
void Forget(std::vector<T*>& pool, T* object) {
  pool.erase(std::remove(pool.begin(), pool.end(), object), pool.end());
}

// Returns true in every case so it can follow && in the launch tests: it runs only when
// ValidLaunch() has failed, and the caller then returns null.
bool Refuse(HomingResources& shared, const char* what) {
  if (!shared.warnedBadInput) LogWarning(g_logHub, "%hs: a launch that is not a number is not made", what);
  shared.warnedBadInput = true;
  return true;
}

}  // namespace

qzMissile::qzMissile() : qzHomingProjectile(u"Missile_Loop.WAV") {}
qzMissile::~qzMissile() { Forget(MissilePool(), this); }
void qzMissile::LoadResources() { Load(MissileShared(), u"Models\\HMissile.QZM"); }
void qzMissile::ReleaseResources() {
  // Copied, as each delete calls Forget() on the pool itself. Objects still flying are not
  // deleted.
  const std::vector<qzMissile*> waiting = MissilePool();
  for (qzMissile* missile : waiting) delete missile;
  Unload(MissileShared());
}
const std::vector<qzMissile*>& qzMissile::PoolList() { return MissilePool(); }
void qzMissile::Pool() { PutBack(MissilePool(), this); }
qzMesh* qzMissile::Model() const { return MissileShared().model.get(); }
qzMesh* qzMissile::SharedModel() { return MissileShared().model.get(); }
int32_t qzMissile::SharedFaderId() { return MissileShared().faderId; }
int32_t qzMissile::FaderId() const { return MissileShared().faderId; }

// Launches along an aim line; the 0 passed as target selects that branch of OnUpdate(). Numbers
// are checked before the pool is touched, so a refused launch costs no object. Without a scene the
// result is already back in the pool. A caller should not hold the pointer beyond the flight,
// since a later launch reuses the object.
qzMissile* qzMissile::Create(qzPhysicsGeom* ownerGeom, const qzVector3& aimOrigin, const qzVector3& aimDirection,
                             const qzVector3& start, const qzVector3& direction, float speed) {
  if (!ValidLaunch(aimOrigin, aimDirection, start, direction, speed) && Refuse(MissileShared(), "qzMissile"))
    return nullptr;
  LoadResources();
  qzMissile* missile = Take(MissilePool());
  missile->Launch(ownerGeom, aimOrigin, aimDirection, start, direction, speed, 0);
  return missile;
}

// The target must not be 0: that means no target, and the zero aim line passed to Launch() would
// give nothing to follow.
qzMissile* qzMissile::CreateTargeted(qzPhysicsGeom* ownerGeom, const qzVector3& start, const qzVector3& direction,
                                     float speed, int32_t target) {
  // There is no aim line to check, so start and direction fill its two places.
  if (!ValidLaunch(start, direction, start, direction, speed) && Refuse(MissileShared(), "qzMissile")) return nullptr;
  LoadResources();
  qzMissile* missile = Take(MissilePool());
  missile->Launch(ownerGeom, qzVector3(), qzVector3(), start, direction, speed, target);
  return missile;
}

qzRocket::qzRocket() : qzHomingProjectile(u"Rocket_Loop.WAV") {}
qzRocket::~qzRocket() { Forget(RocketPool(), this); }
void qzRocket::LoadResources() { Load(RocketShared(), u"Models\\Rocket.QZM"); }
void qzRocket::ReleaseResources() {
  // Same reason for the copy as with missiles: ~qzRocket() edits the list.
  const std::vector<qzRocket*> waiting = RocketPool();
  for (qzRocket* rocket : waiting) delete rocket;
  Unload(RocketShared());
}
const std::vector<qzRocket*>& qzRocket::PoolList() { return RocketPool(); }
void qzRocket::Pool() { PutBack(RocketPool(), this); }
qzMesh* qzRocket::Model() const { return RocketShared().model.get(); }
qzMesh* qzRocket::SharedModel() { return RocketShared().model.get(); }
int32_t qzRocket::SharedFaderId() { return RocketShared().faderId; }
int32_t qzRocket::FaderId() const { return RocketShared().faderId; }

// Mirrors the missile's launch with the rocket's own pool and model. The difference in flight
// comes from the overrides: a rocket may refuse to turn, and its direct hit is 50 against 10500.
qzRocket* qzRocket::Create(qzPhysicsGeom* ownerGeom, const qzVector3& aimOrigin, const qzVector3& aimDirection,
                           const qzVector3& start, const qzVector3& direction, float speed) {
  if (!ValidLaunch(aimOrigin, aimDirection, start, direction, speed) && Refuse(RocketShared(), "qzRocket"))
    return nullptr;
  LoadResources();
  qzRocket* rocket = Take(RocketPool());
  rocket->Launch(ownerGeom, aimOrigin, aimDirection, start, direction, speed, 0);
  return rocket;
}

// Here too a target of 0 would leave only a zero aim line. A target outside the rocket's cone is
// not chased until it comes within 60 degrees of the heading.
qzRocket* qzRocket::CreateTargeted(qzPhysicsGeom* ownerGeom, const qzVector3& start, const qzVector3& direction,
                                   float speed, int32_t target) {
  if (!ValidLaunch(start, direction, start, direction, speed) && Refuse(RocketShared(), "qzRocket")) return nullptr;
  LoadResources();
  qzRocket* rocket = Take(RocketPool());
  rocket->Launch(ownerGeom, qzVector3(), qzVector3(), start, direction, speed, target);
  return rocket;
}
