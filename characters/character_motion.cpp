// The character's placing, its move input with the animation it chooses, and
// its update: sounds, idle fidget, camera, fire, turning, root motion, jump,
// kick, grenades, gravity and collision.
#include <cmath>

#include "characters/character.h"
#include "effects/projectiles/bullet.h"
#include "effects/projectiles/grenade.h"
#include "effects/shells/shell.h"
#include "engine/core/format.h"
#include "engine/maths/random.h"
#include "engine/maths/scalar.h"
#include "engine/physics/physics_world.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "render/models/animation.h"
#include "render/models/skeleton.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/drivers/player.h"
#include "world/session/developer_tools.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

const qzVector3 kUp(0.0f, 1.0f, 0.0f);

qzVector3 Rotate(const qzQuaternion& q, const qzVector3& v) {
  qzMatrix m;
  q.ToMatrix(m);
  return v.TransformNormal(m);
}

void StopAndRewind(qzSoundInstance* sound) {
  if (sound) sound->StopAndRewind();
}

void Loop(qzSoundInstance* sound) {
  if (!sound) return;
  sound->Rewind();
  sound->Play(true);
}

}  // namespace

// The box centre goes half a box height above the given point, so that point ends up under the
// feet. Both position and smoothedPosition take the new place, or the smoothed one would glide
// over from the old.
void qzCharacter::Place(const qzVector3& at, const qzQuaternion& turn, bool) {
  active = true;
  const qzVector3 raised = at + qzVector3(0.0f, GetHalfExtents().y, 0.0f);
  SetPosition(raised);
  rotation = turn;
  SetQuaternion(turn);
  position = smoothedPosition = raised;
  spread = 0.01f;
  forwardInput = sideInput = 0.0f;
  yawRate = pitchRate = 0.0f;
  verticalSpeed = 0.0f;
  firing = false;
}

// Asking again for the running clip leaves it undisturbed. The result is true only when a clip was
// started, which RunPair and the strafe branch use to start the loop sound once.
bool qzCharacter::PlayIfNotCurrent(qzAnimation* clip, float start, int32_t loops, float fade, float speed) {
  if (skeleton->GetCurrentAnimation() == clip) return false;
  skeleton->PlayAnimation(clip, start, loops, fade, speed);
  return true;
}

// launchCountdown keeps falling past zero, so the pose is held until 0.075 s after a launch and
// then lapses by itself.
bool qzCharacter::FiringPose() const { return firing || launchPending || std::fabs(launchCountdown) < 0.075f; }

qzCharacter::Clip qzCharacter::PairEntry(Clip normal, bool firingPose) const {
  if (!firingPose) return normal;
  switch (normal) {
    case kIdle: return kIdleFire;
    case kRunF: return kRunFFire;
    case kRunB: return kRunBFire;
    default: return normal;
  }
}

void qzCharacter::StopRunSounds() {
  StopAndRewind(runForwardSound);
  StopAndRewind(runBackSound);
  StopAndRewind(strafeSound);
}

void qzCharacter::RunPair(Clip normal, Clip firingVariant, qzSoundInstance* sound) {
  const bool pose = FiringPose();
  qzAnimation* wanted = ClipOf(pose ? firingVariant : normal);
  qzAnimation* other = ClipOf(pose ? normal : firingVariant);
  // Between the two entries of the pair the pose changes without a seam.
  if (skeleton->GetCurrentAnimation() == other && other != wanted) {
    // Carries the clip time over, so starting to fire in mid-stride restarts neither the step nor
    // the loop sound.
    skeleton->PlayAnimation(wanted, skeleton->GetCurrentAnimationTime(), -1, 0.1f, 1.0f);
    return;
  }
  if (!PlayIfNotCurrent(wanted, 0.0f, -1, 0.1f, 1.0f)) return;
  for (qzSoundInstance* s : {runForwardSound, runBackSound, strafeSound})
    if (s != sound) StopAndRewind(s);
  Loop(sound);
}

