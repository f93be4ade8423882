// The script pedestrian's update: its guns' flashes and shots, attacks up
// close, following and fighting its target, and its bursts of fire.
#include <cmath>

#include "characters/pedestrian_type.h"
#include "characters/script_ped.h"
#include "effects/messages/entity_messages.h"
#include "effects/projectiles/bullet.h"
#include "effects/projectiles/missile.h"
#include "effects/shells/shell.h"
#include "effects/view_ray.h"
#include "engine/maths/random.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "render/models/animation.h"
#include "render/models/camera.h"
#include "render/models/skeleton.h"
#include "world/city/world_object.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

// The main camera lies farther than this from a body that goes.
constexpr float kFarDeadSq = 4000.0f * 4000.0f;
// Fighting: beyond this the pedestrian stands; within the near one it
// stands and fires without looking.
constexpr float kFightReachSq = 1000000.0f;
// 100 units squared, since Fight compares squared distances and needs no root; the reach above is
// 1000 units.
constexpr float kFightNearSq = 10000.0f;

void PlayAt(const qzWideString& name, const qzVector3& at, float nearest, float farthest) {
  if (qzSoundSystem* sound = g_engine ? g_engine->Sound() : nullptr)
    sound->PlaySoundAt(name, at, nearest, farthest, GameSoundGroup.GetVolume());
}

}  // namespace

// Scatters shots round the forward axis. An offset of 0.04 square to a forward of length one turns
// the shot by about 2.3 degrees, or 4 units aside at a distance of 100.
qzVector3 qzScriptPed::ShotDirection() const {
  const float x = RandomRange(-0.04f, 0.04f), y = RandomRange(-0.04f, 0.04f), z = RandomRange(-0.04f, 0.04f);
  return Normalised(ForwardAxis() + qzVector3(x, y, z));
}

void qzScriptPed::Shell(const qzVector3& at) const {
  // Each number is drawn in its own declarator because function arguments have no fixed order of
  // evaluation; drawn inside the call, they could land on different axes.
  const float ex = RandomRange(-0.25f, 0.25f) - 0.5f, ey = RandomRange(-0.25f, 0.25f) + 1.0f;
  const float ez = RandomRange(-0.25f, 0.25f);
  // Normalising first gives every shell the same speed of 100. The middle draw (-0.5, 1, 0) leaves
  // at about 45 along negative x and 89 upwards, in the pedestrian's own axes.
  const qzVector3 eject = Normalised(qzVector3(ex, ey, ez)).TransformNormal(GetRotation()) * 100.0f;
  const float wx = RandomRange(-10.0f, 10.0f), wy = RandomRange(-10.0f, 10.0f), wz = RandomRange(-10.0f, 10.0f);
  qzShell::Create(at, qzQuaternion::Identity, eject, qzVector3(wx, wy, wz), nullptr);
}

// Runs before Shoot in the same update. For an automatic the flash is only a flicker during a
// burst; for the other guns it is the trigger that Shoot waits for and clears.
void qzScriptPed::FlashGuns(float dt) {
  if (!firing || attacking) {
    for (qzPedGun& gun : guns) gun.flash = false;
    return;
  }
  for (qzPedGun& gun : guns) {
    if (gun.kind == qzPedGun::kAutomatic) {
      if (!burstOn) {
        gun.flash = false;
        continue;
      }
      gun.timer -= dt;
      if (gun.timer <= 0.0f) {
        gun.flash = !gun.flash;
        // Each on or off phase lasts 0.025 to 0.075 seconds, so the flicker is uneven.
        gun.timer = RandomRange(0.025f, 0.075f);
      }
    } else {
      gun.timer -= dt;
      if (gun.timer <= 0.0f) gun.flash = true;
    }
  }
}

void qzScriptPed::Shoot(float dt) {
  const qzVector3 feet = GetPosition();
  for (qzPedGun& gun : guns) {
    qzVector3 muzzle, direction;
    Muzzle(gun, muzzle, direction);
    switch (gun.kind) {
      case qzPedGun::kAutomatic:
        if (!burstOn) break;
        autoFireTime += dt;
        // Fires one bullet for each 0.05 seconds of stored time above 0.1, so a long frame yields
        // several. From 0.08, a frame of 0.13 makes 0.21: three bullets leave and 0.06 remains.
        while (autoFireTime > 0.1f) {
          qzBullet::Create(this, muzzle, ShotDirection(), true, 0.25f);
          Shell(feet);
          autoFireTime -= 0.05f;
        }
        break;
      case qzPedGun::kPistol:
        if (!gun.flash) break;
        qzBullet::Create(this, muzzle, ShotDirection(), true, 1.0f);
        Shell(feet);
        gun.flash = false;
        // Added rather than assigned, so the overshoot is not lost: a timer at -0.02 with a 1
        // second clip waits 0.98 seconds, and the rate holds at any frame rate.
        gun.timer += CurrentClipLength();
        break;
      default:
        if (!gun.flash) break;
        // The rocket starts straight ahead without scatter and is given the target's id.
        qzRocket::CreateTargeted(this, muzzle, ForwardAxis(), 0.0f, targetId);
        gun.flash = false;
        gun.timer += CurrentClipLength();
        break;
    }
  }
}

