/*
 * Turns messages into the pedestrian's mode, health, target and listeners, and answers others'
 * questions about its place and health. The constructor binds message ids to the handlers; a
 * script command then stores the mode and target that the update acts on. Joining the scene gives
 * it a physics body and a gunfire sound, and leaving takes both back. StartFire and the update set
 * each gun's flash and timer, and the visibility test and the rendering read the flash to choose
 * the ground decal and the flame's opacity.
 */
#include "characters/script_ped.h"

#include <algorithm>
#include <cmath>

#include "characters/pedestrian_type.h"
#include "effects/decals/decal_renderer.h"
#include "effects/messages/entity_messages.h"
#include "effects/projectiles/bullet.h"
#include "effects/projectiles/missile.h"
#include "effects/shells/shell.h"
#include "effects/view_ray.h"
#include "engine/maths/random.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "render/models/animation.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "render/models/skeleton.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "script/messages/orientation_message.h"
#include "vehicles/camera/cam_mode.h"
#include "world/city/world_object.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

void PlayAtFeet(const qzWideString& name, const qzVector3& at, float nearest, float farthest) {
  if (qzSoundSystem* sound = qzEngineSound())
    sound->PlaySoundAt(name, at, nearest, farthest, GameSoundGroup.GetVolume());
}

}  // namespace

