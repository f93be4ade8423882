// qzCharacter: a person on foot. The object is its own collision box and an
// entity of the game scene: a skinned, animated body read from its folder
// ("Player\<name>"), movement by the animation's root motion, jumps, kicks,
// automatic fire and grenades, gravity and collision, damage, hit reactions
// and death with a notice to its listeners, a ground shadow and a camera mode
// for the entity camera. Scripts create it; the player's driver links it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "characters/detector.h"
#include "effects/decals/decal_renderer.h"
#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "engine/physics/physics_geom.h"
#include "vehicles/camera/cam_mode.h"

class qzAnimation;
class qzDriver;
class qzEntityCamera;
class qzMesh;
class qzPlayer;
class qzSkeleton;
class qzSkinnableMesh;
class qzSoundInstance;
class qzTexture;
struct qzBone;
struct qzContactInfo;
struct qzDamageMessage;

// The scale the body is drawn and moved at, and the character's target kind
// in the damage table.
constexpr float qzCharacterScale = 1.61f;
constexpr int32_t qzCharacterTargetKind = 1;

// A muzzle: the point and unit direction of a "GUNPOS" bone, carried by the
// bone its name names (skeleton space).
struct qzGunPosition {
  const qzBone* bone = nullptr;
  qzVector3 point;
  qzVector3 direction;
};

// A limb sphere of characters and pedestrians, following a bone.
struct qzHitSphere {
  const qzBone* bone = nullptr;
  qzVector3 centre;
  std::unique_ptr<qzPhysicsSphere> geom;
};

// A plane the box was pushed out of in the last collision test.
struct qzContactCorrection {
  qzVector3 normal;
  float distance = 0.0f;
  float depth = 0.0f;
};

class qzCharacter : public qzEntity, public qzPhysicsBox {
  QZ_DECLARE_TYPE(qzCharacter)
  QZ_DECLARE_DISPATCH(qzCharacter, qzEntity)

 public:
  // The clips of the folder, in the order they load.
  enum Clip {
    kIdleIdle,
    kIdle,
    kIdleFire,
    kRunF,
    kRunFFire,
    kRunB,
    kRunBFire,
    kRunL,
    kRunR,
    kJumpF,
    kJumpB,
    kJumpL,
    kJumpR,
    kHitH,
    kHitL,
    kDieF,
    kDieB,
    kClipCount
  };
  static const char* const kClipFiles[kClipCount];

  // Reads the folder: body, skeleton, clips, sounds, camera mode. The
  // character waits outside any scene, inactive, until added and placed.
  explicit qzCharacter(const qzWideString& folder);
  ~qzCharacter() override;

  // Stands the box's base at the position, turned by the rotation, and
  // makes the character act. The flag is not used.
  void Place(const qzVector3& position, const qzQuaternion& rotation, bool flag = false);
  // Stops acting (its player's car took over); it stays in the scene.
  void ReleaseHold() { active = false; }
  // Forward and side -1, 0 or 1, and a jump request; the third argument is
  // not used. Ignored while dead, jumping, attacking or hit.
  void SetMoveInput(float forward, float side, float unused, float jump);
  // Plays the clip unless it is the top layer already; true when it started.
  bool PlayIfNotCurrent(qzAnimation* clip, float start, int32_t loops, float fade, float speed);

  virtual int32_t OnSceneAdd(void* data);
  virtual int32_t OnSceneDel(void* data);
  virtual int32_t OnUpdate(void* data);
  virtual int32_t OnVisTest(void* data);
  virtual int32_t OnRender(void* data);
  virtual int32_t OnContact(void* data);
  virtual int32_t OnGameReset(void* data);
  virtual int32_t OnCamOrientation(void* data);
  virtual int32_t OnOrientation(void* data);
  virtual int32_t OnGetGeometry(void* data);
  virtual int32_t OnTargetMessage(void* data);
  virtual int32_t OnDamage(void* data);
  virtual int32_t OnExtDamage(void* data);
  virtual int32_t OnCamModeOverride(void* data);
  virtual int32_t OnCamMode(void* data);
  virtual int32_t OnAddEntityListener(void* data);
  virtual int32_t OnDelEntityListener(void* data);

  // The body's model matrix: scale, rotation, lowered by the skeleton's base
  // height, turned by pi about up, at the position. Dead: not lowered.
  qzMatrix ModelMatrix() const;
  // A muzzle's point and direction in the world, the direction as the
  // skeleton turns it (still in skeleton space).
  void Muzzle(const qzGunPosition& gun, qzVector3& worldPoint, qzVector3& skeletonDirection) const;
  // Where the character aims: its rotation applied to (0, 0.25, -10), unit.
  qzVector3 Aim() const;
  qzAnimation* ClipOf(Clip clip) const { return clips[clip].get(); }
  // The links the driver sets, found in the character's scene; null when gone.
  qzPlayer* Player() const;
  qzDriver* Driver() const;
  qzEntityCamera* Camera() const;
  qzSkeleton* Skeleton() const { return skeleton.get(); }
  qzSkinnableMesh* Body() const { return body.get(); }

  qzWideString folder;
  qzVector3 position;  // the box centre
  qzQuaternion rotation;
  qzVector3 smoothedPosition;  // lags behind for the camera
  qzCamMode camRecord;         // "<folder>\1.CAM"
  float health = 150.0f;
  float maxHealth = 150.0f;
  // What the creating script gives it: 0 none, 1 sniper rifle, 2 grenade rifle.
  int32_t weaponTypes[2] = {0, 0};

