// The character's construction from its folder, its destruction, and the
// answers to the scene, query and listener messages.
#include "characters/character.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "characters/body_mesh.h"
#include "effects/messages/entity_messages.h"
#include "effects/projectiles/bullet.h"
#include "effects/shells/shell.h"
#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "render/models/animation.h"
#include "render/models/skeleton.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "script/messages/orientation_message.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

// The order must match the Clip enum, because LoadClips uses one index for both the file name and
// the slot. Swapping two names here would make ClipOf(kRunF), for example, return another movement
// without any error.
const char* const qzCharacter::kClipFiles[kClipCount] = {
    "Idle_Idle", "Idle",  "Idle_Fire", "RunF",  "RunF_Fire", "RunB", "RunB_Fire", "RunL", "RunR",
    "JumpF",     "JumpB", "JumpL",     "JumpR", "HitH",      "HitL", "DieF",      "DieB"};

qzSessionDecalMaterial::qzSessionDecalMaterial(const char16_t* texture, const char16_t* shader)
    : textureName_(texture), shaderName_(shader) {}

qzSessionDecalMaterial::~qzSessionDecalMaterial() = default;

qzDecalMaterial* qzSessionDecalMaterial::Get() {
  if (!made_) {
    // This is set before anything is loaded, so a failed load is not tried again on each call;
    // only Release allows another attempt. The caller gets a material in either case, possibly
    // without a texture or shader.
    made_ = true;
    qzVideo* video = qzModelVideo();
    texture_.reset(video ? video->LoadTexture(textureName_) : nullptr);
    material_.texture = texture_.get();
    if (qzDecalRenderer* decals = g_gameSession ? g_gameSession->DecalRenderer() : nullptr) {
      material_.shader = decals->LoadShader(shaderName_);
      decals->AddMaterial(&material_);
    }
  }
  return &material_;
}

void qzSessionDecalMaterial::Release() {
  // The renderer has to forget the material first, since it was handed this member's address and
  // the material points at the texture freed below.
  qzDecalRenderer::ForgetMaterial(&material_);
  material_ = qzDecalMaterial();
  texture_.reset();
  made_ = false;
}

// Never destroyed, as the pedestrian types: the session releases them.
qzSessionDecalMaterial& qzPedShadow() {
  static auto* shadow = new qzSessionDecalMaterial(u"PedShadow.QZT", u"qzDecal_Mod.QZS");
  return *shadow;
}

qzSessionDecalMaterial& qzPedGunGlow() {
  static auto* glow = new qzSessionDecalMaterial(u"PedFire.QZT", u"qzDecal_Add.QZS");
  return *glow;
}

