/*
 * Flies the self-propelled projectiles that missiles and rockets are built on. Launch() fills in
 * the state of one flight and enters the scene, which puts the sphere into the physics world.
 * OnUpdate() then speeds up, moves, turns towards a target or the aim line and burns fuel. A
 * contact or empty fuel calls Explode(), which only marks the object; the next pass through the
 * end of OnUpdate() releases it to the pool of its class. The derived classes supply the pool,
 * model, damage, blast key and turning rule.
 */
#include <algorithm>
#include <cmath>

#include "effects/explosions/explosion.h"
#include "effects/messages/entity_messages.h"
#include "effects/projectiles/missile.h"
#include "engine/maths/geometry.h"
#include "engine/maths/matrix.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/random.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "render/models/mesh.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

// A unit vector; a zero or overflowing one becomes (0, 0, 1), so no
// rotation built from it is ever not a number.
qzVector3 Unit(qzVector3 v) {
  v.Normalize();
  // Tested after Normalize(), so a zero length is caught whether it stays zero or becomes a
  // division by zero.
  if (!Finite(v) || (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f)) return qzVector3(0.0f, 0.0f, 1.0f);
  return v;
}

}  // namespace

// The loop sound is made once per object and kept through pooling. It stays null without an engine
// or sound system, so its users test it first.
qzHomingProjectile::qzHomingProjectile(const char16_t* loopSound) : sphere(1.0f) {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzHomingProjectile, &qzHomingProjectile::Release>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id,
                      (qzForward<qzHomingProjectile, &qzHomingProjectile::OnSceneAdd>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id,
                      (qzForward<qzHomingProjectile, &qzHomingProjectile::OnSceneDel>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzHomingProjectile, &qzHomingProjectile::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzHomingProjectile, &qzHomingProjectile::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzCollisionCullMessage.id,
                      (qzForward<qzHomingProjectile, &qzHomingProjectile::OnCollisionCull>));
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, (qzForward<qzHomingProjectile, &qzHomingProjectile::OnContact>));
  sphere.SetRadius(7.0f);
  sphere.flags |= qzGeomPassive | qzGeomProbe;
  sphere.SetCategoryBits(288);
  sphere.SetCollideBits(7);
  sphere.owner = this;
  if (qzSoundSystem* sound = g_engine ? g_engine->Sound() : nullptr) {
    loop = sound->CreateSound(loopSound, true, false, false);
    if (loop) {
      loop->Set3DRange(250.0f, 1000.0f);
      GameSoundGroup.AddChild(loop);
    }
  }
}

qzHomingProjectile::~qzHomingProjectile() {
  if (loop && g_engine && g_engine->Sound()) g_engine->Sound()->ReleaseInstance(loop);
}

bool qzHomingProjectile::ValidLaunch(const qzVector3& a, const qzVector3& b, const qzVector3& c, const qzVector3& d,
                                     float startSpeed) {
  return Finite(a) && Finite(b) && Finite(c) && Finite(d) && std::isfinite(startSpeed);
}

// Every field a flight changes must be set here, since a pooled object still holds its last one,
// including exploded. The heading is stored as given: its length scales the first step, and the
// 0.5 test in OnUpdate() means 60 degrees only for a unit vector. Fuel lasts 4.5 to 5.5 s. Joining
// the scene comes last, when the state is complete.
void qzHomingProjectile::Launch(qzPhysicsGeom* owner, const qzVector3& origin, const qzVector3& aim,
                                const qzVector3& start, const qzVector3& heading, float startSpeed, int32_t targetId) {
  ownerGeom = owner;
  aimOrigin = origin;
  aimDirection = aim;
  direction = heading;
  speed = startSpeed;
  sphere.SetPosition(start);
  exploded = false;
  fuel = 5.0f + RandomRange(-0.5f, 0.5f);
  if (loop) {
    loop->Set3DPosition(start);
    loop->Play(true);
  }
  target = targetId;
  if (qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr) scene->AddEntity(this);
  else Release(nullptr);
}

// Also the handler for a game reset, so it can reach an object that already waits: it then has no
// scene to leave, and Pool() adds no second entry.
int32_t qzHomingProjectile::Release(void*) {
  if (loop) loop->Stop();
  if (qzScene* scene = GetScene()) scene->RemoveEntity(this);
  Pool();
  return 1;
}

int32_t qzHomingProjectile::OnSceneAdd(void*) {
  if (g_gameSession) sphere.AddToWorld(&g_gameSession->World().Physics());
  return 1;
}

int32_t qzHomingProjectile::OnSceneDel(void*) {
  if (sphere.GetWorld()) sphere.RemoveFromWorld(sphere.GetWorld());
  return 1;
}