// Forward outranks side, and the tests want exactly 1 or -1: a forward of 0.5 with no side ends in
// the idle branch. While the character is dead, jumping, kicking or reacting to a hit, the call
// changes nothing and the earlier input stays.
void qzCharacter::SetMoveInput(float forward, float side, float, float jump) {
  if (health == 0.0f || jumping || attacking || hitReaction) return;
  forwardInput = forward;
  sideInput = side;
  if (jump != 0.0f) {
    jumping = true;
    jumpTime = 0.0f;
    StopRunSounds();
    Clip clip = kJumpF;
    if (forward == 1.0f) clip = kJumpF;
    else if (forward == -1.0f) clip = kJumpB;
    else if (side == -1.0f) clip = kJumpL;
    else if (side == 1.0f) clip = kJumpR;
    skeleton->PlayAnimation(ClipOf(clip), 0.0f, 1, 0.25f, 1.0f);
    jumpAnimation = skeleton->GetCurrentAnimation();
    // Has to follow PlayAnimation, because the length is read from the clip now on top; OnUpdate
    // ends the jump after this time.
    jumpDuration = TopClipLength();
    if (jumpSound) {
      jumpSound->Rewind();
      jumpSound->Play(false);
    }
    return;
  }
  if (forward == 1.0f) {
    RunPair(kRunF, kRunFFire, runForwardSound);
  } else if (forward == -1.0f) {
    RunPair(kRunB, kRunBFire, runBackSound);
  } else if (side == -1.0f || side == 1.0f) {
    if (PlayIfNotCurrent(ClipOf(side < 0.0f ? kRunL : kRunR), 0.0f, -1, 0.1f, 1.0f)) {
      StopAndRewind(runForwardSound);
      StopAndRewind(runBackSound);
      Loop(strafeSound);
    }
  } else {
    StopRunSounds();
    const bool pose = FiringPose();
    // After 3 s OnUpdate swaps idle for the fidget clip; without this test the next call would
    // pull it back to plain idle.
    if (pose || idleTime < 3.0f) PlayIfNotCurrent(ClipOf(PairEntry(kIdle, pose)), 0.0f, -1, 0.1f, 1.0f);
  }
}

float qzCharacter::TopClipLength() const {
  const qzAnimation* top = skeleton->GetCurrentAnimation();
  return top ? top->GetDuration(false) : 0.0f;
}

// Builds model to world, first step first: scale, turn, lower by the scaled base height while
// alive, half a turn about the up axis, then move to position. A dead character skips the
// lowering.
qzMatrix qzCharacter::ModelMatrix() const {
  qzMatrix m;
  m.Scale(qzVector3(qzCharacterScale, qzCharacterScale, qzCharacterScale));
  qzMatrix turn;
  rotation.ToMatrix(turn);
  m = m * turn;
  if (health != 0.0f) m.Translate(qzVector3(0.0f, -qzCharacterScale * skeleton->BaseHeight(), 0.0f));
  m.PostRotateAxis(kUp, kPi);
  m.Translate(position);
  return m;
}

// The two results are in different spaces: worldPoint is in the world, skeletonDirection only in
// the skeleton's space. OnRender turns the direction itself, while FireGuns needs it just for the
// spread.
void qzCharacter::Muzzle(const qzGunPosition& gun, qzVector3& worldPoint, qzVector3& skeletonDirection) const {
  qzVector3 point = gun.point;
  skeletonDirection = gun.direction;
  skeleton->TransformByBone(gun.bone, point, skeletonDirection);
  worldPoint = point.Transform(ModelMatrix());
}

// Forward is -z here; 0.25 up over 10 ahead lifts the aim by about 1.4 degrees.
qzVector3 qzCharacter::Aim() const { return Normalised(Rotate(rotation, qzVector3(0.0f, 0.25f, -10.0f))); }

void qzCharacter::FireGuns(float dt) {
  const qzEntityCamera* camera = Camera();
  const qzVector3 aim = Aim();
  for (const qzGunPosition& gun : gunPositions) {
    qzVector3 muzzle, direction;
    Muzzle(gun, muzzle, direction);
    // The further the gun's direction strays along x or y, the wider the shots scatter: a
    // component of 0.1 gives 0.025, and 0.25 or more gives the cap of 0.0625. Further shots of the
    // same gun in this update widen it by a tenth each.
    spread = std::min(std::max(std::fabs(direction.x), std::fabs(direction.y)), 0.25f) * 0.25f;
    // fireTime is shared and each gun adds dt to it, so the total comes to 20 shots a second per
    // gun. With one gun and 0.12 s saved up, two shots leave and 0.02 s carries over.
    fireTime += dt;
    while (fireTime > 0.05f) {
      // Drawn one by one into names: C++ leaves the order of evaluating function arguments open,
      // and the random sequence would then depend on the compiler.
      const float sx = RandomRange(-spread, spread), sy = RandomRange(-spread, spread);
      const float sz = RandomRange(-spread, spread);
      const qzVector3 shot = Normalised(aim + qzVector3(sx, sy, sz));
      // Without a camera to aim from, the shot leaves the muzzle.
      const qzVector3 from = camera ? camera->Position() : muzzle;
      qzBullet::CreateWithTracer(this, from, shot, muzzle, shot, true, 1.0f);
      spread *= 1.1f;
      const float ex = RandomRange(-0.25f, 0.25f) - 0.5f, ey = RandomRange(-0.25f, 0.25f) + 1.0f;
      const float ez = RandomRange(-0.25f, 0.25f);
      const qzVector3 eject = Rotate(rotation, Normalised(qzVector3(ex, ey, ez))) * 100.0f;
      const float wx = RandomRange(-10.0f, 10.0f), wy = RandomRange(-10.0f, 10.0f), wz = RandomRange(-10.0f, 10.0f);
      qzShell::Create(muzzle, qzQuaternion::Identity, eject, qzVector3(wx, wy, wz), nullptr);
      fireTime -= 0.05f;
    }
  }
}