qzScriptPed::qzScriptPed(const qzPedestrianType* pedType) {
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, (qzForward<qzScriptPed, &qzScriptPed::OnSceneAdd>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id, (qzForward<qzScriptPed, &qzScriptPed::OnSceneDel>));
  QZ_REGISTER_HANDLER(s_messages, qzPedScriptMessage.id, (qzForward<qzScriptPed, &qzScriptPed::OnPedScript>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzScriptPed, &qzScriptPed::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzVisTestMessage.id, (qzForward<qzScriptPed, &qzScriptPed::OnVisTest>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzScriptPed, &qzScriptPed::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzOrientationMessage.id, (qzForward<qzScriptPed, &qzScriptPed::OnOrientation>));
  QZ_REGISTER_HANDLER(s_messages, qzGetGeometryMessage.id, (qzForward<qzScriptPed, &qzScriptPed::OnGetGeometry>));
  QZ_REGISTER_HANDLER(s_messages, qzTargetMessageMessage.id, (qzForward<qzScriptPed, &qzScriptPed::OnTargetMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzDamageMessageMessage.id, (qzForward<qzScriptPed, &qzScriptPed::OnDamage>));
  QZ_REGISTER_HANDLER(s_messages, qzCamModeOverrideMessage.id,
                      (qzForward<qzScriptPed, &qzScriptPed::OnCamModeOverride>));
  QZ_REGISTER_HANDLER(s_messages, qzCamModeMessage.id, (qzForward<qzScriptPed, &qzScriptPed::OnCamMode>));
  QZ_REGISTER_HANDLER(s_messages, qzAddEntityListenerMessage.id,
                      (qzForward<qzScriptPed, &qzScriptPed::OnAddEntityListener>));
  QZ_REGISTER_HANDLER(s_messages, qzDelEntityListenerMessage.id,
                      (qzForward<qzScriptPed, &qzScriptPed::OnDelEntityListener>));
  QZ_REGISTER_HANDLER(s_messages, qzCollisionMessage.id, (qzForward<qzScriptPed, &qzScriptPed::OnCollision>));
  // Its gunfire scares walkers while a burst is on.
  alertDetector.sphere.SetRadius(200.0f);
  // 0x6010 contains the 0x2000 bit that OnCollision tests, so a script pedestrian meeting this
  // sphere refuses the contact. The sphere stays disabled until Burst starts a burst.
  alertDetector.sphere.SetCategoryBits(0x6010);
  alertDetector.sphere.SetCollideBits(0x1000);
  alertDetector.sphere.Disable();
  qzSmartPed::Init(pedType);
  // Set after Init, so these values stand whatever Init stored.
  maxHealth = 50.0f;
  reachFactor = 5.0f;
  alwaysAdvance = true;
  qzBullet::LoadResources();
  qzShell::LoadResources();
  flameModel_ = std::make_unique<qzMesh>(u"Models\\PlayerFlame.QZM", u"");
  if (g_gameSession) flameModel_->SetParent(&g_gameSession->ObjectParams());
  alphaFaderId_ = flameModel_->AddVariable(u"AlphaFader", qzShaderScalar, false);
  // The clips belong to the pedestrian type and the skeleton holds them by address, so the type
  // must outlive this pedestrian.
  for (qzAnimation* clip : {type->standShoot.get(), type->walkFShoot.get(), type->runFShoot.get(),
                            type->walkLShoot.get(), type->walkRShoot.get(), type->launch.get(), type->pray.get()})
    skeleton->AddAnimation(clip);
  // Names the base version, so this first state does not pass through SetStateWithPrayer as later
  // changes do.
  qzSmartPed::SetState(kIdle);
  glowDecal.material = qzPedGunGlow().Get();
  glowDecal.colour = qzColour{1.0f, 1.0f, 1.0f, 1.0f};
  // An even chance, fixed for life. In the walking and running shoot modes a close runner comes
  // within the target's radius plus 1 instead of plus 5: 1.5 units rather than 5.5 for a radius of
  // 0.5.
  closeRunner = RandomInt() % 2 != 0;
}

// Covers a pedestrian destroyed while it still holds its sound. After OnSceneDel the pointer is
// null, so nothing is released twice.
qzScriptPed::~qzScriptPed() {
  if (fireSound) {
    if (qzSoundSystem* sound = qzEngineSound()) sound->ReleaseInstance(fireSound);
    fireSound = nullptr;
  }
}

// The pose is set before joining, so the pedestrian does not enter the scene at an old place.
// Without a game session it is only posed.
void qzScriptPed::Place(const qzVector3& position, const qzQuaternion& rotation) {
  SetQuaternion(rotation);
  SetPosition(position);
  if (g_gameSession) g_gameSession->Scene()->AddEntity(this);
}

// Health is refilled here, so a health value scripted before the pedestrian joins the scene is
// replaced by maxHealth; a scripted maxHealth carries over.
int32_t qzScriptPed::OnSceneAdd(void*) {
  if (g_gameSession) AddToWorld(&g_gameSession->World().Physics());
  Enable();
  health = maxHealth;
  physicsMode = false;
  qzSoundSystem* sound = qzEngineSound();
  // The test for an existing sound keeps a repeated add from creating a second one and losing the
  // first.
  if (!fireSound && sound && !type->gunFireSounds.empty()) {
    const qzWideString& name = type->gunFireSounds[static_cast<size_t>(RandomInt()) % type->gunFireSounds.size()];
    fireSound = sound->CreateSound(name, true, false, false);
    if (fireSound) {
      GameSoundGroup.AddChild(fireSound);
      fireSound->Set3DRange(100.0f, 2000.0f);
    }
  }
  return 1;
}

int32_t qzScriptPed::OnSceneDel(void*) {
  if (qzPhysicsWorld* world = GetWorld()) RemoveFromWorld(world);
  if (fireSound) {
    if (qzSoundSystem* sound = qzEngineSound()) sound->ReleaseInstance(fireSound);
    fireSound = nullptr;
  }
  return 1;
}

void qzScriptPed::SetState(int32_t newState) { SetStateWithPrayer(newState); }

void qzScriptPed::OnWallHit(const qzContactCorrection& plane) { HeadElsewhere(plane); }

// Applies one command in a fixed order: mode, animation, health, target. A command without setMode
// leaves the mode and the running state alone, so health or target can be changed on the move.
int32_t qzScriptPed::OnPedScript(void* data) {
  const auto& script = *static_cast<const qzPedScript*>(data);
  if (script.setMode) {
    mode = script.mode;
    if (mode == kModeDie) {
      // A scripted death tells no listener: only damage does.
      if (!IsDead()) Die(false);
      EndPhysics();
    } else {
      SetState(kIdle);
    }
  }
  // Every command overwrites the animation, so one sent without the flag turns the custom clip
  // off.
  customAnimationFlag = script.animationFlag != 0;
  customAnimation = script.animation;
  // Must follow the SetState above, which could otherwise replace the clip. In the approaching
  // modes FollowTarget starts it instead.
  if (mode == kModeStand && customAnimationFlag && customAnimation)
    skeleton->PlayAnimation(customAnimation, 0.0f, -1, 1.0f, 1.0f);
  if (script.healthFlag) health = script.health;
  if (script.maxHealthFlag) maxHealth = script.maxHealth;
  if (script.target != 0) targetId = script.target;
  // The path runs between two nodes held by the pedestrian itself, so the raw pointers stay good
  // as long as it does. FollowTarget keeps moving targetNode to where the target is.
  fromNode = &ownNode;
  if (targetId != 0) {
    // One link however many scripts come.
    if (std::find(ownNode.links.begin(), ownNode.links.end(), &targetNode) == ownNode.links.end())
      ownNode.links.push_back(&targetNode);
    toNode = &targetNode;
  }
  return 1;
}

int32_t qzScriptPed::OnOrientation(void* data) {
  auto& record = *static_cast<qzOrientation*>(data);
  record.position = GetPosition();
  record.rotation = GetQuaternion();
  return 1;
}

int32_t qzScriptPed::OnGetGeometry(void* data) {
  static_cast<qzGetGeometry*>(data)->geom = this;
  return 1;
}

// What another pedestrian's FollowTarget reads: it looks towards this raised position, keeps its
// distance by the radius, and takes a health of 0 as a target no longer to be pursued.
int32_t qzScriptPed::OnTargetMessage(void* data) {
  auto& record = *static_cast<qzTargetMessage*>(data);
  record.geom = this;
  record.position = GetPosition() + qzVector3(0.0f, 10.0f, 0.0f);
  record.rotation = GetQuaternion();
  record.health = health;
  record.maxHealth = maxHealth;
  record.radius = 0.5f;
  record.targetWeight = priority;
  return 1;
}

int32_t qzScriptPed::OnCamModeOverride(void*) { return 1; }
int32_t qzScriptPed::OnCamMode(void*) { return 1; }

int32_t qzScriptPed::OnAddEntityListener(void* data) {
  const int32_t id = static_cast<const qzEntityListener*>(data)->listenerId;
  // An id is kept once, so a listener that registers twice still hears of the death once.
  if (std::find(listeners.begin(), listeners.end(), id) == listeners.end()) listeners.push_back(id);
  return 1;
}

int32_t qzScriptPed::OnDelEntityListener(void* data) {
  const int32_t id = static_cast<const qzEntityListener*>(data)->listenerId;
  listeners.erase(std::remove(listeners.begin(), listeners.end(), id), listeners.end());
  return 1;
}

int32_t qzScriptPed::OnCollision(void* data) {
  auto& info = *static_cast<qzCollisionInfo*>(data);
  // An alert sphere makes no contact and no fear: it never flees. Other
  // pairs keep theirs, which hold a falling body on the ground.
  if (info.otherGeom && (info.otherGeom->GetCategoryBits() & 0x2000)) info.accept = 0;
  return 1;
}

int32_t qzScriptPed::OnDamage(void* data) {
  // A body already dead ignores further hits, which keeps the death notice below from being sent
  // again.
  if (IsDead() || !UsableHit(*static_cast<const qzDamageMessage*>(data))) return 1;
  qzSmartPed::OnDamage(data);
  if (state == kIdle || state == kWalk || state == kRun || state == kPray || state == kShow) {
    // A reference, so the new value is written back to wherever the cooldown is kept. The cry
    // waits until it has fallen below zero.
    float& cooldown = ScreamCooldown();
    if (cooldown < 0.0f && !type->hitSounds.empty()) {
      cooldown = RandomRange(0.1f, 0.2f);
      PlayAtFeet(type->hitSounds[static_cast<size_t>(RandomInt()) % type->hitSounds.size()], GetPosition(), 100.0f,
                 500.0f);
    }
  }
  if (IsDead()) {
    const auto& damage = *static_cast<const qzDamageMessage*>(data);
    qzEntityKilled killed;
    // Damage without a source names the pedestrian as its own killer, so the killer id is filled
    // in either way.
    killed.killer = damage.source ? damage.source->GetId() : GetId();
    killed.killed = GetId();
    // A listener may leave the list while it hears of the death.
    const std::vector<int32_t> told = listeners;
    for (int32_t listener : told) SendEntityKilled(GetScene(), listener, &killed, 0);
  }
  return 1;
}

// FollowTarget copies firing to wasFiring and clears it before calling here, so wasFiring tells
// whether the previous pass fired. Only a fresh start sets the timers; resetting them on each call
// would keep putting off the shot.
void qzScriptPed::StartFire() {
  firing = true;
  if (wasFiring) return;
  const float length = CurrentClipLength();
  for (qzPedGun& gun : guns) {
    if (gun.kind == qzPedGun::kPistol) {
      gun.flash = false;
      // The delay follows the clip's length: with a 2 second clip a pistol first fires after 0.345
      // seconds and a bazooka after 1 second.
      gun.timer = length * 0.1725f;
    } else if (gun.kind == qzPedGun::kBazooka) {
      gun.flash = false;
      gun.timer = length * 0.5f;
    }
  }
}

int32_t qzScriptPed::OnVisTest(void* data) {
  auto& test = *static_cast<qzVisTest*>(data);
  test.answered = 1;
  test.visible = 0;
  if (!skeleton) return 1;
  const qzBox bounds = VisBounds();
  // Only the main camera advances the skeleton, so further cameras testing the same frame do not
  // speed up the animation. It happens before the culling below, so a pedestrian out of view keeps
  // animating.
  if (IsMainCamera(test.camera) && !(g_gameSession && g_gameSession->paused)) skeleton->Advance(AdvanceTime());
  if (!test.camera) return 1;
  const float reach = bounds.halfExtents.Length() + 4000.0f;
  const qzVector3 d = test.camera->Position() - bounds.centre;
  // Written as a negated comparison so that a distance that is not a number also counts as out of
  // reach. Half extents of length 10 give a reach of 4010 units.
  if (!(Dot(d, d) <= reach * reach) || !test.camera->Frustum().IsBoxVisible(bounds)) return 1;
  test.visible = 1;
  if (!occluded && !IsDead()) {
    // One flashing gun is enough to swap the shadow for the larger glow; a pedestrian gets one of
    // the two, not both.
    const bool flash = std::any_of(guns.begin(), guns.end(), [](const qzPedGun& g) { return g.flash; });
    if (flash) QueueGroundDecal(glowDecal, 20.0f);
    else QueueGroundDecal(shadowDecal, 10.0f);
  }
  return 1;
}

int32_t qzScriptPed::OnRender(void* data) {
  qzSmartPed::OnRender(data);
  const auto& render = *static_cast<const qzRender*>(data);
  if (!flameModel_ || !render.camera) return 1;
  for (const qzPedGun& gun : guns) {
    qzVector3 muzzle, direction;
    Muzzle(gun, muzzle, direction);
    qzMatrix place;
    // The rotation comes from the muzzle direction; the fourth row then takes the position, which
    // FromForward was not given.
    qzMatrix::FromForward(direction, place);
    place.m[3][0] = muzzle.x;
    place.m[3][1] = muzzle.y;
    place.m[3][2] = muzzle.z;
    // One model serves all the guns, so the opacity must be set before each draw or a gun would
    // take over the value of the one before.
    flameModel_->SetValue(alphaFaderId_, gun.flash ? 1.0f : 0.0f);
    flameModel_->Render(place, render.pass, render.style);
  }
  return 1;
}
