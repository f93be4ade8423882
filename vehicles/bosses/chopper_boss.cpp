/*
 * Runs a helicopter boss entirely through messages, with the physics box as the one store of its
 * pose. After Spawn has put it in the world and the scene, each Update picks a target, asks it
 * where it is, moves the pose by the current state and writes it back to the box, from which the
 * other handlers read it. A machine that is not a network client chooses targets and shots itself,
 * and a host sends them on as records. A client takes target, pose and shots from those records
 * and runs the same motion in between. Damage that uses up the health switches the state to
 * Falling and tells the listeners.
 */
#include "vehicles/bosses/chopper_boss.h"

#include <algorithm>
#include <cmath>

#include "effects/messages/entity_messages.h"
#include "effects/particles/particle_makers.h"
#include "effects/projectiles/missile.h"
#include "engine/log/log_hub.h"
#include "engine/maths/random.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "multiplayer/net/net_host_node.h"
#include "render/models/mesh.h"
#include "script/messages/orientation_message.h"
#include "script/trigger_messages.h"
#include "vehicles/bosses/boss_common.h"
#include "vehicles/bosses/boss_records.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/session_shared.h"
#include "world/session/world_scene.h"

using qzboss::Facing;
using qzboss::Sized;
using qzboss::Unit;

namespace {

constexpr float kRotorTurn = 10.0f;  // radians per update, whatever its length
constexpr int32_t kBossTargetKind = 2;
// A smoke puff never needs more records than its maker holds: a longer
// update would only recycle its own puffs.
constexpr int32_t kMostPuffs = 1000;

// Compares upper-case copies, so the case of a node's name in the model does not matter.
bool NameIs(const qzWideString& name, const char16_t* wanted) {
  qzWideString a = name, b = wanted;
  qzWideUpper(a);
  qzWideUpper(b);
  return a == b;
}

}  // namespace