  std::unique_ptr<qzSkinnableMesh> body;
  std::unique_ptr<qzSkeleton> skeleton;
  std::unique_ptr<qzMesh> flameModel;
  int32_t alphaFaderId = -1;
  std::array<std::unique_ptr<qzAnimation>, kClipCount> clips;
  std::vector<std::unique_ptr<qzAnimation>> attacks;
  std::vector<qzWideString> attackSoundNames;
  qzSoundInstance* runForwardSound = nullptr;
  qzSoundInstance* runBackSound = nullptr;
  qzSoundInstance* strafeSound = nullptr;
  qzSoundInstance* jumpSound = nullptr;
  qzSoundInstance* getOutSound = nullptr;
  qzSoundInstance* fireLoopSound = nullptr;
  qzSoundInstance* fireEndSound = nullptr;
  std::vector<qzWideString> hitSoundNames;
  std::vector<qzGunPosition> gunPositions;
  std::vector<qzHitSphere> hitSpheres;
  qzDetector alertDetector;
  qzDecal shadowDecal;
  std::vector<int32_t> listeners;
  // Entity IDs of the driver's links; 0 for none.
  int32_t playerId = 0;
  int32_t driverId = 0;
  int32_t cameraId = 0;

  bool active = false;
  float forwardInput = 0.0f;
  float sideInput = 0.0f;
  float yawRate = 0.0f;  // radians per update
  float pitchRate = 0.0f;
  bool firing = false;
  bool attacking = false;
  float attackTime = 0.0f;
  bool launchPending = false;
  float launchCountdown = -1.0f;
  bool jumping = false;
  float jumpTime = 0.0f;
  qzAnimation* jumpAnimation = nullptr;
  float jumpDuration = 0.0f;
  bool hitReaction = false;
  float hitReactionTime = 0.0f;
  float idleTime = 0.0f;
  float fireTime = 0.0f;
  float spread = 0.0f;
  bool flashOn = false;
  float flashTimer = 0.0f;
  float verticalSpeed = 0.0f;  // positive: falling
  float hitSoundCooldown = 0.0f;
  float bloodAccumulator = 0.0f;
  std::vector<qzContactCorrection> corrections;
  std::vector<int32_t> kickVictims;

 private:
  void LoadClips();
  void FindGunPositions();
  void MakeKickSphere();
  void MakeSounds();
  void ReleaseSounds();
  void ResetBehaviour();
  // The firing pose: firing, a grenade on its way, or one just launched.
  bool FiringPose() const;
  void StopRunSounds();
  // The entry of a {normal, firing} pair; the others are their own pair.
  Clip PairEntry(Clip normal, bool firingPose) const;
  void RunPair(Clip normal, Clip firingVariant, qzSoundInstance* sound);
  void FireGuns(float dt);
  void LaunchGrenades();
  void Kick(float dt);
  void Collide(const qzMatrix& heading);
  void Bleed(const qzVector3& at, float amount);
  void Die(const qzDamageMessage& damage);
  // The length of the top clip; 0 without one.
  float TopClipLength() const;
};

// A limb sphere round the bone's middle, radius 0.55 x |head + tail|, of
// category 0x10, in the session's collision world and disabled, its owner
// asked about its collisions; false without the bone or a usable radius.
bool qzMakeHitSphere(const qzSkeleton& skeleton, const char16_t* boneName, qzEntity* owner, uint32_t collideBits,
                     const qzWideString& skeletonFile, qzHitSphere& out);

// The rotation that faces the horizontal part of a direction.
qzMatrix qzFacingMatrix(qzVector3 direction);

// Each limb sphere moved to its bone's point through the model matrix and
// collided where it stands, so that its contacts hurt what it touches.
void qzCollideHitSpheres(std::vector<qzHitSphere>& spheres, const qzSkeleton& skeleton, const qzMatrix& model);

// A limb sphere's contact: the entity touched is hurt once per attack (its
// ID joins the victims) by a crushing blow of the amount from the attacker,
// in the hit zone, pointing from the contact to the attacker.
void qzLimbHit(qzEntity& attacker, const qzContactInfo& contact, std::vector<int32_t>& victims, float amount,
               int32_t hitZone);

// Blood particles from the blood maker at the point, two for each unit of
// the amount, what is left over kept in the accumulator.
void qzBleed(float& accumulator, const qzVector3& at, float amount);

// A decal material characters and pedestrians share for a session: made on
// first use with the session's decal renderer, which draws it and keeps its
// shader, and given up with the session's shared objects, so that the next
// session makes its own with its own renderer.
class qzSessionDecalMaterial {
 public:
  qzSessionDecalMaterial(const char16_t* texture, const char16_t* shader);
  ~qzSessionDecalMaterial();
  qzDecalMaterial* Get();
  void Release();

 private:
  const char16_t* textureName_;
  const char16_t* shaderName_;
  std::unique_ptr<qzTexture> texture_;
  qzDecalMaterial material_;
  bool made_ = false;
};

// The shadow all of them cast, and the glow the script pedestrians' guns
// throw on the ground.
qzSessionDecalMaterial& qzPedShadow();
qzSessionDecalMaterial& qzPedGunGlow();