void qzCharacter::LaunchGrenades() {
  const qzVector3 velocity = Normalised(Aim() + qzVector3(0.0f, 0.15f, 0.0f)) * 300.0f;
  for (const qzGunPosition& gun : gunPositions) {
    qzVector3 muzzle, direction;
    Muzzle(gun, muzzle, direction);
    qzGrenade::Create(this, muzzle, velocity, 5.0f);
    qzWideString sound;
    qzFormat(sound, "%s\\Gun_launch.WAV", folder);
    if (qzSoundSystem* system = g_engine ? g_engine->Sound() : nullptr)
      system->PlaySoundAt(sound, GetPosition(), 100.0f, 500.0f, GameSoundGroup.GetVolume());
  }
}

qzMatrix qzFacingMatrix(qzVector3 direction) {
  direction.y = 0.0f;
  direction.Normalize();
  qzMatrix m;
  qzMatrix::FromForward(direction, m);
  return m;
}

// The spheres are enabled just for their own test and left disabled after it. Each centre goes
// from bone to model to world on a copy, so the stored one stays in the bone's space for the next
// call.
void qzCollideHitSpheres(std::vector<qzHitSphere>& spheres, const qzSkeleton& skeleton, const qzMatrix& model) {
  for (qzHitSphere& sphere : spheres) {
    qzVector3 centre = sphere.centre;
    skeleton.TransformPointByBone(sphere.bone, centre);
    sphere.geom->SetPosition(centre.Transform(model));
    // A disabled geom takes no part in a collision of its own either.
    sphere.geom->Enable();
    sphere.geom->Collide();
    sphere.geom->Disable();
  }
}

void qzCharacter::Kick(float dt) {
  attackTime -= dt;
  if (attackTime <= 0.0f) attacking = false;
  qzCollideHitSpheres(hitSpheres, *skeleton, ModelMatrix());
}

// CollideGeom reports touches to OnContact, which fills corrections; after that the pushes are
// added to position one after another. The list must be emptied first, or old pushes would be
// applied again. The category and collide bits set here hold for the test alone, and a second set
// replaces them afterwards.
void qzCharacter::Collide(const qzMatrix& heading) {
  SetCategoryBits(0x404);
  SetCollideBits(0x85);
  corrections.clear();
  qzPhysicsWorld* world = GetWorld();
  if (health != 0.0f) {
    if (world) world->CollideGeom(this);
  } else {
    // The body lies along its heading while it is tested.
    qzMatrix lying = heading;
    lying.PreRotateAxis(qzVector3(-1.0f, 0.0f, 0.0f), -kPi * 0.5f);
    SetRotation(lying);
    if (world) world->CollideGeom(this);
    SetRotation(heading);
  }
  SetCategoryBits(0x10400);
  SetCollideBits(0x80);
  for (const qzContactCorrection& c : corrections) position = position + c.normal * c.depth;
  SetPosition(position);
}