qzCharacter::qzCharacter(const qzWideString& folderName)
    : qzPhysicsBox(qzVector3(1.0f, 1.0f, 1.0f)), folder(folderName) {
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, (qzForward<qzCharacter, &qzCharacter::OnSceneAdd>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id, (qzForward<qzCharacter, &qzCharacter::OnSceneDel>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzCharacter, &qzCharacter::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzVisTestMessage.id, (qzForward<qzCharacter, &qzCharacter::OnVisTest>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzCharacter, &qzCharacter::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, (qzForward<qzCharacter, &qzCharacter::OnContact>));
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzCharacter, &qzCharacter::OnGameReset>));
  QZ_REGISTER_HANDLER(s_messages, qzOrientationMessage.id, (qzForward<qzCharacter, &qzCharacter::OnOrientation>));
  QZ_REGISTER_HANDLER(s_messages, qzGetGeometryMessage.id, (qzForward<qzCharacter, &qzCharacter::OnGetGeometry>));
  QZ_REGISTER_HANDLER(s_messages, qzTargetMessageMessage.id, (qzForward<qzCharacter, &qzCharacter::OnTargetMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzDamageMessageMessage.id, (qzForward<qzCharacter, &qzCharacter::OnDamage>));
  QZ_REGISTER_HANDLER(s_messages, qzExtDamageMessageMessage.id, (qzForward<qzCharacter, &qzCharacter::OnExtDamage>));
  QZ_REGISTER_HANDLER(s_messages, qzCamOrientationMessage.id, (qzForward<qzCharacter, &qzCharacter::OnCamOrientation>));
  QZ_REGISTER_HANDLER(s_messages, qzCamModeOverrideMessage.id,
                      (qzForward<qzCharacter, &qzCharacter::OnCamModeOverride>));
  QZ_REGISTER_HANDLER(s_messages, qzCamModeMessage.id, (qzForward<qzCharacter, &qzCharacter::OnCamMode>));
  QZ_REGISTER_HANDLER(s_messages, qzAddEntityListenerMessage.id,
                      (qzForward<qzCharacter, &qzCharacter::OnAddEntityListener>));
  QZ_REGISTER_HANDLER(s_messages, qzDelEntityListenerMessage.id,
                      (qzForward<qzCharacter, &qzCharacter::OnDelEntityListener>));

  alertDetector.sphere.SetCategoryBits(0x6010);
  alertDetector.sphere.SetCollideBits(0x1000);
  alertDetector.sphere.SetRadius(200.0f);

  owner = this;
  flags |= qzGeomProbe;

  flameModel = std::make_unique<qzMesh>(u"Models\\PlayerFlame.QZM", u"");
  if (g_gameSession) flameModel->SetParent(&g_gameSession->ObjectParams());
  alphaFaderId = flameModel->AddVariable(u"AlphaFader", qzShaderScalar, false);

  // The order matters from here: the skeleton is built on the body, LoadClips adds its clips to
  // the skeleton, and the box size, the muzzles and the kick sphere are all read from the
  // skeleton.
  body = LoadBodyMesh(InFolder(folder, "Body.QZM"));
  const qzWideString skeletonFile = InFolder(folder, "Body.QZSK");
  skeleton = std::make_unique<qzSkeleton>(skeletonFile, body.get());
  LoadClips();

  // The physics library aborts on a size that is negative or not a number.
  const qzVector3 half = skeleton->BoundingHalfExtents() * qzCharacterScale;
  // The extents are scaled like the drawn body, so a half height of 50 in the file becomes 80.5.
  // If the check fails, the box keeps the size given to the base constructor.
  if (qzUsableSize(half)) SetHalfExtents(half);
  else
    LogWarning(g_logHub, "qzCharacter: %s gives a box that is not a usable size; the box stays 1 x 1 x 1",
               skeletonFile);

  FindGunPositions();
  MakeKickSphere();
  ResetBehaviour();
  MakeSounds();
  qzFileSystem::List(hitSoundNames, InFolder(folder, "Hit*.WAV"), true, false);
  LoadCamModeFile(camRecord, InFolder(folder, "1.CAM"), true);
  qzBullet::LoadResources();
  qzShell::LoadResources();
  // All figures point at the same material. The pointer stays good across sessions because the
  // object behind it is never destroyed, only emptied and filled again.
  shadowDecal.material = qzPedShadow().Get();
  shadowDecal.colour = qzColour{1.0f, 1.0f, 1.0f, 1.0f};
}

qzCharacter::~qzCharacter() {
  // The sounds are plain pointers to instances made by the sound system, so no member destructor
  // would give them back.
  ReleaseSounds();
  corrections.clear();
  kickVictims.clear();
  // Each limb sphere leaves the collision world with its geom.
  hitSpheres.clear();
  gunPositions.clear();
  attackSoundNames.clear();
  attacks.clear();
  // Bindings point at the clips: the skeleton goes first.
  skeleton.reset();
}

void qzCharacter::LoadClips() {
  for (int32_t i = 0; i < kClipCount; ++i) {
    qzWideString file;
    qzFormat(file, "%s\\%hs.QZA", folder, kClipFiles[i]);
    clips[static_cast<size_t>(i)] = std::make_unique<qzAnimation>(file, true);
    skeleton->AddAnimation(clips[static_cast<size_t>(i)].get());
  }
  std::vector<qzWideString> files;
  qzFileSystem::List(files, InFolder(folder, "Attack*.QZA"), true, false);
  for (const qzWideString& file : files) {
    attacks.push_back(std::make_unique<qzAnimation>(file, true));
    skeleton->AddAnimation(attacks.back().get());
    qzWideString sound;
    // The last four characters are replaced, so "Attack1.QZA" gives "Attack1.WAV". The length test
    // matters because the size is unsigned: 3 - 4 would wrap to a huge count and keep the whole
    // name.
    qzFormat(sound, "%s.WAV", file.substr(0, file.size() < 4 ? 0 : file.size() - 4));
    // One name is added for each attack, so the same index finds an attack's clip and its sound.
    attackSoundNames.push_back(sound);
  }
}

void qzCharacter::FindGunPositions() {
  for (const qzBone& root : skeleton->Roots())
    ForEachBone(root, [&](const qzBone& bone) {
      // Only the copy is put in upper case, for a prefix test that ignores case. The lookup below
      // uses the name as the file spells it.
      qzWideString upper = bone.name;
      qzWideUpper(upper);
      if (!qzWideStartsWith(upper, u"GUNPOS")) return;
      qzGunPosition gun;
      // Seven characters are dropped, the prefix and one separator: "GunPos_Hand" is carried by
      // the bone "Hand".
      gun.bone = skeleton->FindBone(bone.name.size() > 7 ? bone.name.substr(7) : qzWideString());
      gun.point = bone.head;
      gun.direction = bone.tail - bone.head;
      // With unit length, the direction doesn't depend on how long the marker bone was drawn.
      gun.direction.Normalize();
      gunPositions.push_back(gun);
    });
}

bool qzMakeHitSphere(const qzSkeleton& skeleton, const char16_t* boneName, qzEntity* owner, uint32_t collideBits,
                     const qzWideString& skeletonFile, qzHitSphere& out) {
  const qzBone* bone = skeleton.FindBone(boneName);
  if (!bone) return false;
  // The sum serves twice: half of it is the middle of the bone, and its length sets the radius. A
  // head at (0, 10, 0) and a tail at (0, 20, 0) give the centre (0, 15, 0) and the radius 16.5.
  const qzVector3 sum = bone->head + bone->tail;
  const float radius = 0.55f * sum.Length();
  // Nothing has been written to the result yet, so on either failure the caller's sphere is still
  // as it was passed in.
  if (!qzUsableSize(radius) || !std::isfinite(sum.x) || !std::isfinite(sum.y) || !std::isfinite(sum.z)) {
    LogWarning(g_logHub, "%s gives the sphere of %s a radius that is not a usable size; it has none", skeletonFile,
               qzWideString(boneName));
    return false;
  }
  out.bone = bone;
  out.centre = sum * 0.5f;
  out.geom = std::make_unique<qzPhysicsSphere>(1.0f);
  out.geom->flags |= qzGeomPassive | qzGeomProbe;
  out.geom->SetRadius(radius);
  out.geom->SetCategoryBits(0x10);
  out.geom->SetCollideBits(collideBits);
  out.geom->owner = owner;
  // Without a session world the sphere is still made and the function still returns true; it just
  // belongs to no world.
  if (qzPhysicsWorld* world = qzSessionPhysics()) out.geom->AddToWorld(world);
  out.geom->Disable();
  return true;
}

void qzCharacter::MakeKickSphere() {
  qzHitSphere kick;
  // A skeleton without this bone leaves hitSpheres empty, and the character is built all the same.
  // The sphere has to be moved into the list because it is the sole owner of its geom.
  if (qzMakeHitSphere(*skeleton, u"Leg2_Down", this, 0x1204, InFolder(folder, "Body.QZSK"), kick))
    hitSpheres.push_back(std::move(kick));
}

// Only actions in progress and their timers are cleared; health, movement input and placement are
// left alone.
void qzCharacter::ResetBehaviour() {
  jumping = attacking = hitReaction = launchPending = firing = false;
  jumpTime = attackTime = hitReactionTime = 0.0f;
  launchCountdown = -1.0f;
  fireTime = 0.0f;
}

void qzCharacter::MakeSounds() {
  qzSoundSystem* sound = qzEngineSound();
  // Gives null when there is no sound system or the sound can't be created, so code that plays any
  // of these members must allow for null.
  const auto make = [&](const char* file, bool positional, float nearest, float farthest) -> qzSoundInstance* {
    qzSoundInstance* instance = sound ? sound->CreateSound(InFolder(folder, file), positional, false, false) : nullptr;
    if (!instance) return nullptr;
    GameSoundGroup.AddChild(instance);
    // The range applies to positional sounds only, which is why the zeros passed for get_out.WAV
    // have no effect.
    if (positional) instance->Set3DRange(nearest, farthest);
    return instance;
  };
  runForwardSound = make("RunF.WAV", true, 250.0f, 1000.0f);
  runBackSound = make("RunB.WAV", true, 250.0f, 1000.0f);
  strafeSound = make("RunLR.WAV", true, 250.0f, 1000.0f);
  jumpSound = make("Jump.WAV", true, 250.0f, 1000.0f);
  getOutSound = make("get_out.WAV", false, 0.0f, 0.0f);
  fireLoopSound = make("gun_fire_loop.WAV", true, 500.0f, 2000.0f);
  fireEndSound = make("gun_fire_end.WAV", true, 500.0f, 2000.0f);
}

void qzCharacter::ReleaseSounds() {
  qzSoundSystem* sound = qzEngineSound();
  // The loop goes over the addresses of the members so that it can clear them as well. They become
  // null even if the sound system is already gone, and a second call then finds nothing to
  // release.
  for (qzSoundInstance** instance :
       {&runForwardSound, &runBackSound, &strafeSound, &jumpSound, &getOutSound, &fireLoopSound, &fireEndSound}) {
    if (*instance && sound) sound->ReleaseInstance(*instance);
    *instance = nullptr;
  }
}

// The link is kept as an ID and looked up on each call, so an entity that has left the scene can't
// leave a dangling pointer. An ID that now belongs to another type also gives null, through the
// cast. Driver and Camera work the same way.
qzPlayer* qzCharacter::Player() const {
  return GetScene() ? dynamic_cast<qzPlayer*>(GetScene()->FindEntity(playerId)) : nullptr;
}

qzDriver* qzCharacter::Driver() const {
  return GetScene() ? dynamic_cast<qzDriver*>(GetScene()->FindEntity(driverId)) : nullptr;
}

qzEntityCamera* qzCharacter::Camera() const {
  return GetScene() ? dynamic_cast<qzEntityCamera*>(GetScene()->FindEntity(cameraId)) : nullptr;
}

int32_t qzCharacter::OnSceneAdd(void*) {
  if (qzPhysicsWorld* world = qzSessionPhysics()) AddToWorld(world);
  skeleton->PlayAnimation(ClipOf(kIdle), 0.0f, -1, 0.0f, 1.0f);
  return 1;
}

int32_t qzCharacter::OnSceneDel(void*) {
  // The box leaves the world it is actually in, rather than asking for the session's current one
  // as OnSceneAdd does.
  if (qzPhysicsWorld* world = GetWorld()) RemoveFromWorld(world);
  return 1;
}

int32_t qzCharacter::OnGameReset(void*) {
  // A reset ends the character instead of restoring it, so no home position or starting state is
  // kept, unlike with qzHookerPed.
  Destroy();
  return 1;
}

int32_t qzCharacter::OnOrientation(void* data) {
  auto* record = static_cast<qzOrientation*>(data);
  record->position = position;
  record->rotation = rotation;
  return 1;
}

int32_t qzCharacter::OnCamOrientation(void* data) {
  auto* record = static_cast<qzCamOrientation*>(data);
  // The camera gets the lagging position, which softens sudden moves of the box, but the rotation
  // is the current one. OnOrientation reports the exact position instead.
  record->position = smoothedPosition;
  record->rotation = rotation;
  return 1;
}

int32_t qzCharacter::OnCamMode(void* data) {
  auto* record = static_cast<qzCamMode*>(data);
  // Only these two fields are filled in; the rest of the record stays as the sender left it.
  record->rotation = camRecord.rotation;
  record->lookAt = camRecord.lookAt;
  return 1;
}

int32_t qzCharacter::OnCamModeOverride(void* data) {
  static_cast<qzCamModeOverride*>(data)->mode = 0;
  return 1;
}

int32_t qzCharacter::OnTargetMessage(void* data) {
  auto* record = static_cast<qzTargetMessage*>(data);
  // The assignment converts the object to its geom base, which may lie at another address than the
  // entity. A cast through void* would lose that adjustment.
  record->geom = this;
  record->position = position;
  record->rotation = rotation;
  // The velocity is reported as zero even while the character runs, so whoever asks sees a
  // standing target.
  record->velocity = qzVector3::Zero;
  record->health = health;
  record->maxHealth = maxHealth;
  // The radius is a fixed value and doesn't follow the size of the box.
  record->radius = 10.0f;
  record->targetWeight = 0.5f;
  return 1;
}

int32_t qzCharacter::OnGetGeometry(void* data) {
  static_cast<qzGetGeometry*>(data)->geom = this;
  return 1;
}

int32_t qzCharacter::OnAddEntityListener(void* data) {
  const int32_t id = static_cast<const qzEntityListener*>(data)->listenerId;
  // An ID is stored once however often it is added, so a single removal is enough to end the
  // notices.
  if (std::find(listeners.begin(), listeners.end(), id) == listeners.end()) listeners.push_back(id);
  return 1;
}

int32_t qzCharacter::OnDelEntityListener(void* data) {
  const int32_t id = static_cast<const qzEntityListener*>(data)->listenerId;
  const auto at = std::find(listeners.begin(), listeners.end(), id);
  // Removing an ID that was never added does nothing, and the remaining listeners keep their
  // order.
  if (at != listeners.end()) listeners.erase(at);
  return 1;
}
