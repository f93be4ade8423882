// What an explosion does to what its sensor touches, and its shock wave.
#include <cmath>

#include "effects/explosions/explosion.h"
#include "effects/explosions/explosion_shared.h"
#include "effects/messages/entity_messages.h"
#include "engine/maths/matrix.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_joint.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

// Accepts each pair it is offered, so who gets hurt is decided later, in OnCollision and
// OnPhysicsForce.
int32_t qzExplosion::OnCollisionCull(void* data) {
  static_cast<qzCollisionInfo*>(data)->accept = 1;
  return 1;
}

// Splits victims by whether their geom has a body. A geom with a body is only enabled here, and
// its owner is damaged through OnPhysicsForce by the push it takes. An owner without a body is
// damaged here by time: 250 a second times damageScale, so a step of 0.01 s at scale 1 sends 2.5.
int32_t qzExplosion::OnCollision(void* data) {
  const qzCollisionInfo& info = *static_cast<const qzCollisionInfo*>(data);
  qzPhysicsGeom* other = info.otherGeom;
  if (!other) return 1;
  qzPhysicsBody* body = other->GetBody();
  if (body) body->Enable();
  qzEntity* victim = other->GetOwner();
  if (victim && !body) {
    qzDamageMessage damage;
    damage.source = Attacker();
    const float step = g_gameSession ? g_gameSession->World().Physics().GetLastStepLength() : 0.0f;
    damage.amount = step * damageScale * 250.0f;
    damage.kind = qzDamageExplosion;
    victim->HandleMessage(qzDamageMessageMessage.id, &damage, static_cast<int32_t>(sizeof damage), 0);
  }
  return 1;
}

int32_t qzExplosion::OnContact(void* data) {
  qzContactInfo& contact = *static_cast<qzContactInfo*>(data);
  contact.softErp = 0.6f;
  contact.softCfm = 0.001f;
  return 1;
}

// Damage grows with the square of the contact force, so twice the force hurts four times as much.
// A force of length 1e6 at scale 1 gives 1e12 * 2.5e-10 = 250 a second, the same rate OnCollision
// uses for owners without a body.
int32_t qzExplosion::OnPhysicsForce(void* data) {
  const qzPhysicsForceInfo& info = *static_cast<const qzPhysicsForceInfo*>(data);
  if (!info.joint) return 1;
  qzPhysicsGeom* geom = info.joint->GetGeom1();
  qzEntity* victim = geom ? geom->GetOwner() : nullptr;
  // The joint's first geom may belong to the explosion itself, which must not damage itself.
  if (!victim || victim == this) return 1;
  const qzVector3 f = info.force1;
  qzDamageMessage damage;
  damage.source = Attacker();
  damage.direction = f;
  // Only the message's copy is normalised; the amount below needs the full length still held in f.
  damage.direction.Normalize();
  damage.amount = Dot(f, f) * damageScale * info.stepLength * 2.5e-10f;
  damage.kind = qzDamageExplosion;
  victim->HandleMessage(qzDamageMessageMessage.id, &damage, static_cast<int32_t>(sizeof damage), 0);
  return 1;
}

int32_t qzExplosion::Render(void* data) {
  const qzRender& render = *static_cast<const qzRender*>(data);
  qzExplosionShared& shared = ExplosionShared();
  qzMesh* model = shared.shockwave.get();
  if (!model || !render.camera || !(model->SelectStyle(0) & render.passBit)) return 1;
  qzBox box = model->Bounds();
  box.centre = box.centre + position;
  if (!render.camera->Frustum().IsBoxVisible(box)) return 1;
  const float r = sensor.GetRadius();
  const float wave = 3.0f * r;
  const float big = 2.0f * wave * wave;
  // Falls from 1 to 0 as the sensor grows to a third of maxRadius. With maxRadius 30 and a radius
  // of 5, wave is 15 and fade is about 0.71. The clamp keeps the root from a negative value once
  // the wave is past maxRadius.
  const float fade = std::sqrt(std::fmax(0.0f, 1.0f - wave / maxRadius));
  const qzMatrix rotation = sensor.GetRotation();
  for (int k = 1; k <= 10; ++k) {
    // Ten copies lie inside each other: the scale shrinks with the root of k, from about 0.42 of
    // the radius at k = 1 to 0.13 at k = 10, while the fader value below rises with k.
    const float c = std::sqrt(big / (4.0f * static_cast<float>(k))) * 0.2f;
    qzMatrix world;
    world.Scale(qzVector3(c, 1.0f, c));
    // Rotation follows the scale so that the unscaled axis stays the model's own Y; the
    // translation comes last so that it is neither scaled nor turned.
    world = world * rotation;
    world.Translate(position);
    model->SetValue(shared.faderId, std::fmin(1.0f, static_cast<float>(k) * fade * 0.1f));
    model->Render(world, render.pass, 0);
  }
  return 1;
}