// The order matters: the turn comes first, root motion then follows the new heading, gravity is
// added to the same step, and Collide corrects the finished position last.
int32_t qzCharacter::OnUpdate(void* data) {
  if (!active || !data) return 1;
  const float dt = static_cast<const qzUpdate*>(data)->time;

  for (qzSoundInstance* sound : {runForwardSound, runBackSound, strafeSound, jumpSound, fireLoopSound, fireEndSound})
    if (sound) sound->Set3DPosition(position);
  alertDetector.sphere.SetPosition(position);
  hitSoundCooldown -= dt;

  qzAnimation* top = skeleton->GetCurrentAnimation();
  if (top && (top == ClipOf(kIdle) || top == ClipOf(kIdleIdle))) {
    idleTime += dt;
    qzAnimation* fidget = ClipOf(kIdleIdle);
    if (idleTime > 3.0f && top != fidget)
      PlayIfNotCurrent(fidget, RandomRange(0.0f, 1.0f) * fidget->GetDuration(false), -1, 0.25f, 1.0f);
  } else {
    idleTime = 0.0f;
  }

  qzEntityCamera* camera = Camera();
  const qzPlayer* player = Player();
  if (!qzCameraEdit && camera && player && camera->targetId == player->GetId() && camera->mode == 0)
    camera->SetFov(camRecord.fov);

  if (firing) alertDetector.sphere.Enable();
  else alertDetector.sphere.Disable();
  if (firing) FireGuns(dt);

  // up is the height of the character's back axis, as forward is -z. Beyond 0.9, about 64 degrees,
  // a rate that would tilt it further is cancelled, while one leading back is still allowed.
  const float up = Rotate(rotation, qzVector3(0.0f, 0.0f, 1.0f)).y;
  // yawRate and pitchRate are taken as angles for this one update; they are not multiplied by dt.
  rotation.RotateAboutFixedAxis(kUp, yawRate);
  if (up > 0.9f && pitchRate > 0.0f) pitchRate = 0.0f;
  if (up < -0.9f && pitchRate < 0.0f) pitchRate = 0.0f;
  rotation.RotateAxisAngle(qzVector3(-1.0f, 0.0f, 0.0f), pitchRate);
  rotation.Normalize();
  qzMatrix turn;
  rotation.ToMatrix(turn);
  SetRotation(qzFacingMatrix(qzVector3(turn.m[2][0], turn.m[2][1], turn.m[2][2])));

  skeleton->Advance(dt);
  qzVector3 motion = skeleton->TakeRootMotion();
  motion.y = 0.0f;
  motion = motion * qzCharacterScale;
  // With both inputs held SetMoveInput plays only the forward or back clip, so the sideways part
  // is added here: 4 units along z bring 1 unit aside.
  if (forwardInput != 0.0f && sideInput == -1.0f) motion.x -= std::fabs(motion.z) * 0.25f;
  if (forwardInput != 0.0f && sideInput == 1.0f) motion.x += std::fabs(motion.z) * 0.25f;
  const qzMatrix heading = qzFacingMatrix(Rotate(rotation, qzVector3(0.0f, 0.0f, -1.0f)));
  qzVector3 next = position + motion.TransformNormal(heading);

  if (jumping) {
    jumpTime += dt;
    if (jumpTime >= jumpDuration) {
      jumping = false;
      verticalSpeed = 0.0f;
      const int32_t base = jumpAnimation ? jumpAnimation->FindChannel(u"Base") : -1;
      const int32_t keys = jumpAnimation ? jumpAnimation->KeyCount() : 0;
      // A clip without the channel, or too short to have a last step, gives no speed.
      if (base >= 0 && keys >= 2) {
        const float last = jumpAnimation->Key(keys - 1).samples[base].position.y;
        const float before = jumpAnimation->Key(keys - 2).samples[base].position.y;
        verticalSpeed = 30.0f * (last - before);
      }
    }
  }
  if (attacking) Kick(dt);

  launchCountdown -= dt;
  if (launchPending && launchCountdown <= 0.0f) {
    // Cleared before the launch, so one request gives one grenade per gun although the countdown
    // stays below zero afterwards.
    launchPending = false;
    LaunchGrenades();
  }
  if (hitReaction) {
    hitReactionTime -= dt;
    if (hitReactionTime <= 0.0f) hitReaction = false;
  }
  if (!jumping && !attacking) {
    // Speed grows first, then moves the character. From the 10 that OnContact sets on the ground,
    // a dt of 0.02 makes it 15.5 and sinks the box by 0.31, which brings it back into touch with
    // the floor.
    verticalSpeed += 275.0f * dt;
    next.y -= verticalSpeed * dt;
  }

  SetPosition(next);
  position = next;
  smoothedPosition = Lerp(smoothedPosition, position, 5.0f * dt);
  Collide(heading);

  if (firing) {
    flashTimer -= dt;
    if (flashTimer <= 0.0f) {
      flashOn = !flashOn;
      flashTimer = RandomRange(0.025f, 0.075f);
    }
  }
  return 1;
}