// The hit spheres are tested even in the update that ends the attack, so its last frame still
// counts.
void qzScriptPed::Attack(float dt) {
  attackTime -= dt;
  if (attackTime <= 0.0f) attacking = false;
  qzCollideHitSpheres(hitSpheres, *skeleton, ModelMatrix());
}

// The caller must make sure there is at least one attack animation, as the remainder below divides
// by their count.
void qzScriptPed::StartAttack() {
  const size_t count = type->attackAnimations.size();
  const size_t i = static_cast<size_t>(RandomInt()) % count;
  // The first highAttackCount animations are zone 1 and the rest zone 2: with 3 high attacks out
  // of 5, indices 0 to 2 give 1, and 3 and 4 give 2.
  attackZone = static_cast<int32_t>(i) < type->highAttackCount ? 1 : 2;
  attacking = true;
  kickVictims.clear();
  skeleton->PlayAnimation(type->attackAnimations[i].get(), 0.0f, 1, 0.25f, 1.0f);
  // Sounds pair with animations by index; an attack beyond the end of the sound list is silent.
  if (i < type->attackSounds.size()) PlayAt(type->attackSounds[i], GetPosition(), 100.0f, 500.0f);
  // Read after PlayAnimation, so that the time is that of the attack clip and not of the clip
  // before it.
  attackTime = CurrentClipLength();
}

void qzScriptPed::FollowTarget(float dt) {
  qzScene* scene = GetScene();
  if (targetId == 0 || !scene->FindEntity(targetId)) return;
  qzTargetMessage answer;
  if (!SendTargetMessage(scene, targetId, &answer, 0)) return;
  const qzVector3 feet = GetPosition();
  // A target without geometry or without any maximum health counts as seen with no ray cast; one
  // whose health has reached 0 counts as out of sight.
  if (!answer.geom || answer.maxHealth == 0.0f) {
    targetInSight = true;
  } else if (answer.health == 0.0f) {
    targetInSight = false;
  } else {
    // The ray is cast about four times a second, and the last answer holds in between.
    sightTimer -= dt;
    if (sightTimer < 0.0f) {
      qzViewRay* ray = qzShared.viewRay;
      if (ray) {
        const qzVector3 eye = feet + qzVector3(0.0f, 10.0f, 0.0f);
        ray->Set(eye, Normalised(answer.position - eye));
        ray->target = answer.geom;
        targetInSight = ray->Test(nullptr, 10000.0f);
        // The view ray is shared, so the target is cleared lest the next user inherit it.
        ray->target = nullptr;
      }
      sightTimer = 0.25f;
    }
  }
  // Must precede the reset below: StartFire compares the two to tell a new burst from a continuing
  // one.
  wasFiring = firing;
  firing = false;
  if (!targetInSight) {
    SetState(kIdle);
    return;
  }
  targetNode.position = answer.position;
  // A squared distance that ignores height, hence the squared limits below.
  const float h = HorizontalDistanceSq(feet, answer.position);
  const float r = answer.radius;
  const bool shooter = mode == kModeStandShoot || mode == kModeWalkShoot || mode == kModeRunShoot;
  const bool close = closeRunner || (shooter && h < (r + 1.0f) * (r + 1.0f));
  const float margin = closeRunner && (mode == kModeWalkShoot || mode == kModeRunShoot) ? 1.0f : 5.0f;
  if (!attacking && h > (r + margin) * (r + margin)) {
    // Modes without an approach of their own, such as stand and fight, keep -1 and leave the state
    // as it is.
    int32_t approach = -1;
    switch (mode) {
      case kModeWalk: approach = kWalk; break;
      case kModeRun: approach = kRun; break;
      case kModeStandShoot: approach = kStandShoot; break;
      case kModeWalkShoot: approach = kWalkShoot; break;
      case kModeRunShoot: approach = kRunShoot; break;
      case kModePray: approach = kPray; break;
      default: break;
    }
    if (approach >= 0) {
      SetState(approach);
      // Started once: played again every frame it would never move.
      if (customAnimationFlag && customAnimation) PlayIfNotCurrent(customAnimation, 0.0f, -1, 1.0f);
    }
  } else if (mode == kModeWalk || mode == kModeRun) {
    SetState(kIdle);
  } else {
    SetState(kStandShoot);
    if (close && !attacking && !type->attackAnimations.empty()) StartAttack();
  }
  // Comes after the state change, since StartFire times the first shots by the clip now playing.
  if (shooter) StartFire();
  if (mode == kModeFight) Fight(answer);
}

