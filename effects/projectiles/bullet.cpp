/*
 * Fires pooled bullets and carries out what they hit. A shot is set up by CreateWithTracer and
 * added to the scene, which puts its ray in the physics world. Each update sweeps the ray over the
 * next stretch of the line; OnContact keeps the nearest touch, and Hit turns it into smoke and
 * either a bullet hole or damage. Release only takes the bullet out of the scene, and OnSceneDel
 * puts it back in the pool. The tracer model, the hole material and the pool are shared by all
 * bullets.
 */
#include "effects/projectiles/bullet.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "effects/decals/decal_renderer.h"
#include "effects/messages/entity_messages.h"
#include "effects/particles/particle_makers.h"
#include "engine/core/entity_pool.h"
#include "engine/log/log_hub.h"
#include "engine/maths/geometry.h"
#include "engine/maths/matrix.h"
#include "engine/maths/random.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "render/models/mesh.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

struct BulletResources {
  bool loaded = false;
  std::unique_ptr<qzMesh> tracer;
  std::unique_ptr<qzTexture> holeTexture;
  qzDecalMaterial hole;
  // Frees what waits at exit: the game never ends its session.
  qzEntityPool<qzBullet> pool;
  // ReleaseResources leaves this set, so the warning comes once per run of the program.
  bool warnedBadInput = false;
};

BulletResources& Shared() {
  static BulletResources shared;
  return shared;
}

}  // namespace

qzBullet::qzBullet() : ray(1.0f) {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzBullet, &qzBullet::Release>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, (qzForward<qzBullet, &qzBullet::OnSceneAdd>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id, (qzForward<qzBullet, &qzBullet::OnSceneDel>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzBullet, &qzBullet::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzBullet, &qzBullet::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzCollisionCullMessage.id, (qzForward<qzBullet, &qzBullet::OnCollisionCull>));
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, (qzForward<qzBullet, &qzBullet::OnContact>));
  ray.SetParams(true, false);
  ray.flags |= qzGeomPassive | qzGeomProbe;
  // Both are bit sets: 160 is bits 5 and 7, and 7 is bits 0 to 2. Hit later tests bit 0 to choose
  // between a hole and damage.
  ray.SetCategoryBits(160);
  ray.SetCollideBits(7);
  ray.owner = this;
  // The ray stays disabled except during the sweep in OnUpdate.
  ray.Disable();
}

qzBullet::~qzBullet() {
  std::vector<qzBullet*>& pool = Shared().pool.waiting;
  // Keeps the pool from holding a pointer to a deleted bullet; it does nothing for one that is not
  // waiting.
  pool.erase(std::remove(pool.begin(), pool.end(), this), pool.end());
}

void qzBullet::LoadResources() {
  BulletResources& shared = Shared();
  if (shared.loaded) return;
  // Set before loading, so a texture or shader that fails to load is not tried again on every
  // shot.
  shared.loaded = true;
  shared.tracer = std::make_unique<qzMesh>(u"Models\\Bullet_Trail.QZM", u"");
  if (g_gameSession) shared.tracer->SetParent(&g_gameSession->ObjectParams());
  qzVideo* video = qzModelVideo();
  shared.holeTexture.reset(video ? video->LoadTexture(u"BulletHole.QZT") : nullptr);
  shared.hole.texture = shared.holeTexture.get();
  if (qzDecalRenderer* decals = g_gameSession ? g_gameSession->DecalRenderer() : nullptr) {
    shared.hole.shader = decals->LoadShader(u"qzDecal_Mod.QZS");
    decals->AddMaterial(&shared.hole);
  }
}

void qzBullet::ReleaseResources() {
  BulletResources& shared = Shared();
  // A copy, because each destructor erases its bullet from the pool. Bullets still in a scene are
  // not in this list and are not deleted.
  const std::vector<qzBullet*> waiting = shared.pool.waiting;
  for (qzBullet* bullet : waiting) delete bullet;
  // The renderer lets go of the material before the texture it points to is freed.
  qzDecalRenderer::ForgetMaterial(&shared.hole);
  shared.hole = qzDecalMaterial();
  shared.holeTexture.reset();
  shared.tracer.reset();
  // Lets the next shot load everything again.
  shared.loaded = false;
}

const std::vector<qzBullet*>& qzBullet::Pool() { return Shared().pool.waiting; }

