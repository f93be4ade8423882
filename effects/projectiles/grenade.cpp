/*
 * Carries a grenade from throw to blast and back to its pool. Create() reuses a waiting object or
 * makes a new one, loads the shared model on first need and leaves the launch to Throw(). An
 * update then collides the sphere, trails smoke, adds a gravity force and counts separate bounces.
 * The fuse, a second bounce or a touch of certain owned geoms sets it off. OnContact() reports to
 * OnUpdate() through bounced, so that flag must be cleared before Collide() runs.
 */
#include "effects/projectiles/grenade.h"

#include <algorithm>
#include <cmath>

#include "effects/particles/particle_makers.h"
#include "engine/log/log_hub.h"
#include "engine/maths/random.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "render/models/mesh.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

struct GrenadeResources {
  bool loaded = false;
  std::unique_ptr<qzMesh> model;
  std::vector<qzGrenade*> pool;
  bool warnedBadInput = false;
};

GrenadeResources& GrenadeShared() {
  static GrenadeResources shared;
  return shared;
}

}  // namespace

// The collide mask 0x9201 is 0x8000 + 0x1000 + 0x200 + 0x1: the three categories OnContact()
// explodes on, plus 0x1, which alone only gives a bounce.
qzGrenade::qzGrenade() : qzThrownProjectile(5.0f, 32, 0x9201, u"Audio\\GrenadeHit*.WAV", u"GrenadeHit.WAV") {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzGrenade, &qzGrenade::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzGrenade, &qzGrenade::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzCollisionCullMessage.id, (qzForward<qzGrenade, &qzGrenade::OnCollisionCull>));
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, (qzForward<qzGrenade, &qzGrenade::OnContact>));
}

qzGrenade::~qzGrenade() {
  std::vector<qzGrenade*>& pool = GrenadeShared().pool;
  pool.erase(std::remove(pool.begin(), pool.end(), this), pool.end());
}

void qzGrenade::LoadResources() {
  GrenadeResources& shared = GrenadeShared();
  if (shared.loaded) return;
  shared.loaded = true;
  shared.model = std::make_unique<qzMesh>(u"Models\\Grenade.QZM", u"");
  if (g_gameSession) shared.model->SetParent(&g_gameSession->ObjectParams());
}

void qzGrenade::ReleaseResources() {
  GrenadeResources& shared = GrenadeShared();
  // Walks a copy, because each destructor erases its grenade from the pool. Grenades in flight are
  // not listed here and stay alive.
  const std::vector<qzGrenade*> waiting = shared.pool;
  for (qzGrenade* grenade : waiting) delete grenade;
  shared.model.reset();
  shared.loaded = false;
}

const std::vector<qzGrenade*>& qzGrenade::PoolList() { return GrenadeShared().pool; }

void qzGrenade::Pool() {
  std::vector<qzGrenade*>& pool = GrenadeShared().pool;
  // A second entry for the same grenade would let Create() hand one object to two throws.
  if (std::find(pool.begin(), pool.end(), this) == pool.end()) pool.push_back(this);
}

qzGrenade* qzGrenade::Create(qzPhysicsGeom* ownerGeom, const qzVector3& start, const qzVector3& velocity, float fuse) {
  GrenadeResources& shared = GrenadeShared();
  if (!Finite(start) || !Finite(velocity) || !std::isfinite(fuse)) {
    if (!shared.warnedBadInput) LogWarning(g_logHub, "qzGrenade: a throw that is not a number is not made");
    shared.warnedBadInput = true;
    return nullptr;
  }
  LoadResources();
  qzGrenade* g = nullptr;
  if (!shared.pool.empty()) {
    g = shared.pool.back();
    shared.pool.pop_back();
  } else {
    g = new qzGrenade;
  }
  g->bounces = 0;
  g->bounced = 0;
  g->Throw(ownerGeom, start, velocity, fuse);
  // With no scene to fly in, the grenade goes straight back to the pool, though the caller still
  // gets the pointer.
  if (!g->GetScene()) g->Pool();
  return g;
}

int32_t qzGrenade::OnUpdate(void* data) {
  const float dt = static_cast<const qzUpdate*>(data)->time;
  if (Spent()) return 1;
  const uint8_t old = bounced;
  bounced = 0;
  sinceBounce += dt;
  sphere.Collide();
  if (Spent()) return 1;  // it touched a car and went off
  smokeBudget += dt;
  if (SmokeMaker* smoke = qzShared.smokeMaker) {
    // One particle for every 0.025 s. From a budget of 0, an update of 0.06 s leaves 0.035, 0.01
    // and then -0.015: three particles, with the debt carried over. The budget is paid before the
    // null test, so a failed allocation cannot loop forever.
    while (smokeBudget >= 0.0f) {
      qzParticle* p = smoke->Allocate(2);
      smokeBudget -= 0.025f;
      if (!p) continue;
      p->blend = qzParticleBlendModulate;
      const float x = RandomRange(-0.5f, 0.5f), y = RandomRange(0.0f, 1.0f), z = RandomRange(-0.5f, 0.5f);
      p->position = sphere.GetPosition() + qzVector3(x, y, z);
      const float vx = RandomRange(-12.5f, 12.5f), vy = RandomRange(0.0f, 1.0f) * 25.0f;
      const float vz = RandomRange(-12.5f, 12.5f);
      p->velocity = qzVector3(vx, vy, vz);
      p->colour.a = 1.0f;
    }
  }
  if (body && g_gameSession) body->AddForce(g_gameSession->World().Physics().GetGravity() * 0.5f * 10.0f);
  // Only a contact after an update without one counts, so rolling is a single bounce. Touching in
  // updates 1, 2 and 3 gives 1; a free update 4 and a touch in 5 give 2, which skips the fuse.
  if (bounced && !old) ++bounces;
  if (bounces < 2) {
    fuse -= dt;
    if (!(fuse < 0.0f)) return 1;
  }
  Explode(0);
  return 1;
}

int32_t qzGrenade::OnRender(void* data) {
  DrawModel(data, GrenadeShared().model.get(), true);
  return 1;
}

int32_t qzGrenade::OnCollisionCull(void* data) {
  auto& info = *static_cast<qzCollisionInfo*>(data);
  if (info.otherGeom == ownerGeom || exploded) info.accept = 0;
  return 1;
}

int32_t qzGrenade::OnContact(void* data) {
  auto& contact = *static_cast<qzContactInfo*>(data);
  if (!body || !GetScene() || exploded) {
    contact.accept = 0;
    contact.proceed = 0;
    return 1;
  }
  Clack(contact.position);
  bounced = 1;
  qzPhysicsGeom* other = contact.otherGeom;
  qzEntity* victim = other ? other->GetOwner() : nullptr;
  // A geom in these categories but without an owner is bounced off like the ground, as there is no
  // entity to attach the blast to.
  if (other && (other->GetCategoryBits() & (0x200 | 0x1000 | 0x8000)) && victim) {
    contact.accept = 0;
    contact.proceed = 0;
    Explode(victim->GetId());
    return 1;
  }
  contact.accept = 1;
  return 1;
}
