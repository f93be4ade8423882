/*
 * Makes blasts and runs each until it has grown to its limit. Create takes one from the pool or
 * constructs it, places its sensor, asks the particle makers for a flash and smoke, adds it to the
 * scene and the live list, then throws debris and plays a sound. Update grows the sensor step by
 * step, and Recycle finally takes the blast out of the scene and back to the pool. The lists, the
 * types and the shock-wave model are shared by all blasts.
 */
#include "effects/explosions/explosion.h"

#include <algorithm>
#include <cmath>

#include "effects/debris/rock_debris.h"
#include "effects/explosions/explosion_maker.h"
#include "effects/explosions/explosion_shared.h"
#include "effects/messages/entity_messages.h"
#include "effects/particles/particle_makers.h"
#include "engine/log/log_hub.h"
#include "engine/maths/matrix.h"
#include "engine/maths/random.h"
#include "engine/physics/physics_messages.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "render/models/mesh.h"
#include "script/messages/orientation_message.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

float qzEffectCountdown = 0.0f;

namespace {

template <class T>
void Erase(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

qzExplosionShared::~qzExplosionShared() {
  // Works from a copy because the destructor erases each blast from the shared lists, which would
  // upset a loop over the pool itself. Live blasts that are in a scene are left out.
  std::vector<qzExplosion*> waiting = pool;
  for (qzExplosion* explosion : live)
    if (!explosion->GetScene()) waiting.push_back(explosion);
  for (qzExplosion* explosion : waiting) delete explosion;
}

qzExplosionShared& ExplosionShared() {
  static qzExplosionShared shared;
  return shared;
}

qzExplosion::qzExplosion() : sensor(1.0f) {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzExplosion, &qzExplosion::Recycle>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, (qzForward<qzExplosion, &qzExplosion::OnSceneAdd>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id, (qzForward<qzExplosion, &qzExplosion::OnSceneDel>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzExplosion, &qzExplosion::Update>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzExplosion, &qzExplosion::Render>));
  QZ_REGISTER_HANDLER(s_messages, qzCollisionCullMessage.id, (qzForward<qzExplosion, &qzExplosion::OnCollisionCull>));
  QZ_REGISTER_HANDLER(s_messages, qzCollisionMessage.id, (qzForward<qzExplosion, &qzExplosion::OnCollision>));
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, (qzForward<qzExplosion, &qzExplosion::OnContact>));
  QZ_REGISTER_HANDLER(s_messages, qzPhysicsForceMessage.id, (qzForward<qzExplosion, &qzExplosion::OnPhysicsForce>));
  sensor.SetCategoryBits(64);
  sensor.SetCollideBits(4);
  sensor.flags |= qzGeomProbe;
  sensor.owner = this;
  qzExplosionShared& shared = ExplosionShared();
  shared.all.push_back(this);
  // The first blast constructed loads the model for all of them; after ReleaseShared has dropped
  // it, the next one constructed loads it again.
  if (!shared.shockwave) {
    shared.shockwave = std::make_unique<qzMesh>(u"Models\\Shockwave.QZM", u"");
    if (g_gameSession) shared.shockwave->SetParent(&g_gameSession->World());
    shared.faderId = shared.shockwave->AddVariable(u"AlphaFader", qzShaderScalar, false);
  }
}

qzExplosion::~qzExplosion() {
  qzExplosionShared& shared = ExplosionShared();
  Erase(shared.pool, this);
  Erase(shared.live, this);
  Erase(shared.all, this);
}

const std::vector<qzExplosion*>& qzExplosion::Live() { return ExplosionShared().live; }
const std::vector<qzExplosion*>& qzExplosion::Pool() { return ExplosionShared().pool; }

void qzExplosion::ReleaseShared() {
  qzExplosionShared& shared = ExplosionShared();
  // The pooled ones, and live ones made without a game scene to own them.
  std::vector<qzExplosion*> waiting = shared.pool;
  for (qzExplosion* explosion : shared.live)
    if (!explosion->GetScene()) waiting.push_back(explosion);
  for (qzExplosion* explosion : waiting) delete explosion;
  shared.types.clear();
  shared.shockwave.reset();
  shared.faderId = -1;
}

qzExplosion* qzExplosion::Create(qzEntity* attacker, const qzVector3& at, const qzVector3& normal, int32_t key,
                                 int32_t attachedId) {
  qzExplosionShared& shared = ExplosionShared();
  if (!Finite(at) || !Finite(normal)) {
    if (!shared.warnedBadInput)
      LogWarning(g_logHub, "qzExplosion: a blast at a position or facing that is not a number is not made");
    shared.warnedBadInput = true;
    return nullptr;
  }
  qzExplosionType* type = FindType(key);
  qzExplosion* e = nullptr;
  if (!shared.pool.empty()) {
    e = shared.pool.back();
    shared.pool.pop_back();
  } else {
    e = new qzExplosion;
  }
  e->drift = qzVector3(RandomRange(-10.0f, 10.0f), 0.0f, RandomRange(-10.0f, 10.0f));

  qzScene* scene = qzSessionScene();
  // A pooled blast still has the values of its last use, so the link is cleared before a new one
  // is tried. It is set only if the entity exists and answers the query.
  e->attached = 0;
  e->leash = 0.0f;
  if (attachedId != 0 && scene && scene->FindEntity(attachedId)) {
    qzTargetMessage answer;
    if (SendTargetMessage(scene, attachedId, &answer, 0)) {
      e->attached = attachedId;
      // The distance from the entity at the moment of the blast becomes the farthest Update lets
      // the blast trail behind it.
      e->leash = (at - answer.position).Length();
      e->drift = e->drift + answer.velocity;
    }
  }
  e->position = at;
  e->owner = attacker ? attacker->GetId() : 0;

  // The sensor sits at the drifted point, 20 units lower; Update uses the same offset when it
  // moves the sensor.
  e->sensor.SetPosition(at + e->drift - qzVector3(0.0f, 20.0f, 0.0f));
  qzVector3 hint =
      std::fabs(normal.z) < std::fabs(normal.x) ? qzVector3(1.0f, 0.0f, 0.0f) : qzVector3(0.0f, 0.0f, 1.0f);
  // That hint is the horizontal axis the facing leans to: on a wall facing
  // straight along x or z it is the facing itself, which leaves no rotation
  // (and no shock wave drawn). The other axis serves then.
  qzVector3 facing = normal;
  // Normalised so that the 0.9 test below measures direction alone, whatever the normal's length.
  // A facing of (1, 0, 0) gives hint x and a dot product of 1, so z is used; (0.6, 0.8, 0) gives
  // 0.6 and keeps x.
  facing.Normalize();
  if (std::fabs(Dot(facing, hint)) > 0.9f)
    hint = hint.x != 0.0f ? qzVector3(0.0f, 0.0f, 1.0f) : qzVector3(1.0f, 0.0f, 0.0f);
  qzMatrix rotation;
  qzMatrix::FromUpForward(hint, normal, rotation);
  e->sensor.SetRotation(rotation);
  e->sensor.SetRadius(5.0f);
  e->maxRadius = 200.0f;
  e->growthRate = 40000.0f;
  e->damageScale = 1.0f;

  if (qzExplosionMaker* maker = qzShared.explosionMaker) {
    if (type && !type->animations.empty()) {
      const int32_t pick = RandomInt() % static_cast<int32_t>(type->animations.size());
      if (auto* flash = static_cast<qzFlashParticle*>(maker->Allocate(2))) {
        // A clone gives this flash its own running time while it shares the type's frames.
        flash->Show(static_cast<qzExplosionAnimation*>(type->animations[static_cast<size_t>(pick)]->Clone()));
        qzExplosionMaker::SetFlashSize(flash, type->flashSize);
        flash->position = at + normal * 15.0f;
      }
    }
  }
  if (SmokeMaker* smoke = qzShared.smokeMaker) {
    for (int i = 0; i < 32; ++i) {
      qzParticle* p = smoke->Allocate(1);
      if (!p) continue;
      // Separate variables fix the order in which the random numbers are drawn; C++ leaves the
      // evaluation order of function arguments open.
      const float x = RandomRange(-25.0f, 25.0f), y = RandomRange(-25.0f, 25.0f), z = RandomRange(-25.0f, 25.0f);
      p->position = at + qzVector3(x, y, z) + normal * 25.0f;
      p->blend = qzParticleBlendModulate;
      const float vx = RandomRange(-0.5f, 0.5f) * 20.0f, vy = RandomRange(0.0f, 1.0f) * 20.0f;
      const float vz = RandomRange(-0.5f, 0.5f) * 20.0f;
      p->velocity = qzVector3(vx, vy, vz);
      // Offsets and sizes are scaled alike, so the pieces of a puff keep their arrangement at
      // three times the size.
      for (qzParticleSubQuad& q : p->quads) {
        q.x *= 3.0f;
        q.y *= 3.0f;
        q.width *= 3.0f;
        q.height *= 3.0f;
      }
      p->UpdateRadius();
      p->colour.a = 0.75f;
    }
  }
  if (scene) scene->AddEntity(e);
  shared.live.push_back(e);
  // Debris lives in the game scene; without one there is nowhere to throw it.
  if (scene) qzRockDebris::Create(at, 7.0f, 12, 23, 100.0f, false, u"");
  if (type && !type->soundNames.empty()) {
    const int32_t pick = RandomInt() % static_cast<int32_t>(type->soundNames.size());
    if (qzSoundSystem* sound = g_engine ? g_engine->Sound() : nullptr)
      sound->PlaySoundAt(type->soundNames[static_cast<size_t>(pick)], at, 2500.0f, 10000.0f,
                         GameSoundGroup.GetVolume());
  }
  return e;
}

int32_t qzExplosion::Recycle(void*) {
  qzExplosionShared& shared = ExplosionShared();
  if (qzScene* scene = GetScene()) scene->RemoveEntity(this);
  Erase(shared.live, this);
  // Recycle may run again on a blast already pooled, for instance on a game reset; a second entry
  // would let Create hand the same blast out twice.
  if (std::find(shared.pool.begin(), shared.pool.end(), this) == shared.pool.end()) shared.pool.push_back(this);
  return 1;
}

int32_t qzExplosion::OnSceneAdd(void*) {
  // Limits how many blasts have a sensor in the physics world. Create puts the blast on the live
  // list only after adding it to the scene, so it does not count itself when this runs during that
  // call. One left without a place still grows and expires, since Update works on the sensor's
  // radius either way.
  hasSensor = ExplosionShared().live.size() < static_cast<size_t>(kMaxSensors) && g_gameSession;
  if (hasSensor) sensor.AddToWorld(&g_gameSession->World().Physics());
  return 1;
}

int32_t qzExplosion::OnSceneDel(void*) {
  if (hasSensor && sensor.GetWorld()) sensor.RemoveFromWorld(sensor.GetWorld());
  hasSensor = false;
  return 1;
}

int32_t qzExplosion::Update(void* data) {
  float dt = static_cast<const qzUpdate*>(data)->time;
  // A step that is not a positive number grows nothing.
  if (!(dt > 0.0f) || !std::isfinite(dt)) dt = 0.0f;
  const float r = sensor.GetRadius();
  // Three times the radius is the blast's reach, and its square grows evenly, so growth is fast at
  // first and then slows. From radius 5, a step of 0.1 seconds gives 225 + 4000 = 4225, a reach of
  // 65 and a radius of about 21.7. The limit of 200 squared, 40000, is passed after about 0.99
  // seconds.
  const float s2 = 9.0f * r * r + growthRate * dt;
  if (s2 > maxRadius * maxRadius) {
    Recycle(nullptr);
    return 1;
  }
  sensor.SetRadius(std::sqrt(s2) * 0.33333334f);
  if (attached != 0) {
    qzOrientation where;
    // If the entity does not answer, the blast stays where it is and goes on growing.
    if (SendOrientation(GetScene(), attached, &where, 0)) {
      const qzVector3 e = where.position;
      const qzVector3 a = position + drift;
      // Once the drifted point is farther from the entity than the leash, the position and the
      // sensor's point are each pulled along their own line to leash distance. With the entity at
      // 30 on an axis, the position at 0 and a leash of 10, the position becomes 20.
      if ((e - a).Length() > leash) {
        position = e - Normalised(e - position) * leash;
        sensor.SetPosition(e - Normalised(e - a) * leash - qzVector3(0.0f, 20.0f, 0.0f));
      }
    }
  }
  return 1;
}

qzEntity* qzExplosion::Attacker() const {
  qzScene* scene = qzSessionScene();
  // The attacker is kept as an ID and looked up at each call, so one that has left the scene gives
  // null rather than a stale pointer.
  return scene && owner != 0 ? scene->FindEntity(owner) : nullptr;
}