qzBullet* qzBullet::CreateWithTracer(qzPhysicsGeom* ownerGeom, const qzVector3& rayStart, const qzVector3& rayDirection,
                                     const qzVector3& tracerStart, const qzVector3& tracerDirection, bool tracer,
                                     float damage) {
  BulletResources& shared = Shared();
  // Tested before anything is loaded or taken from the pool, so a refused shot changes nothing but
  // the warning flag.
  if (!Finite(rayStart) || !Finite(rayDirection) || !Finite(tracerStart) || !Finite(tracerDirection) ||
      !std::isfinite(damage)) {
    if (!shared.warnedBadInput) LogWarning(g_logHub, "qzBullet: a shot along a line that is not a number is not fired");
    shared.warnedBadInput = true;
    return nullptr;
  }
  LoadResources();
  qzBullet* b = nullptr;
  if (!shared.pool.waiting.empty()) {
    b = shared.pool.waiting.back();
    shared.pool.waiting.pop_back();
  } else {
    b = new qzBullet;
  }
  // A reused bullet still carries its last shot. The hit point, normal and impact direction may
  // stay stale, as they are read only after OnContact has set hitGeom and them together.
  b->ownerGeom = ownerGeom;
  b->rayStart = rayStart;
  b->rayDirection = rayDirection;
  b->tracerStart = tracerStart;
  b->tracerDirection = tracerDirection;
  b->tracer = tracer;
  b->damage = damage;
  b->travelTime = 0.0f;
  b->hitGeom = nullptr;
  b->nearest = 1e9f;
  b->firstUpdate = true;
  // Shifts the streak by up to 100 units along its line, so tracers fired together do not line up.
  b->phase = RandomRange(0.0f, 0.1f);
  if (qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr) scene->AddEntity(b);
  else shared.pool.waiting.push_back(b);
  return b;
}

qzBullet* qzBullet::Create(qzPhysicsGeom* ownerGeom, const qzVector3& rayStart, const qzVector3& rayDirection,
                           bool tracer, float damage) {
  // The tracer gets the ray's own line, so the blend in OnRender has no effect for these shots.
  return CreateWithTracer(ownerGeom, rayStart, rayDirection, rayStart, rayDirection, tracer, damage);
}

int32_t qzBullet::Release(void*) {
  if (qzScene* scene = GetScene()) scene->RemoveEntity(this);
  return 1;
}

int32_t qzBullet::OnSceneAdd(void*) {
  if (g_gameSession) ray.AddToWorld(&g_gameSession->World().Physics());
  return 1;
}

int32_t qzBullet::OnSceneDel(void*) {
  if (ray.GetWorld()) ray.RemoveFromWorld(ray.GetWorld());
  std::vector<qzBullet*>& pool = Shared().pool.waiting;
  // The search keeps a bullet from entering the pool twice and being handed out for two shots.
  if (std::find(pool.begin(), pool.end(), this) == pool.end()) pool.push_back(this);
  return 1;
}

int32_t qzBullet::OnCollisionCull(void* data) {
  auto& info = *static_cast<qzCollisionInfo*>(data);
  // Only the owner's own geom is ignored; with a null ownerGeom no contact is refused here.
  if (info.otherGeom == ownerGeom) info.accept = 0;
  return 1;
}

int32_t qzBullet::OnContact(void* data) {
  auto& contact = *static_cast<qzContactInfo*>(data);
  // Contacts may come in any order; the smallest depth wins, and on a tie the first one stays.
  if (contact.depth < nearest) {
    hitGeom = contact.otherGeom;
    nearest = contact.depth;
    // Lifted off the surface by the normal, so the hole and the smoke do not start inside it. The
    // impact direction below uses the contact itself.
    hitPoint = contact.position + contact.normal;
    hitNormal = contact.normal;
    impactDirection = Normalised(contact.position - rayStart);
  }
  // The ray only looks: it never pushes what it touches.
  contact.accept = 0;
  contact.proceed = 1;
  return 1;
}

int32_t qzBullet::OnUpdate(void* data) {
  const float dt = static_cast<const qzUpdate*>(data)->time;
  const float speed = tracer ? 10000.0f : 50000.0f;
  if (dt > 0.0f && ray.GetWorld()) {
    // Each sweep covers speed times dt: a tracer at 0.02 s looks 200 units ahead. The offset
    // scales with the length of rayDirection, so the sweeps only join up when that is a unit
    // vector.
    ray.Set(rayStart + rayDirection * (travelTime * speed), Normalised(rayDirection));
    ray.SetLength(speed * dt);
    ray.Enable();
    ray.Collide();
    ray.Disable();
  }
  // Collide has already run OnContact, so a touch is handled in the same update. Hit releases the
  // bullet, hence the return at once.
  if (hitGeom) {
    Hit();
    return 1;
  }
  // The first update leaves travelTime at zero, so the streak is first drawn at its start and the
  // second sweep begins at rayStart again. From then on each sweep starts where the last one
  // ended.
  if (firstUpdate) firstUpdate = false;
  else travelTime += dt;
  // After a second of travel a tracer has covered 10000 units and a plain bullet 50000.
  if (travelTime > 1.0f) Release(nullptr);
  return 1;
}