int32_t qzHomingProjectile::OnUpdate(void* data) {
  const float dt = static_cast<const qzUpdate*>(data)->time;
  const qzVector3 p = sphere.GetPosition();
  // Closes a fifth of the gap to 5000 per second. At 1000 with dt 0.05 the share is 0.01, giving
  // 1040 and a step of 52 units along a unit direction. The clamp keeps a long frame from
  // overshooting. Note that p stays the position before the step, and both steering and the fuel
  // blast use it.
  speed = speed + std::clamp(0.2f * dt, 0.0f, 1.0f) * (5000.0f - speed);
  sphere.SetPosition(p + direction * (speed * dt));
  qzMatrix facing;
  qzMatrix::FromForward(Unit(direction), facing);
  qzQuaternion rotation;
  rotation.FromMatrix(facing);
  sphere.SetQuaternion(rotation);

  qzVector3 aim;
  if (target != 0) {
    // A target that no longer answers leaves the record at the origin.
    qzTargetMessage answer;
    SendTargetMessage(GetScene(), target, &answer, 0);
    // Leads the target by a quarter second: at a velocity of (40, 0, 0) the aim is 10 units ahead
    // of it and 5 above.
    aim = answer.position + answer.velocity * 0.25f + qzVector3(0.0f, 5.0f, 0.0f);
  } else {
    float t = 0.0f;
    SegmentPointDistanceSq(aimOrigin, aimDirection, p, t);
    // Aims far down the line instead of at its nearest point, so the path bends back gently. At
    // speed 1040 and a unit aimDirection the aim lies 5200 units beyond t.
    aim = aimOrigin + aimDirection * (5.0f * speed + t);
  }
  const qzVector3 desired = Unit(aim - p);
  // The turn covers 8 * dt of the way, 0.4 at dt 0.05, and is complete from 0.125 s on. A rocket
  // whose aim is outside the cone keeps its heading.
  if (TurnsAlways() || Dot(desired, direction) > 0.5f)
    direction = Unit(Lerp(direction, desired, std::clamp(8.0f * dt, 0.0f, 1.0f)));

  fuel -= dt;
  if (loop) {
    loop->Set3DPosition(sphere.GetPosition());
    loop->Set3DVelocity(direction * speed);
  }
  // A contact may have set it off since the last update: one blast only.
  if (fuel < 0.0f && !exploded) Explode(p, qzVector3(0.0f, 1.0f, 0.0f), 0);
  if (exploded) Release(nullptr);
  return 1;
}

// Does not release, because OnContact() calls this from within collision handling, where the
// sphere should not be pulled out of its world.
void qzHomingProjectile::Explode(const qzVector3& at, const qzVector3& normal, int32_t attached) {
  qzExplosion::Create(ownerGeom ? ownerGeom->GetOwner() : nullptr, at, normal, BlastKey(), attached);
  exploded = true;
}

int32_t qzHomingProjectile::OnCollisionCull(void* data) {
  auto& info = *static_cast<qzCollisionInfo*>(data);
  if (info.otherGeom == ownerGeom) info.accept = 0;
  if (IgnoresMarked() && info.otherGeom && (info.otherGeom->GetCategoryBits() & 0x1000)) info.accept = 0;
  return 1;
}

int32_t qzHomingProjectile::OnContact(void* data) {
  auto& contact = *static_cast<qzContactInfo*>(data);
  // Refused on every path: the sphere never bounces, and further contacts before the release do no
  // second damage.
  contact.accept = 0;
  contact.proceed = 0;
  if (exploded) return 1;
  qzEntity* victim = contact.otherGeom ? contact.otherGeom->GetOwner() : nullptr;
  // The direct hit is dealt apart from the blast, and only to a geom with an owner. Anything else
  // gets a blast attached to nothing.
  if (victim) {
    qzDamageMessage hit;
    hit.source = ownerGeom ? ownerGeom->GetOwner() : nullptr;
    hit.amount = HitDamage();
    hit.kind = qzDamageExplosion;
    victim->HandleMessage(qzDamageMessageMessage.id, &hit, static_cast<int32_t>(sizeof hit), 0);
  }
  Explode(contact.position, contact.normal, victim ? victim->GetId() : 0);
  return 1;
}

int32_t qzHomingProjectile::OnRender(void* data) {
  const qzRender& render = *static_cast<const qzRender*>(data);
  qzMesh* model = Model();
  if (!model || !(model->SelectStyle(0) & render.passBit)) return 1;
  // The launchers fade the models still on the car; a flying one is whole.
  model->SetValue(FaderId(), 1.0f);
  model->Render(sphere.GetTransform(), render.pass, 0);
  return 1;
}