void qzScriptPed::Fight(const qzTargetMessage& answer) {
  const qzVector3 feet = GetPosition();
  const qzVector3 apart = answer.position - feet;
  const float d2 = Dot(apart, apart);
  if (!(d2 < kFightReachSq)) {
    SetState(kIdle);
    return;
  }
  const qzVector3 origin = feet + qzVector3(0.0f, 13.0f, 4.5f).TransformNormal(GetRotation());
  qzVector3 aim = answer.position - origin;
  aim.y = 0.0f;
  aim = Normalised(aim);
  // Read before the SetState calls below can change it.
  const bool standingOrRunning = state == kStandShoot || state == kRunShoot;
  if (standingOrRunning && d2 < kFightNearSq) {
    SetState(kStandShoot);
    StartFire();
    return;
  }
  bool clear = false;
  if (qzViewRay* ray = qzShared.viewRay) {
    ray->Set(origin, aim);
    ray->target = answer.geom;
    clear = ray->Test(standingOrRunning ? qzDynamicObjectSpace.get() : nullptr, 50000.0f);
    ray->target = nullptr;
  }
  if (!clear) {
    SetState(kIdle);
    return;
  }
  if (strafeFirst) {
    const qzVector3 fromNode = toNode ? Normalised(feet - toNode->position) : qzVector3();
    // Above 0.95 the line to the path node lies within about 18 degrees of the aim, either way, so
    // strafing gives way to running. With no node the vector is zero and it strafes.
    if (std::fabs(Dot(aim, fromNode)) > 0.95f) {
      strafeFirst = false;
      SetState(kRunShoot);
    } else {
      SetState(kStrafeShoot);
    }
  } else {
    SetState(kRunShoot);
  }
  StartFire();
}

void qzScriptPed::Burst(float dt) {
  if (!firing) {
    if (fireSound) fireSound->StopAndRewind();
    return;
  }
  const qzVector3 feet = GetPosition();
  // Nothing here resets the flag, so this single shot sound marks only the first time the
  // pedestrian opens fire.
  if (!firstShotSoundPlayed) {
    firstShotSoundPlayed = true;
    if (!type->gunFireSounds.empty())
      PlayAt(type->gunFireSounds[static_cast<size_t>(RandomInt()) % type->gunFireSounds.size()], feet, 250.0f, 1000.0f);
  }
  // The timer starts at 0, so the first firing update already switches a burst on; bursts and
  // pauses then alternate, each 0.5 to 1.5 seconds long.
  burstTimer -= dt;
  if (burstTimer <= 0.0f) {
    burstTimer = RandomRange(0.5f, 1.5f);
    burstOn = !burstOn;
    if (burstOn) {
      // The gunfire scares the walkers round where it is fired.
      alertDetector.sphere.SetPosition(feet);
      alertDetector.sphere.Enable();
    } else {
      alertDetector.sphere.Disable();
    }
  }
  if (!fireSound) return;
  if (burstOn) {
    fireSound->Set3DPosition(feet);
    // Play is called only when the sound is silent, so a burst is not restarted every frame while
    // its position follows the feet.
    if (!fireSound->IsPlaying()) fireSound->Play(true);
  } else {
    fireSound->StopAndRewind();
  }
}

// Flashes and shots use the firing flag left by the previous update; FollowTarget then decides it
// anew and Burst acts on the new value. The base update comes last and so sees the state chosen
// here.
int32_t qzScriptPed::OnUpdate(void* data) {
  if (!data || !skeleton) return 1;
  const float dt = static_cast<const qzUpdate*>(data)->time;
  const qzCamera* camera = g_gameSession ? g_gameSession->World().camera : nullptr;
  if (IsDead() && camera) {
    const qzVector3 d = camera->Position() - GetPosition();
    if (Dot(d, d) > kFarDeadSq) {
      Destroy();
      return 1;
    }
  }
  FlashGuns(dt);
  if (state == kDead) {
    if (fireSound) fireSound->StopAndRewind();
    alertDetector.sphere.Disable();
    firing = false;
  } else {
    if (firing && !attacking) Shoot(dt);
    if (attacking) Attack(dt);
    // FollowTarget uses the scene without testing it, so this check has to stay in front.
    if (GetScene()) {
      FollowTarget(dt);
      if (state == kPray) TurnTowards(dangerPoint, 3.0f * dt);
      Burst(dt);
    }
  }
  return qzSmartPed::OnUpdate(data);
}