// Builds the model, box and rotor sound but joins neither world nor scene; that is left to Spawn.
qzChopperBoss::qzChopperBoss() : box(qzVector3(1.0f, 1.0f, 1.0f)) {
  using B = qzChopperBoss;
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<B, &B::Release>));
  // Sized passes the payload's size along, which the handlers need for PayloadAs and the record
  // decoders to check it. Release reads no payload and goes through qzForward.
  QZ_REGISTER_HANDLER(s_messages, qzOrientationMessage.id, (Sized<B, &B::OnOrientation>));
  QZ_REGISTER_HANDLER(s_messages, qzGetGeometryMessage.id, (Sized<B, &B::OnGetGeometry>));
  QZ_REGISTER_HANDLER(s_messages, qzTargetMessageMessage.id, (Sized<B, &B::OnTargetMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (Sized<B, &B::Update>));
  QZ_REGISTER_HANDLER(s_messages, qzVisTestMessage.id, (Sized<B, &B::OnVisTest>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (Sized<B, &B::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzDamageMessageMessage.id, (Sized<B, &B::OnDamage>));
  QZ_REGISTER_HANDLER(s_messages, qzAddEntityListenerMessage.id, (Sized<B, &B::OnAddEntityListener>));
  QZ_REGISTER_HANDLER(s_messages, qzDelEntityListenerMessage.id, (Sized<B, &B::OnDelEntityListener>));
  QZ_REGISTER_HANDLER(s_messages, qzChopperDataMessage.id, (Sized<B, &B::OnChopperData>));
  QZ_REGISTER_HANDLER(s_messages, qzChopperRocketMessage.id, (Sized<B, &B::OnChopperRocket>));
  // A machine that only receives records never runs the encoders, which also enter these names.
  // Repeated calls do nothing.
  RegisterBossMessageNames();

  model = std::make_unique<qzMesh>(u"Models\\Chopper.QZM", u"");
  if (g_gameSession) model->SetParent(&g_gameSession->ObjectParams());
  const qzVector3 half = model->Bounds().halfExtents;
  // One zero, negative or non-finite side is enough to keep the size the box was constructed with.
  if (half.x > 0.0f && half.y > 0.0f && half.z > 0.0f && Finite(half)) {
    box.SetHalfExtents(half);
  } else {
    LogWarning(g_logHub, "qzChopperBoss: \"Models\\Chopper.QZM\" has no size; the boss's box is a unit cube");
  }
  box.owner = this;
  box.flags = qzGeomProbe;
  box.SetCategoryBits(0x8004);
  box.SetCollideBits(4);

  if (qzSoundSystem* sound = qzEngineSound()) {
    rotorSound = sound->CreateSound(u"Heli.WAV", true, false, false);
    if (rotorSound) {
      rotorSound->Set3DRange(250.0f, 2500.0f);
      GameSoundGroup.AddChild(rotorSound);
    }
  }
}

qzChopperBoss::~qzChopperBoss() {
  if (rotorSound) {
    rotorSound->Stop();
    // The group must let go of the sound before it is released, or it would keep a pointer to a
    // dead instance.
    GameSoundGroup.RemoveChild(rotorSound);
    if (qzSoundSystem* sound = qzEngineSound()) sound->ReleaseInstance(rotorSound);
    rotorSound = nullptr;
  }
  if (box.GetWorld()) box.RemoveFromWorld(box.GetWorld());
  model.reset();
}

void qzChopperBoss::Spawn(const qzVector3& position, const qzQuaternion& rotation,
                          const std::vector<int32_t>& targetList, int32_t entityId) {
  if (g_gameSession) box.AddToWorld(&g_gameSession->World().Physics());
  box.SetPosition(position);
  qzQuaternion q = rotation;
  // A rotation too short or not finite is replaced by the default one, so the box gets no unusable
  // pose.
  if (!qzboss::Normalized(q)) q = qzQuaternion();
  box.SetQuaternion(q);
  targets = targetList;
  state = FlyingIn;
  if (qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr) {
    // The records go out under GetId(), so a client's copy has to be spawned with the host's ID to
    // receive them.
    if (entityId) scene->AddEntityWithId(this, entityId);
    else scene->AddEntity(this);
  }
  if (rotorSound) {
    rotorSound->Set3DPosition(position);
    rotorSound->Play(true);
  }
}

int32_t qzChopperBoss::Release(void*) {
  Destroy();
  return 1;
}

int32_t qzChopperBoss::OnOrientation(void* data, int32_t size) {
  if (auto* answer = PayloadAs<qzOrientation>(data, size)) {
    answer->position = box.GetPosition();
    answer->rotation = box.GetQuaternion();
  }
  return 1;
}

int32_t qzChopperBoss::OnGetGeometry(void* data, int32_t size) {
  if (auto* answer = PayloadAs<qzGetGeometry>(data, size)) answer->geom = &box;
  return 1;
}

int32_t qzChopperBoss::OnTargetMessage(void* data, int32_t size) {
  auto* answer = PayloadAs<qzTargetMessage>(data, size);
  if (!answer) return 1;
  *answer = qzTargetMessage();
  // The answer was just reset, so fields not filled here, such as velocity, hold their defaults
  // and not what the asker left in them.
  answer->geom = &box;
  answer->position = box.GetPosition();
  answer->rotation = box.GetQuaternion();
  answer->health = health;
  answer->maxHealth = maxHealth;
  answer->targetWeight = 1.0f;
  return 1;
}

// Asks every candidate for its weight and keeps the highest. The comparison is strict and starts
// from 0: weights 0.5, 1 and 1 pick the second candidate, and a weight of 0 is never picked.
int32_t qzChopperBoss::ChooseTarget() {
  qzScene* scene = GetScene();
  int32_t best = 0;
  float bestWeight = 0.0f;
  for (int32_t entry : targets) {
    std::vector<int32_t> candidates;
    GetTriggerTargets(scene, entry, &candidates, 0);
    // An entry that stands for no trigger targets is taken as an entity ID itself.
    if (candidates.empty()) candidates.push_back(entry);
    for (int32_t candidate : candidates) {
      qzTargetMessage answer;
      if (SendTargetMessage(scene, candidate, &answer, 0) && answer.targetWeight > bestWeight) {
        best = candidate;
        bestWeight = answer.targetWeight;
      }
    }
  }
  return best;
}

int32_t qzChopperBoss::Update(void* data, int32_t size) {
  const auto* update = PayloadAs<qzUpdate>(data, size);
  // A time that is not finite would spoil the pose and every timer it is added to.
  if (!update || !std::isfinite(update->time)) return 1;
  const float dt = update->time;

  if (model) {
    for (qzMeshNode& node : model->Nodes()) {
      if (NameIs(node.name, u"Heli blades [main]")) node.orientation.RotateAxisAngle(qzVector3(0, 1, 0), kRotorTurn);
      else if (NameIs(node.name, u"Heli blades [back]"))
        node.orientation.RotateAxisAngle(qzVector3(1, 0, 0), kRotorTurn);
      else continue;
      // The turns pile up on the same quaternion update after update; bringing it back to unit
      // length keeps rounding errors from growing.
      qzboss::Normalized(node.orientation);
    }
  }

  const bool local = qzboss::LocalControl();
  if (local) {
    const int32_t best = ChooseTarget();
    // With nothing to aim at, movement, records and smoke wait for an update that finds a target;
    // the rotor has already turned.
    if (!best) return 1;
    currentTarget = best;
  }

  qzVector3 pos = box.GetPosition();
  qzQuaternion rot = box.GetQuaternion();
  qzScene* scene = GetScene();
  qzTargetMessage target;
  // ChooseTarget keeps only the ID, so the pose and velocity are asked for again. On a client the
  // ID came with the last qzChopperData record.
  SendTargetMessage(scene, currentTarget, &target, 0);

  qzNetHostNode* host = g_gameSession ? g_gameSession->hostScene : nullptr;
  if (host) {
    syncTimer -= dt;
    // The timer starts at 0, so the first update with time in it sends at once. After that it
    // restarts from 1: steps of 0.3 give 0.7, 0.4, 0.1, -0.2, a record every fourth update. The
    // pose sent is the one before this update's move.
    if (syncTimer < 0.0f) {
      qzChopperData record;
      record.position = pos;
      record.rotation = rot;
      record.target = currentTarget;
      const qzChopperDataBytes bytes = EncodeChopperData(record);
      host->SendReliable(GetId(), qzChopperDataMessage.id, bytes.data(), kChopperDataSize, 0);
      syncTimer = 1.0f;
    }
  }

  qzQuaternion facing;
  switch (state) {
    case FlyingIn: {
      const qzVector3 d = Unit(pos - target.position);
      // At right angles to the line to the target, and level: a boss on the target's +x side has d
      // = (1, 0, 0) and side = (0, 0, -1), so a step of 0.02 moves it 5 units towards -z.
      const qzVector3 side(d.z, 0.0f, -d.x);
      pos = pos + side * (dt * 250.0f);
      // Straight above or below the target side is zero, Facing fails and the rotation stays as it
      // was.
      if (Facing(side * -1.0f, facing)) rot.Slerp(facing, dt, rot);
      rot.RotateAboutFixedY(RandomRange(-1.0f, 1.0f) * dt * 0.1f);
      rot.RotateAboutZ(RandomRange(-1.0f, 1.0f) * dt * 0.1f);
      rot.RotateAboutNegX(RandomRange(-1.0f, 1.0f) * dt * 0.1f);
      // This state lasts a single update; the values set here make the first burst wait 3.5
      // seconds.
      state = Attacking;
      burstCount = 0;
      pauseTimer = 3.5f;
      shotTimer = 0.0f;
      break;
    }
    case Attacking: {
      const qzVector3 d = pos - target.position;
      // The distance is measured level, but the move follows the full line, so height closes too.
      // From 1200 units out a step of 0.02 brings the boss 10 units nearer; within 1000 it hovers.
      if (std::sqrt(d.x * d.x + d.z * d.z) > 1000.0f) pos = pos - Unit(d) * (dt * 500.0f);
      // The forward axis is turned along d, away from the target, just as FlyingIn turns it
      // against its motion. A step of 0.02 covers 4 per cent of the remaining turn.
      if (Facing(Unit(d), facing)) rot.Slerp(facing, 2.0f * dt, rot);
      // A client's rockets come from OnChopperRocket; firing here as well would double them.
      if (!local) break;
      if (burstCount == 0) {
        pauseTimer -= dt;
        if (pauseTimer < 0.0f) {
          // The cast cuts off the fraction, so 4.8 gives a burst of 4 rockets. The next pause is
          // drawn now but counts down only once burstCount is back at 0.
          burstCount = static_cast<int32_t>(RandomRange(2.0f, 7.0f));
          pauseTimer = RandomRange(5.0f, 10.0f);
        }
      } else if (burstCount > 0) {
        // Three seconds ahead of the target.
        const qzVector3 aim = target.position + target.velocity * 3.0f;
        shotTimer -= dt;
        // FlyingIn left shotTimer at 0, so the first burst opens without delay; later rockets
        // follow 0.25 to 1 second apart.
        if (shotTimer < 0.0f) {
          qzVector3 direction = Unit(aim - pos);
          direction.x += RandomRange(-1.0f, 1.0f) * 0.02f;
          direction.y += RandomRange(-1.0f, 1.0f) * 0.02f;
          direction.z += RandomRange(-1.0f, 1.0f) * 0.02f;
          // The spread of up to 0.02 an axis, about 20 units at a range of 1000, changes the
          // length, so the direction is made unit again.
          direction = Unit(direction);
          Fire(pos, direction);
          --burstCount;
          shotTimer = RandomRange(0.25f, 1.0f);
          if (host) {
            qzChopperRocket record;
            record.position = pos;
            // The direction goes out with its spread already in it, so clients fire along the same
            // line without drawing random numbers.
            record.direction = direction;
            const qzChopperRocketBytes bytes = EncodeChopperRocket(record);
            host->SendReliable(GetId(), qzChopperRocketMessage.id, bytes.data(), kChopperRocketSize, 0);
          }
        }
      }
      break;
    }
    case Falling: {
      // A steady sink without acceleration: 2 units for a step of 0.02.
      pos.y -= 100.0f * dt;
      rot.RotateAboutFixedY(10.0f * dt);
      rot.RotateAboutFixedAxis(qzVector3(1, 0, 0), RandomRange(-1.0f, 1.0f) * dt * 5.0f);
      rot.RotateAboutFixedAxis(qzVector3(0, 0, 1), RandomRange(-1.0f, 1.0f) * dt * 5.1f);
      break;
    }
    default: break;
  }

  // A target's answer may carry values that are not finite; the box then keeps its last good
  // position, and likewise its rotation.
  if (Finite(pos)) box.SetPosition(pos);
  if (qzboss::Normalized(rot)) box.SetQuaternion(rot);
  if (rotorSound) rotorSound->Set3DPosition(box.GetPosition());
  Smoke(dt, box.GetPosition());
  return 1;
}

// Serves both the boss's own shots and those a host reports. The rocket gets currentTarget, so on
// a client the target from the last qzChopperData record counts.
void qzChopperBoss::Fire(const qzVector3& position, const qzVector3& direction) {
  if (qzSoundSystem* sound = qzEngineSound())
    sound->PlaySoundAt(u"Rocket_Start.WAV", position, 500.0f, 2500.0f, GameSoundGroup.GetVolume());
  qzRocket::CreateTargeted(&box, position, direction, 0.0f, currentTarget);
}

void qzChopperBoss::Smoke(float dt, const qzVector3& position) {
  const float r = maxHealth > 0.0f ? health / maxHealth : 0.0f;
  // Written as a negation so that a ratio that is not a number also gives no smoke.
  if (!(r < 0.4f)) return;
  SmokeMaker* maker = qzShared.smokeMaker;
  if (!maker) return;
  qzColour colour{1.0f, 1.0f, 1.0f, 1.0f};
  uint16_t blend = qzParticleBlendModulate;
  // Of 4000 health, below 1600 the smoke is white and additive, below 1000 white and modulating,
  // below 200 black and modulating.
  if (r < 0.05f) colour = qzColour{0.0f, 0.0f, 0.0f, 1.0f};
  else if (!(r < 0.25f)) blend = qzParticleBlendAdd;
  const float wanted = std::ceil(dt * 64.0f);
  // A step of 0.02 asks for 1.28 puffs and gets 2. The limit is applied while the number is still
  // a float, because casting one too large for int32_t is undefined.
  const int32_t count = wanted > 0.0f ? static_cast<int32_t>(std::min(wanted, float(kMostPuffs))) : 0;
  for (int32_t i = 0; i < count; ++i) {
    const float ox = RandomRange(-0.5f, 0.5f), oy = RandomRange(0.0f, 1.0f), oz = RandomRange(-0.5f, 0.5f);
    const float vx = 50.0f * RandomRange(0.0f, 1.0f), vy = 20.0f + 30.0f * RandomRange(0.0f, 1.0f);
    const float vz = RandomRange(-5.0f, 5.0f);
    qzParticle* puff = maker->Allocate(1);
    if (!puff) continue;
    puff->position = position + qzVector3(ox, oy, oz);
    puff->velocity = qzVector3(vx, vy, vz);
    puff->colour = colour;
    puff->blend = blend;
  }
}

int32_t qzChopperBoss::OnVisTest(void* data, int32_t size) {
  if (auto* test = PayloadAs<qzVisTest>(data, size)) {
    // Reports itself visible to every test, so this answer never culls the boss.
    test->answered = 1;
    test->visible = 1;
  }
  return 1;
}

int32_t qzChopperBoss::OnRender(void* data, int32_t size) {
  const auto* render = PayloadAs<qzRender>(data, size);
  // Draws only in passes whose bit is in the mask for the style: a mask of 5 draws for passBit 4
  // but not for 2.
  if (!render || !model || !(model->SelectStyle(render->style) & render->passBit)) return 1;
  model->Render(box.GetTransform(), render->pass, render->style);
  return 1;
}

int32_t qzChopperBoss::OnDamage(void* data, int32_t size) {
  const auto* damage = PayloadAs<qzDamageMessage>(data, size);
  // Health is set to exactly 0 at death, so this test ignores later hits and the kill is reported
  // once.
  if (!damage || health == 0.0f) return 1;
  const float x = ScaleDamage(damage->amount, damage->kind, kBossTargetKind);
  // Bullets count for a tenth: 50 after scaling takes 5 health.
  const float taken = damage->kind == qzDamageBullet ? x * 0.1f : x;
  if (!std::isfinite(taken)) return 1;
  health -= taken;
  if (health > 0.0f) return 1;
  health = 0.0f;
  state = Falling;
  qzEntityKilled killed;
  // Damage without a source names the boss as its own killer.
  killed.killer = damage->source ? damage->source->GetId() : GetId();
  killed.killed = GetId();
  // A listener may answer by leaving the list: tell the ones there now.
  const std::vector<int32_t> told = listeners;
  for (int32_t listener : told) {
    // Each listener gets a fresh copy, so one that writes to the message cannot change what the
    // next one reads.
    qzEntityKilled message = killed;
    SendEntityKilled(GetScene(), listener, &message, 0);
  }
  return 1;
}

int32_t qzChopperBoss::OnAddEntityListener(void* data, int32_t size) {
  const auto* m = PayloadAs<qzEntityListener>(data, size);
  // An ID is held once however often it is added, so its listener hears of the kill only once.
  if (m && std::find(listeners.begin(), listeners.end(), m->listenerId) == listeners.end())
    listeners.push_back(m->listenerId);
  return 1;
}

int32_t qzChopperBoss::OnDelEntityListener(void* data, int32_t size) {
  if (const auto* m = PayloadAs<qzEntityListener>(data, size))
    listeners.erase(std::remove(listeners.begin(), listeners.end(), m->listenerId), listeners.end());
  return 1;
}

int32_t qzChopperBoss::OnChopperData(void* data, int32_t size) {
  qzChopperData record;
  // Both checks run on a local record, so a refused one leaves the boss untouched. Normalized also
  // brings the rotation to unit length for the box.
  if (!DecodeChopperData(data, size, record) || !qzboss::Normalized(record.rotation)) {
    LogWarning(g_logHub, "qzChopperBoss %d: a qzChopperData record of %d bytes is refused", GetId(), size);
    return 1;
  }
  box.SetPosition(record.position);
  box.SetQuaternion(record.rotation);
  currentTarget = record.target;
  return 1;
}

int32_t qzChopperBoss::OnChopperRocket(void* data, int32_t size) {
  qzChopperRocket record;
  if (!DecodeChopperRocket(data, size, record)) {
    LogWarning(g_logHub, "qzChopperBoss %d: a qzChopperRocket record of %d bytes is refused", GetId(), size);
    return 1;
  }
  // The host sends a unit direction; a rocket flies at its own speed along it.
  const qzVector3 direction = Unit(record.direction);
  // Starts from the position in the record, since this copy's own pose may have drifted from the
  // host's.
  Fire(record.position, direction == qzVector3() ? record.direction : direction);
  return 1;
}
