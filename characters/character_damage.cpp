// The character's contacts (the box pushed out of what it touches, the kick
// sphere hurting what it meets), damage with blood, hit reactions and death,
// the visibility answer with its shadow, and drawing.
#include <algorithm>
#include <cmath>

#include "characters/character.h"
#include "effects/messages/entity_messages.h"
#include "effects/particles/particle_makers.h"
#include "effects/view_ray.h"
#include "engine/log/log_hub.h"
#include "engine/maths/random.h"
#include "engine/physics/physics_messages.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/option_values.h"
#include "render/models/mesh.h"
#include "render/models/skeleton.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/session_shared.h"
#include "world/session/world_scene.h"

// Sorts contacts by which of the character's geoms they concern. Kick spheres pass damage on
// through qzLimbHit. For the box itself nothing moves here: a push is noted in corrections, and
// Collide applies the list once the collision pass is over.
int32_t qzCharacter::OnContact(void* data) {
  auto& contact = *static_cast<qzContactInfo*>(data);
  // The character never makes contact joints: what it touches is not pushed.
  contact.accept = 0;
  const auto isLimb = [&](const qzPhysicsGeom* geom) {
    for (const qzHitSphere& sphere : hitSpheres)
      if (sphere.geom.get() == geom) return true;
    return false;
  };
  if (isLimb(contact.otherGeom)) return 1;
  if (isLimb(contact.ownGeom)) {
    if (contact.otherGeom != this) qzLimbHit(*this, contact, kickVictims, 500.0f, 0);
    return 1;
  }
  if (contact.ownGeom != this) return 1;
  float depth = contact.depth;
  // Written as a negated test so that a depth that is not a number is dropped together with zero
  // and negative ones.
  if (!(depth > 0.0f)) return 1;
  // What is not world geometry pushes the character out by half as much.
  if (!(contact.otherGeom && (contact.otherGeom->GetCategoryBits() & 0x1))) depth *= 0.5f;
  const qzPlane plane = qzPlane::FromNormalPoint(contact.position, contact.normal);
  for (qzContactCorrection& c : corrections) {
    // Nearly the same plane (a corner's second point): pushed out once.
    if (std::fabs(c.normal.x - plane.normal.x) <= 0.1f && std::fabs(c.normal.y - plane.normal.y) <= 0.1f &&
        std::fabs(c.normal.z - plane.normal.z) <= 0.1f && std::fabs(c.distance - plane.d) <= 1.0f) {
      // Depths of 2 and 3 against one floor leave a single push of 3; two entries would add up to
      // 5 in Collide.
      c.depth = std::max(c.depth, depth);
      return 1;
    }
  }
  corrections.push_back(qzContactCorrection{plane.normal, plane.d, depth});
  // A normal within about 45 degrees of straight up counts as ground. verticalSpeed is positive
  // downwards, as OnUpdate subtracts it, so landing cuts a long fall back to a small pull instead
  // of letting the speed build up.
  if (plane.normal.y > 0.707f) verticalSpeed = 10.0f;
  return 1;
}

// A victim is hurt once for as long as its id stays in victims; the list must be emptied before
// the same victim can be hit again.
void qzLimbHit(qzEntity& attacker, const qzContactInfo& contact, std::vector<int32_t>& victims, float amount,
               int32_t hitZone) {
  qzEntity* victim =
      contact.otherOwner ? contact.otherOwner : (contact.otherGeom ? contact.otherGeom->GetOwner() : nullptr);
  if (!victim || std::find(victims.begin(), victims.end(), victim->GetId()) != victims.end()) return;
  victims.push_back(victim->GetId());
  qzExtDamageMessage hit;
  hit.damage.source = &attacker;
  hit.damage.onlyGeom = contact.otherGeom;
  hit.damage.amount = amount;
  hit.damage.kind = qzDamageCrush;
  hit.damage.hitZone = hitZone;
  hit.impactPosition = contact.position;
  qzVector3 away;
  if (const auto* box = dynamic_cast<const qzPhysicsGeom*>(&attacker)) away = box->GetPosition() - contact.position;
  hit.impactDirection = Normalised(away);
  DeliverExtDamageMessage(victim, &hit, 0);
}

// Turns damage into particles at two per point and carries the rounding over as a debt. From zero,
// an amount of 1.2 gives 2.4, which makes three particles and leaves -0.6; a following 0.2 raises
// that to -0.2 and makes none.
void qzBleed(float& accumulator, const qzVector3& at, float amount) {
  accumulator += 2.0f * amount;
  BloodMaker* blood = qzShared.bloodMaker;
  // A huge or endless amount stops at one group's worth of particles.
  const int32_t most = blood ? blood->capacity : 0;
  int32_t made = 0;
  while (accumulator > 0.0f && made < most) {
    const float vx = RandomRange(-0.5f, 0.5f), vy = RandomRange(-0.5f, 0.75f), vz = RandomRange(-0.5f, 0.5f);
    if (qzParticle* p = blood->Allocate(1)) {
      p->position = at;
      p->velocity = qzVector3(vx, vy, vz) * 30.0f;
    }
    accumulator -= 1.0f;
    ++made;
  }
  // Drops what the particle limit left over, and an infinite or non-number total, which would
  // otherwise stay in the accumulator for later hits.
  if (!std::isfinite(accumulator) || accumulator > 0.0f) accumulator = 0.0f;
}

void qzCharacter::Bleed(const qzVector3& at, float amount) { qzBleed(bloodAccumulator, at, amount); }