void qzBullet::Hit() {
  qzPhysicsGeom* geom = hitGeom;
  const uint32_t category = geom->GetCategoryBits();
  if (!(category & 0x1000)) {
    if (SmokeMaker* smoke = qzShared.smokeMaker) {
      for (int i = 0; i < 4; ++i) {
        qzParticle* p = smoke->Allocate(2);
        // When no record is to be had, the puff is simply thinner.
        if (!p) continue;
        p->blend = qzParticleBlendModulate;
        // Drawn into named values because C++ does not fix the order in which function arguments
        // are evaluated.
        const float x = RandomRange(-1.0f, 1.0f), y = RandomRange(-1.0f, 1.0f), z = RandomRange(-1.0f, 1.0f);
        p->position = hitPoint + qzVector3(x, y, z);
        const float vx = RandomRange(-0.5f, 0.5f) * 25.0f, vy = RandomRange(0.0f, 1.0f) * 25.0f;
        const float vz = RandomRange(-0.5f, 0.5f) * 25.0f;
        p->velocity = qzVector3(vx, vy, vz);
        // At half alpha SmokeMaker's fade ends the puff after about 0.33 to 0.65 seconds.
        p->colour.a = 0.5f;
      }
    }
  }
  // A geom with bit 0 gets a hole and no damage, even if it has an owner. Other geoms pass the
  // damage to their owner, and without one nothing more happens.
  if (category & 0x1) {
    BulletResources& shared = Shared();
    // Read before AllocDecal, so that the ID belongs to the decal about to be taken.
    const int32_t id = qzDecalCount;
    qzDecal* decal = qzDecalRenderer::AllocDecal(&shared.hole);
    if (qzBulletHoles* holes = qzBulletHoles::Get()) holes->Add(geom, id);
    decal->colour = qzColour{1.0f, 1.0f, 1.0f, 1.0f};
    qzVector3 q, p;
    MakeOrthonormalBasis(hitNormal, q, p);
    qzMatrix basis;
    qzMatrix::FromUpForward(q, hitNormal, basis);
    // A square of 4 by 4 units centred on hitPoint; the texture coordinates follow the same corner
    // order.
    const qzVector3 corners[4] = {{-2, 0, -2}, {-2, 0, 2}, {2, 0, -2}, {2, 0, 2}};
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
      decal->corners[k] = hitPoint + corners[k].TransformNormal(basis);
      decal->uv[k][0] = uv[k][0];
      decal->uv[k][1] = uv[k][1];
    }
  } else if (qzEntity* victim = geom->GetOwner()) {
    qzExtDamageMessage damageMessage;
    damageMessage.damage.source = ownerGeom ? ownerGeom->GetOwner() : nullptr;
    // A bullet created with damage 10 delivers 50.
    damageMessage.damage.amount = damage * 5.0f;
    damageMessage.damage.kind = qzDamageBullet;
    damageMessage.impactPosition = hitPoint;
    damageMessage.impactDirection = impactDirection;
    DeliverExtDamageMessage(victim, &damageMessage, 0);
  }
  // Comes last, because the lines above still read the shot's fields and a pooled bullet may be
  // reused.
  Release(nullptr);
}

int32_t qzBullet::OnRender(void* data) {
  if (!tracer) return 1;
  const qzRender& render = *static_cast<const qzRender*>(data);
  qzMesh* model = Shared().tracer.get();
  if (!model || !(model->SelectStyle(0) & render.passBit)) return 1;
  // The streak slides from the muzzle's line to the ray's within 0.05 seconds: at 0.02 seconds t
  // is 0.4.
  const float t = std::clamp(travelTime * 20.0f, 0.0f, 1.0f);
  const qzVector3 start = Lerp(tracerStart, rayStart, t);
  const qzVector3 direction = Normalised(Lerp(tracerDirection, rayDirection, t));
  qzMatrix world;
  qzMatrix::FromForward(direction, world);
  // The streak moves 1000 units per second, a tenth of the ray's pace: phase 0.05 at 0.02 seconds
  // puts it 70 units along.
  world.Translate(start + direction * ((phase + travelTime) * 1000.0f));
  model->Render(world, render.pass, 0);
  return 1;
}
