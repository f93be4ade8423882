// The pedestrian base: construction from its type, the scene, the states
// with their animations, where it heads, its death and its physics mode.
#include "characters/smart_ped.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "characters/body_mesh.h"
#include "characters/detector.h"
#include "characters/pedestrian_type.h"
#include "effects/fire/fire.h"
#include "effects/messages/entity_messages.h"
#include "engine/log/log_hub.h"
#include "engine/maths/random.h"
#include "engine/maths/scalar.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "render/models/animation.h"
#include "render/models/camera.h"
#include "render/models/skeleton.h"
#include "render/video/video.h"
#include "script/messages/orientation_message.h"
#include "world/city/path_graph.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

// Turns a pedestrian type into a live body. Init builds skeleton, guns, limb spheres and box from
// the type; entering the scene then places the body on its path and starts the idle state. From
// there a state change picks the clip, while the aim and speed methods tell the update where to
// walk. Init has to come first, since state changes and death read the type and skeleton untested.
// The cries of all pedestrians share one cooldown.
bool qzShowPedestrians = true;

namespace {

// The carrier offset is one past the prefix length, which skips one separating character: GUNPOS
// has 6 letters, so a bone called GUNPOS_Hand names Hand from index 7.
struct GunPrefix {
  const char16_t* prefix;
  int32_t kind;
  size_t carrierFrom;  // where the carrying bone's name begins
};
constexpr GunPrefix kGunPrefixes[] = {{u"GUNPOS", qzPedGun::kAutomatic, 7},
                                      {u"PISTOLPOS", qzPedGun::kPistol, 10},
                                      {u"BAZOOKAPOS", qzPedGun::kBazooka, 11}};

}  // namespace

// One value serves the whole class. It starts at 0 and PlayCooldownSound wants it below 0, so no
// cry is heard until OnUpdate has counted it down.
float& qzSmartPed::ScreamCooldown() {
  static float cooldown = 0.0f;
  return cooldown;
}