int32_t qzCharacter::OnExtDamage(void* data) {
  // Exactly 0 means dead: Die stores that value in place of a negative remainder.
  if (health == 0.0f) return 1;
  auto& record = *static_cast<qzExtDamageMessage*>(data);
  Bleed(record.impactPosition, record.damage.amount);
  const int32_t zone = record.damage.hitZone;
  // The reaction is set before OnDamage, so a fatal blow to either zone reaches Die with
  // hitReaction already true and skips the halt there.
  if (zone == 1 || zone == 2) {
    PlayIfNotCurrent(ClipOf(zone == 1 ? kHitH : kHitL), 0.0f, 1, 0.1f, 1.0f);
    hitReaction = true;
    hitReactionTime = TopClipLength();
  }
  return OnDamage(&record.damage);
}

int32_t qzCharacter::OnDamage(void* data) {
  if (health == 0.0f) return 1;
  const auto& record = *static_cast<const qzDamageMessage*>(data);
  const float damage = ScaleDamage(record.amount, record.kind, qzCharacterTargetKind);
  health -= damage;
  if (qzDriver* driver = Driver()) {
    const qzPlayer* player = Player();
    // Losing a quarter of maxHealth adds a flash of 2.5; a player sitting in a car gets none from
    // here.
    if (player && !player->inCar) driver->AddDamageFlash(damage / maxHealth * 10.0f);
  }
  // The cooldown runs down in OnUpdate. It is set again even when no sound could be played, so the
  // console message keeps the same pace.
  if (hitSoundCooldown < 0.0f) {
    if (hitSoundNames.empty()) {
      ConsolePrintf(g_logHub, "No hitsounds for character");
    } else {
      const size_t pick = static_cast<size_t>(RandomInt()) % hitSoundNames.size();
      if (qzSoundSystem* sound = g_engine ? g_engine->Sound() : nullptr)
        sound->PlaySound(hitSoundNames[pick], ::effectsVolume.value);
    }
    hitSoundCooldown = RandomRange(1.0f, 2.0f);
  }
  if (health > 0.0f) return 1;
  Die(record);
  return 1;
}

void qzCharacter::Die(const qzDamageMessage& damage) {
  if (!jumping && !attacking && !hitReaction) {
    forwardInput = sideInput = 0.0f;
    StopRunSounds();
    const bool pose = FiringPose();
    if (pose || idleTime < 3.0f) PlayIfNotCurrent(ClipOf(PairEntry(kIdle, pose)), 0.0f, -1, 0.1f, 1.0f);
  }
  health = 0.0f;
  skeleton->PlayAnimation(ClipOf(damage.hitZone == 2 ? kDieB : kDieF), 0.0f, 1, 0.25f, 1.5f);
  qzEntityKilled killed;
  // Without a source the character is named as its own killer.
  killed.killer = damage.source ? damage.source->GetId() : GetId();
  killed.killed = GetId();
  // A listener may leave the list while it hears of the death.
  const std::vector<int32_t> told = listeners;
  for (int32_t listener : told) SendEntityKilled(GetScene(), listener, &killed, 0);
}

int32_t qzCharacter::OnVisTest(void* data) {
  auto& test = *static_cast<qzVisTest*>(data);
  test.answered = 1;
  test.visible = active ? 1 : 0;
  if (!active) return 1;
  qzVector3 ground = position;
  if (qzViewRay* ray = qzShared.viewRay) {
    ray->Set(GetPosition(), qzVector3(0.0f, -1.0f, 0.0f));
    ray->CastNearest(1000.0f, ground);
  }
  // The decal is a level square, 20 units a side, held 1 unit above the ground point; its corners
  // run in the order of the uv table below.
  const float y = ground.y + 1.0f;
  shadowDecal.corners[0] = qzVector3(ground.x - 10.0f, y, ground.z - 10.0f);
  shadowDecal.corners[1] = qzVector3(ground.x - 10.0f, y, ground.z + 10.0f);
  shadowDecal.corners[2] = qzVector3(ground.x + 10.0f, y, ground.z - 10.0f);
  shadowDecal.corners[3] = qzVector3(ground.x + 10.0f, y, ground.z + 10.0f);
  const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    shadowDecal.uv[i][0] = uv[i][0];
    shadowDecal.uv[i][1] = uv[i][1];
  }
  shadowDecal.Queue();
  return 1;
}

int32_t qzCharacter::OnRender(void* data) {
  const auto& render = *static_cast<const qzRender*>(data);
  // Passes up to 20 draw nothing; pass 21 reaches the models as pass 1.
  if (render.pass <= 20) return 1;
  const int32_t pass = render.pass - 20;
  const qzMatrix m = ModelMatrix();
  skeleton->Draw(m, pass, render.style);
  // The flame shows within 0.075 s either side of a grenade launch, and during fire while OnUpdate
  // has flashOn set. Otherwise it is still rendered, with a fader of 0.
  const float fader = std::fabs(launchCountdown) < 0.075f || (firing && flashOn) ? 1.0f : 0.0f;
  for (const qzGunPosition& gun : gunPositions) {
    qzVector3 muzzle, direction;
    Muzzle(gun, muzzle, direction);
    qzMatrix place;
    qzMatrix::FromForward(Normalised(direction.TransformNormal(m)), place);
    place.m[3][0] = muzzle.x;
    place.m[3][1] = muzzle.y;
    place.m[3][2] = muzzle.z;
    flameModel->SetValue(alphaFaderId, fader);
    flameModel->Render(place, pass, render.style);
  }
  return 1;
}
