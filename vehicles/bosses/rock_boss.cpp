/*
 * Runs a boulder as a scene entity driven wholly by messages. The constructor registers the
 * handlers, sizes the collision sphere from the model and ties it to a rigid body, and Spawn then
 * places the rock and enters it in the scene. Contact and update work as a pair: OnContact zeroes
 * timeSinceContact, Update lets it grow, and the rumble and the thuds are both decided from it. On
 * a host, Update also sends the body's motion, which OnRockData writes into the body on the
 * receiving side.
 */
#include "vehicles/bosses/rock_boss.h"

#include <algorithm>
#include <cmath>

#include "effects/messages/entity_messages.h"
#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "engine/maths/random.h"
#include "engine/maths/scalar.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "multiplayer/net/net_host_node.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "vehicles/bosses/boss_common.h"
#include "vehicles/bosses/boss_records.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"

using qzboss::Sized;

namespace {

constexpr float kRockMass = 100.0f;

// A unit vector in the contact plane. The contact surfaces here give friction
// only along a direction the owners name, so the rock names one: ODE then
// holds it in that direction and the one across it, and it rolls instead of
// sliding.
qzVector3 Tangent(const qzVector3& n) {
  // Choosing the plane by the size of n.z keeps the root well above zero: for a unit normal the
  // two squares under it sum to about 0.5 or more in either branch. A normal of (0, 0, 1) gives
  // (0, -1, 0), and (0, 1, 0) gives (-1, 0, 0).
  if (std::fabs(n.z) > 0.7071f) {
    const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
    return qzVector3(0.0f, -n.z * k, n.y * k);
  }
  const float length = std::sqrt(n.x * n.x + n.y * n.y);
  // Written as a negated test so that a NaN length ends here too, not only a zero one.
  if (!(length > 0.0f)) return qzVector3(1.0f, 0.0f, 0.0f);
  return qzVector3(-n.y / length, n.x / length, 0.0f);
}

}  // namespace