qzSmartPed::qzSmartPed() : qzPhysicsBox(qzVector3(1.0f, 1.0f, 1.0f)), occlusionQuery_(this) {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzSmartPed, &qzSmartPed::OnGameReset>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, (qzForward<qzSmartPed, &qzSmartPed::OnSceneAdd>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id, (qzForward<qzSmartPed, &qzSmartPed::OnSceneDel>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzSmartPed, &qzSmartPed::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzVisTestMessage.id, (qzForward<qzSmartPed, &qzSmartPed::OnVisTest>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzSmartPed, &qzSmartPed::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, (qzForward<qzSmartPed, &qzSmartPed::OnContact>));
  QZ_REGISTER_HANDLER(s_messages, qzDamageMessageMessage.id, (qzForward<qzSmartPed, &qzSmartPed::OnDamage>));
  QZ_REGISTER_HANDLER(s_messages, qzExtDamageMessageMessage.id, (qzForward<qzSmartPed, &qzSmartPed::OnExtDamage>));
  owner = this;
}

qzSmartPed::~qzSmartPed() {
  // The limb spheres leave the collision world with their geoms; the clips'
  // bindings go with the skeleton before the type could.
  hitSpheres.clear();
  skeleton.reset();
  if (qzPhysicsWorld* world = GetWorld()) RemoveFromWorld(world);
}

float qzSmartPed::FeetRaise() const { return type ? (type->boundsCentre.y + 10.0f) * qzPedestrianScale : 0.0f; }

void qzSmartPed::SetPosition(const qzVector3& feet) {
  qzPhysicsBox::SetPosition(feet + qzVector3(0.0f, FeetRaise(), 0.0f));
}

qzVector3 qzSmartPed::GetPosition() const { return qzPhysicsBox::GetPosition() - qzVector3(0.0f, FeetRaise(), 0.0f); }

// The type is kept as a plain pointer and read long after, so it must outlive the pedestrian. The
// skeleton has to exist before FindGuns and MakeLimbSpheres, which look up its bones.
void qzSmartPed::Init(const qzPedestrianType* pedType) {
  type = pedType;
  maxHealth = 25.0f;
  reachFactor = 1.0f;
  if (qzVideo* video = qzModelVideo()) video->AcquireQuery(&occlusionQuery_);
  // The type's bones, read once for all its pedestrians; the pose is this one's.
  skeleton = std::make_unique<qzSkeleton>(type->SharedBones(), type->body.get());
  // The paths move pedestrians; their clips stay where they are.
  skeleton->SetRootMotionEnabled(false);
  if (type->body2) skeleton->SetSecondMesh(type->body2.get());
  for (qzAnimation* clip : {type->walk.get(), type->jump.get(), type->run.get(), type->idle.get(), type->hit.get(),
                            type->dieFront.get(), type->dieBack.get()})
    skeleton->AddAnimation(clip);
  for (const auto& attack : type->attackAnimations) skeleton->AddAnimation(attack.get());
  FindGuns();
  MakeLimbSpheres();
  const qzVector3 half = type->size * (qzPedestrianScale * 0.5f);
  // The physics library aborts on a size that is negative or not a number.
  if (qzUsableSize(half)) SetHalfExtents(half);
  else LogWarning(g_logHub, "qzSmartPed: the type %s gives a box that is not a usable size", type->name);
  flags |= qzGeomProbe;
  SetCategoryBits(0x1004);
  // Bit 0x1 is left out. FallAndCollide adds it for its own Collide call and then writes 0x1202
  // back, so a change here belongs there too.
  SetCollideBits(0x1202);
  // OnSceneAdd asks for idle, and SetState ignores a request for the current state: starting as
  // idle would leave the body without its clip.
  state = kPray;
  shadowDecal.material = qzPedShadow().Get();
  shadowDecal.colour = qzColour{1.0f, 1.0f, 1.0f, 1.0f};
}

void qzSmartPed::FindGuns() {
  for (const qzBone& root : skeleton->Roots())
    ForEachBone(root, [&](const qzBone& bone) {
      qzWideString upper = bone.name;
      qzWideUpper(upper);
      for (const GunPrefix& prefix : kGunPrefixes) {
        if (!qzWideStartsWith(upper, prefix.prefix)) continue;
        qzPedGun gun;
        gun.kind = prefix.kind;
        // A name with nothing after the separator asks for the empty name, so substr is not given
        // a start past the end.
        gun.bone = skeleton->FindBone(bone.name.size() > prefix.carrierFrom ? bone.name.substr(prefix.carrierFrom)
                                                                            : qzWideString());
        gun.point = bone.head;
        gun.direction = bone.tail - bone.head;
        gun.direction.Normalize();
        guns.push_back(gun);
        return;
      }
    });
}

void qzSmartPed::MakeLimbSpheres() {
  for (const char16_t* limb : {u"Leg2_Down", u"Arm2_Hand"}) {
    qzHitSphere sphere;
    if (qzMakeHitSphere(*skeleton, limb, this, 0x1604, type->skeletonFile, sphere))
      hitSpheres.push_back(std::move(sphere));
  }
}

int32_t qzSmartPed::OnGameReset(void*) {
  Destroy();
  return 1;
}

int32_t qzSmartPed::OnSceneAdd(void*) {
  if (qzPhysicsWorld* world = qzSessionPhysics()) AddToWorld(world);
  Enable();
  if (fromNode && toNode) {
    const qzMatrix heading = qzFacingMatrix(toNode->position - fromNode->position);
    SetRotation(heading);
    // Row 0 of the heading is its right axis, so the start already lies beside the path line by
    // the offset that GetAimPoints adds for walkers.
    SetPosition(fromNode->position + qzVector3(heading.m[0][0], heading.m[0][1], heading.m[0][2]) * laneOffset);
  }
  health = maxHealth;
  // Cleared here because SetState returns before EndPhysics when the state is idle already.
  physicsMode = false;
  SetState(kIdle);
  return 1;
}

int32_t qzSmartPed::OnSceneDel(void*) {
  if (qzPhysicsWorld* world = GetWorld()) RemoveFromWorld(world);
  return 1;
}

void qzSmartPed::PlayIfNotCurrent(qzAnimation* clip, float start, int32_t loops, float fade) {
  if (skeleton->GetCurrentAnimation() != clip) skeleton->PlayAnimation(clip, start, loops, fade, 1.0f);
}

float qzSmartPed::CurrentClipLength() const {
  const qzAnimation* top = skeleton->GetCurrentAnimation();
  return top ? top->GetDuration(false) : 0.0f;
}

// The cooldown is taken before the sound system is looked up, so it restarts and the result is
// true even when nothing can be played. A cooldown of exactly 0 still blocks.
bool qzSmartPed::PlayCooldownSound(const std::vector<qzWideString>& sounds, float low, float high) {
  float& cooldown = ScreamCooldown();
  if (!(cooldown < 0.0f) || sounds.empty()) return false;
  cooldown = RandomRange(low, high);
  const qzWideString& name = sounds[static_cast<size_t>(RandomInt()) % sounds.size()];
  if (qzSoundSystem* sound = g_engine ? g_engine->Sound() : nullptr)
    sound->PlaySoundAt(name, GetPosition(), 100.0f, 500.0f, GameSoundGroup.GetVolume());
  return true;
}

void qzSmartPed::SetState(int32_t newState) {
  if (newState == state) return;
  state = newState;
  switch (newState) {
    case kIdle:
      skeleton->PlayAnimation(type->idle.get(), 0.0f, -1, 0.25f, 1.0f);
      // Idle is the one state here that ends physics mode; a change to walking or running leaves a
      // falling body falling.
      EndPhysics();
      break;
    case kWalk: skeleton->PlayAnimation(type->walk.get(), 0.0f, -1, 0.25f, 1.0f); break;
    case kRun:
      skeleton->PlayAnimation(type->run.get(), 0.0f, -1, 0.25f, 1.0f);
      PlayCooldownSound(type->screamSounds, 0.1f, 0.5f);
      break;
    case kStandShoot: skeleton->PlayAnimation(type->standShoot.get(), 0.0f, -1, 0.25f, 1.0f); break;
    case kWalkShoot: skeleton->PlayAnimation(type->walkFShoot.get(), 0.0f, -1, 0.25f, 1.0f); break;
    case kRunShoot:
      skeleton->PlayAnimation(type->runFShoot.get(), 0.0f, -1, 0.25f, 1.0f);
      BeginPhysics();
      break;
    case kStrafeShoot:
      // The strafe clip takes over at the time the current clip has reached. It begins with the
      // left one; Walk changes to the right one when its target lies on that side.
      skeleton->PlayAnimation(type->walkLShoot.get(), skeleton->GetCurrentAnimationTime(), -1, 0.25f, 1.0f);
      break;
    case kDead: skeleton->PlayAnimation(type->dieBack.get(), 0.0f, 1, 0.25f, 1.0f); break;
    case kPray: skeleton->PlayAnimation(type->pray.get(), 0.0f, -1, 0.25f, 1.0f); break;
    default: break;  // a hooker's pose is played by the hooker
  }
}

void qzSmartPed::SetStateWithPrayer(int32_t newState) {
  if (newState == state) return;
  if (newState != kPray) {
    // The qualified name bypasses overrides, so a derived SetState may call this method without
    // calling itself again.
    qzSmartPed::SetState(newState);
    return;
  }
  state = kPray;
  PlayCooldownSound(type->praySounds, 0.1f, 0.5f);
  skeleton->PlayAnimation(type->pray.get(), 0.0f, -1, 0.25f, 1.0f);
}

float qzSmartPed::GetSpeed() const {
  if (state == kRun || state == kRunShoot) return type->runSpeed;
  if (state == kStrafeShoot) return type->strafeSpeed;
  return type->walkSpeed;
}

qzVector3 qzSmartPed::RightAxis() const {
  const qzMatrix m = GetRotation();
  return qzVector3(m.m[0][0], m.m[0][1], m.m[0][2]);
}

qzVector3 qzSmartPed::ForwardAxis() const {
  const qzMatrix m = GetRotation();
  return qzVector3(m.m[2][0], m.m[2][1], m.m[2][2]);
}

void qzSmartPed::GetAimPoints(qzVector3& target, qzVector3& look) {
  const qzVector3 feet = GetPosition();
  qzVector3 t;
  qzOrientation where;
  if (targetId != 0 && SendOrientation(GetScene(), targetId, &where, 0)) t = where.position;
  else if (toNode) t = toNode->position;
  else t = feet + ForwardAxis();
  const qzVector3 level(t.x, feet.y, t.z);
  // Rests on the order of the states: 3 to 5 head for and look at the same point, and 6, the
  // strafe, is handled apart. The point is at feet height, so the body does not tip up or down.
  if (state >= kStandShoot && state <= kRunShoot) {
    target = look = level;
  } else if (state == kStrafeShoot) {
    // It walks its path while it faces the target.
    target = toNode ? toNode->position : t;
    look = level;
  } else {
    // Walkers keep to their side of the path line.
    target = look = t + RightAxis() * laneOffset;
  }
}

void qzSmartPed::OnWallHit(const qzContactCorrection&) {}

// The bounds are squared: 100 * 100 and 1000 * 1000. A pick of the node just left is not tried
// again, so callers must expect null. The result points into the graph's own array.
qzPathNode* qzSmartPed::PickFarNode() const {
  qzSpawnRegion region;
  region.centre = GetPosition();
  region.minDistanceSq = 10000.0f;
  region.maxDistanceSq = 1000000.0f;
  const int32_t index = g_pathGraph.PickSpawnNode(region, false);
  if (index < 0) return nullptr;
  qzPathNode* node = &g_pathGraph.nodes[static_cast<size_t>(index)];
  return node == fromNode ? nullptr : node;
}

// A normal with y below 0.1 belongs to a surface within about 6 degrees of upright. When no far
// node is found the old goal stays.
void qzSmartPed::HeadElsewhere(const qzContactCorrection& plane) {
  // Only walls: a floor or a ceiling changes nothing.
  if (!(std::fabs(plane.normal.y) < 0.1f)) return;
  if (qzPathNode* node = PickFarNode()) toNode = node;
}

void qzSmartPed::Die(bool quiet) {
  // Exactly 0, since IsDead tests for equality: a hit that took health from 25 to -5 would
  // otherwise not read as dead.
  health = 0.0f;
  if (!quiet) qzDetector::Create(GetPosition(), 50.0f, 0x2010, 0x1000, 10.0f);
  // Physics mode lets the body fall on after Disable; FallAndCollide enables the geom for the
  // length of its own collision test.
  BeginPhysics();
  Disable();
  qzAnimation* dieBack = type->dieBack.get();
  // A quiet death lies down at once (a clip shorter than the tenth: from its start).
  const float length = dieBack ? dieBack->GetDuration(false) : 0.0f;
  const float start = quiet ? std::max(length - 0.1f, 0.0f) : 0.0f;
  skeleton->PlayAnimation(dieBack, start, 1, 0.25f, 1.0f);
  // Written directly, because SetState(kDead) would play the clip again from 0 and lose the quiet
  // start.
  state = kDead;
  if (!quiet) PlayCooldownSound(type->dieSounds, 0.1f, 0.5f);
}

void qzSmartPed::BeginPhysics() {
  // Contacts call this again while FallAndCollide gathers them; without the early return the fall
  // speed and the corrections found so far would be lost.
  if (physicsMode) return;
  physicsMode = true;
  fallSpeed = 0.0f;
  corrections.clear();
}

void qzSmartPed::EndPhysics() {
  physicsMode = false;
  corrections.clear();
}

qzFire* qzSmartPed::CurrentFire() const {
  qzScene* scene = GetScene();
  auto* fire = scene ? dynamic_cast<qzFire*>(scene->FindEntity(fireId)) : nullptr;
  return fire && fire->burning == GetId() ? fire : nullptr;
}

void qzSmartPed::SetOccluded(bool isOccluded) { occluded = isOccluded; }

qzMatrix qzSmartPed::ModelMatrix() const {
  qzMatrix m;
  // Scale first, then rotation, then translation, so that the scale leaves the position alone:
  // feet at x 100 stay at 100 and do not move to 108.
  m.Scale(qzVector3(qzPedestrianScale, qzPedestrianScale, qzPedestrianScale));
  m = m * GetRotation();
  m.Translate(GetPosition());
  return m;
}

void qzSmartPed::Muzzle(const qzPedGun& gun, qzVector3& worldPoint, qzVector3& direction) const {
  qzVector3 point = gun.point;
  direction = gun.direction;
  skeleton->TransformByBone(gun.bone, point, direction);
  const qzMatrix m = ModelMatrix();
  worldPoint = point.Transform(m);
  direction = direction.TransformNormal(m);
  // The model matrix stretches the direction by its scale, so it is brought back to length 1.
  direction.Normalize();
}

void qzSmartPed::TurnTowards(const qzVector3& point, float factor) {
  qzQuaternion facing;
  facing.FromMatrix(qzFacingMatrix(point - GetPosition()));
  qzQuaternion turned;
  // The factor is the share of the remaining turn: at 3 * dt and a step of 0.02 s, a gap of 90
  // degrees closes by 5.4. The turn slows as it nears its goal.
  GetQuaternion().Slerp(facing, factor, turned);
  SetQuaternion(turned);
}

bool qzSmartPed::IsMainCamera(const qzCamera* camera) {
  return camera && g_gameSession && camera == g_gameSession->World().camera;
}

float qzSmartPed::AdvanceTime() {
  // No engine means no time passes; no session means full speed. A frame of 0.02 s at a time scale
  // of 0.5 gives 0.01.
  const float frame = g_engine ? g_engine->FrameTime() : 0.0f;
  return frame * (g_gameSession ? g_gameSession->timeScale : 1.0f);
}
