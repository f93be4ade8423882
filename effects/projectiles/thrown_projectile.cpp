/*
 * Carries a thrown projectile from the throw through its bounces and explosion back to its pool.
 * Throw adds it to the session's scene, and the add message puts the sphere into the physics world
 * and gives it a body. Explode creates the explosion and ends in Release, which takes the
 * projectile out of the scene; the removal message then parks the body for the next throw.
 */
#include <cmath>

#include "effects/explosions/explosion.h"
#include "effects/projectiles/grenade.h"
#include "engine/files/file_system.h"
#include "engine/maths/matrix.h"
#include "engine/maths/random.h"
#include "engine/physics/physics_world.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "render/models/mesh.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

qzThrownProjectile::qzThrownProjectile(float radius, uint32_t category, uint32_t collide, const char16_t* soundPattern,
                                       const char16_t* fallbackSound)
    : sphere(radius) {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzThrownProjectile, &qzThrownProjectile::Release>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id,
                      (qzForward<qzThrownProjectile, &qzThrownProjectile::OnSceneAdd>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id,
                      (qzForward<qzThrownProjectile, &qzThrownProjectile::OnSceneDel>));
  sphere.owner = this;
  sphere.SetCategoryBits(category);
  sphere.SetCollideBits(collide);
  if (qzSoundSystem* sound = g_engine ? g_engine->Sound() : nullptr) {
    const qzStringArray files = qzFileSystem::FindFiles(soundPattern);
    const qzWideString name = files.count > 0 ? files[RandomInt() % files.count] : qzWideString(fallbackSound);
    bounceSound = sound->CreateSound(name, true, false, false);
    if (bounceSound) {
      bounceSound->Set3DRange(100.0f, 250.0f);
      GameSoundGroup.AddChild(bounceSound);
    }
  }
}

qzThrownProjectile::~qzThrownProjectile() {
  // Both bodies go here, while the sphere they were attached to still exists.
  body.reset();
  parked_.reset();
  if (bounceSound && g_engine && g_engine->Sound()) g_engine->Sound()->ReleaseInstance(bounceSound);
}

// Does nothing outside a scene, so a second call cannot put the same projectile into the pool
// twice.
int32_t qzThrownProjectile::Release(void*) {
  if (qzScene* scene = GetScene()) {
    scene->RemoveEntity(this);
    Pool();
  }
  return 1;
}

int32_t qzThrownProjectile::OnSceneAdd(void*) {
  if (!g_gameSession) return 1;
  qzPhysicsWorld& physics = g_gameSession->World().Physics();
  sphere.AddToWorld(&physics);
  // A parked body serves only the world it was made in; one whose world has
  // gone no longer names it, and took its ODE body with it.
  if (parked_ && parked_->GetWorld() == &physics) body = std::move(parked_);
  parked_.reset();
  if (!body) body = std::make_unique<qzPhysicsBody>(&physics);
  body->Enable();
  body->SetGeom(&sphere);
  body->SetMass(10.0f);
  body->SetSphereInertia(1.0f);
  if (GravityOn()) body->EnableGravity();
  else body->DisableGravity();
  // Starts above the 0.25 that Clack asks for, so the first bounce of a throw is heard.
  sinceBounce = 1.0f;
  return 1;
}

int32_t qzThrownProjectile::OnSceneDel(void*) {
  if (sphere.GetWorld()) sphere.RemoveFromWorld(sphere.GetWorld());
  if (body) {
    body->Park();
    parked_ = std::move(body);
  }
  return 1;
}

void qzThrownProjectile::Throw(qzPhysicsGeom* owner, const qzVector3& start, const qzVector3& velocity,
                               float fuseSeconds) {
  ownerGeom = owner;
  fuse = fuseSeconds;
  exploded = false;
  // This must come before the body is used: the add message runs OnSceneAdd, which creates the
  // body or takes back the parked one.
  if (qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr) scene->AddEntity(this);
  if (body) {
    body->SetPosition(start);
    body->SetLinearVel(velocity);
  } else {
    sphere.SetPosition(start);
  }
}

void qzThrownProjectile::Explode(int32_t attached) {
  // The flag is set before the explosion is created, so a further call, even one made during the
  // creation, returns at once.
  if (exploded) return;
  exploded = true;
  qzEntity* attacker = ownerGeom ? ownerGeom->GetOwner() : nullptr;
  const qzVector3 at = body ? body->GetPosition() : sphere.GetPosition();
  qzExplosion::Create(attacker, at, qzVector3(0.0f, 1.0f, 0.0f), 2, attached);
  Spent();
}

// Tells the caller whether the projectile has exploded, and releases it if the physics world is
// not in the middle of colliding. During collision it only returns true and the projectile stays
// in the scene, so a later call has to finish the release.
bool qzThrownProjectile::Spent() {
  if (!exploded) return false;
  const qzPhysicsWorld* world = sphere.GetWorld();
  if (!world || !world->IsColliding()) Release(nullptr);
  return true;
}

// The timer restarts on silent contacts too, so a projectile that rattles with gaps of 0.25 or
// less sounds once and then stays quiet until a longer gap.
void qzThrownProjectile::Clack(const qzVector3& at) {
  if (sinceBounce > 0.25f && bounceSound) {
    bounceSound->Set3DPosition(at);
    bounceSound->StopAndRewind();
    bounceSound->Play(false);
  }
  sinceBounce = 0.0f;
}

void qzThrownProjectile::DrawModel(void* data, qzMesh* model, bool alongVelocity) {
  const qzRender& render = *static_cast<const qzRender*>(data);
  // The model's style 0 must belong to the pass being drawn, or nothing is rendered.
  if (!model || !body || !(model->SelectStyle(0) & render.passBit)) return;
  qzMatrix world;
  if (alongVelocity) {
    qzVector3 forward = body->GetLinearVel();
    forward.Normalize();
    qzMatrix::FromForward(forward, world);
  }
  world.Translate(body->GetPosition());
  model->Render(world, render.pass, 0);
}