qzRockBoss::qzRockBoss() : sphere(1.0f) {
  using R = qzRockBoss;
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<R, &R::Release>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (Sized<R, &R::Update>));
  QZ_REGISTER_HANDLER(s_messages, qzVisTestMessage.id, (Sized<R, &R::OnVisTest>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (Sized<R, &R::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, (Sized<R, &R::OnContact>));
  QZ_REGISTER_HANDLER(s_messages, qzRockDataMessage.id, (Sized<R, &R::OnRockData>));
  RegisterBossMessageNames();

  model = std::make_unique<qzMesh>(u"Models\\Boulder.QZM", u"");
  if (g_gameSession) model->SetParent(&g_gameSession->ObjectParams());
  // Half the model's height becomes the radius, so a model 200 units tall rolls on a sphere of
  // radius 100.
  const float radius = model->Bounds().halfExtents.y;
  if (radius > 0.0f && std::isfinite(radius)) {
    sphere.SetRadius(radius);
  } else {
    LogWarning(g_logHub, "qzRockBoss: \"Models\\Boulder.QZM\" has no size; the rock's sphere has radius 1");
  }
  sphere.owner = this;
  sphere.SetCategoryBits(2);
  // The mask joins bits 0x1 and 0x200; OnContact singles out geoms of category 0x200.
  sphere.SetCollideBits(0x201);
  // Without a session the body stays null, so the methods below test it and fall back on the
  // sphere's own pose.
  if (g_gameSession) {
    qzPhysicsWorld* world = &g_gameSession->World().Physics();
    sphere.AddToWorld(world);
    body = std::make_unique<qzPhysicsBody>(world);
    body->SetGeom(&sphere);
    body->SetMass(kRockMass);
    // Needs the final radius, so the sphere must be sized before this.
    body->SetSphereInertia(sphere.GetRadius());
    body->Enable();
  }

  if (qzSoundSystem* sound = qzEngineSound()) {
    rollSound = sound->CreateSound(u"RockRoll.WAV", true, false, false);
    if (rollSound) {
      rollSound->Set3DRange(100.0f, 5000.0f);
      GameSoundGroup.AddChild(rollSound);
      // Started once, silent; from here on Update only moves the sound and sets its volume.
      rollSound->SetVolume(0.0f);
      rollSound->Play(true);
    }
  }
  for (const qzWideString& name : qzFileSystem::FindFiles(u"Audio\\RockContact*.WAV")) contactSounds.push_back(name);
  // Keeps at least one name in the list, which OnContact uses as the divisor when it picks a
  // sound.
  if (contactSounds.empty()) contactSounds.push_back(u"RockContact.WAV");
}

// The sound leaves its group before it is released, and the sphere leaves the physics world before
// the body it is attached to is destroyed.
qzRockBoss::~qzRockBoss() {
  if (rollSound) {
    rollSound->Stop();
    GameSoundGroup.RemoveChild(rollSound);
    if (qzSoundSystem* sound = qzEngineSound()) sound->ReleaseInstance(rollSound);
    rollSound = nullptr;
  }
  if (sphere.GetWorld()) sphere.RemoveFromWorld(sphere.GetWorld());
  body.reset();
  model.reset();
  contactSounds.clear();
}

void qzRockBoss::Spawn(const qzVector3& position, const qzQuaternion& rotation, int32_t entityId) {
  qzQuaternion q = rotation;
  // A rotation that cannot be normalised is replaced by the default one.
  if (!qzboss::Normalized(q)) q = qzQuaternion();
  if (body) {
    body->SetPosition(position);
    body->SetQuaternion(q);
  } else {
    // Without a body only the position is used; the rotation is dropped.
    sphere.SetPosition(position);
  }
  if (qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr) {
    if (entityId) scene->AddEntityWithId(this, entityId);
    else scene->AddEntity(this);
  }
}

int32_t qzRockBoss::Release(void*) {
  Destroy();
  return 1;
}

int32_t qzRockBoss::Update(void* data, int32_t size) {
  const auto* update = PayloadAs<qzUpdate>(data, size);
  if (!update || !std::isfinite(update->time)) return 1;
  const float dt = update->time;
  // A force, so it is not scaled by dt: 100000 on a mass of 100 accelerates the rock downwards by
  // 1000 units per second squared.
  if (body) body->AddForce(qzVector3(0.0f, -100000.0f, 0.0f));
  timeSinceContact += dt;
  const qzVector3 position = body ? body->GetPosition() : sphere.GetPosition();
  if (rollSound) rollSound->Set3DPosition(position);
  const qzVector3 velocity = body ? body->GetLinearVel() : qzVector3();
  const float speedSq = velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z;
  // Rumbles only above 100 units per second (the square is compared) and within 0.1 s of a
  // contact. With dt = 0.05 the volume gains a tenth of what is missing to 1, from 0 to 0.1 and
  // then 0.19; otherwise it loses 2.5 % of itself, and the clamp stops a long step from taking it
  // below zero.
  if (timeSinceContact < 0.1f && speedSq > 10000.0f) rollVolume = LerpClamped(rollVolume, 1.0f, 2.0f * dt);
  else rollVolume -= std::clamp(dt * 0.5f, 0.0f, 1.0f) * rollVolume;
  if (rollSound) rollSound->SetVolume(rollVolume);

  qzNetHostNode* host = g_gameSession ? g_gameSession->hostScene : nullptr;
  if (host && body) {
    // The timer starts at 0, so a host's first update sends at once. The remainder is not carried
    // over: with dt = 0.25 four updates use up the second and the fifth sends.
    if (netTimer > 0.0f) {
      netTimer -= dt;
    } else {
      qzRockData record;
      record.position = body->GetPosition();
      record.velocity = body->GetLinearVel();
      record.angularVelocity = body->GetAngularVel();
      const qzRockDataBytes bytes = EncodeRockData(record);
      host->SendReliable(GetId(), qzRockDataMessage.id, bytes.data(), kRockDataSize, 0);
      netTimer = 1.0f;
    }
  }
  return 1;
}

int32_t qzRockBoss::OnVisTest(void* data, int32_t size) {
  auto* test = PayloadAs<qzVisTest>(data, size);
  if (!test) return 1;
  test->answered = 1;
  // The conditional binds more loosely than ||, so a test without a camera counts as visible.
  test->visible = !test->camera || test->camera->Frustum().IsBoxVisible(sphere.GetBounds()) ? 1 : 0;
  return 1;
}

int32_t qzRockBoss::OnRender(void* data, int32_t size) {
  const auto* render = PayloadAs<qzRender>(data, size);
  // SelectStyle yields a mask of passes; the rock draws only in a pass whose bit is in it.
  if (!render || !model || !(model->SelectStyle(render->style) & render->passBit)) return 1;
  model->Render(body ? body->GetTransform() : sphere.GetTransform(), render->pass, render->style);
  return 1;
}

int32_t qzRockBoss::OnContact(void* data, int32_t size) {
  auto* contact = PayloadAs<qzContactInfo>(data, size);
  if (!contact) return 1;
  contact->friction = 100000.0f;
  contact->frictionDirection = Tangent(contact->normal);
  // Must be read before the reset below. A rolling rock touches something all the time and stays
  // quiet; only a contact after more than 0.25 s without one thuds. The field starts at 1, so the
  // first landing is heard.
  if (timeSinceContact > 0.25f && !contactSounds.empty()) {
    // The cast comes before the remainder, so even a negative random number gives an index inside
    // the list.
    const size_t pick = static_cast<size_t>(RandomInt()) % contactSounds.size();
    if (qzSoundSystem* sound = qzEngineSound())
      sound->PlaySoundAt(contactSounds[pick], contact->position, 100.0f, 1000.0f, GameSoundGroup.GetVolume());
  }
  timeSinceContact = 0.0f;
  // Soft CFM is how far ODE lets a contact give: the value for category 0x200 is a hundred times
  // smaller than the other, which makes that contact much stiffer.
  if (contact->otherGeom && (contact->otherGeom->GetCategoryBits() & 0x200u)) {
    contact->proceed = 1;
    contact->softCfm = 0.00001f;
  } else {
    contact->softCfm = 0.001f;
  }
  return 1;
}

int32_t qzRockBoss::OnRockData(void* data, int32_t size) {
  qzRockData record;
  // Decoded into a local record first, so a refused one leaves the body as it was.
  if (!DecodeRockData(data, size, record)) {
    LogWarning(g_logHub, "qzRockBoss %d: a qzRockData record of %d bytes is refused", GetId(), size);
    return 1;
  }
  if (!body) return 1;
  // Position and both velocities are overwritten but not the rotation, which stays as the local
  // simulation has it.
  body->SetPosition(record.position);
  body->SetLinearVel(record.velocity);
  body->SetAngularVel(record.angularVelocity);
  return 1;
}
