// qzSmartPed: the base of every pedestrian. A skinned body of a pedestrian
// type that is its own collision box (the position is the feet), a state
// with its animation, walking the pavement graph beside its line, falling
// and being pushed out of what it touches, a ground shadow, visibility with
// distance and occlusion culling, hit reactions, blood, burning and death.
// Walkers and hookers (ambient_ped.h) and script pedestrians (script_ped.h)
// derive from it; the base is never made alone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "characters/character.h"
#include "effects/decals/decal_renderer.h"
#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "engine/physics/physics_geom.h"
#include "render/video/occlusion_query.h"

class qzCamera;
class qzPedestrianType;
class qzSkeleton;
struct qzContactInfo;
struct qzDamageMessage;
struct qzPathNode;

// Whether pedestrians are drawn: the display setting, which the settings
// file does not keep. On.
extern bool qzShowPedestrians;

// A muzzle of a pedestrian type's skeleton: a "GUNPOS", "PISTOLPOS" or
// "BAZOOKAPOS" bone's point and direction, carried by the bone it names.
struct qzPedGun {
  enum Kind : int32_t { kAutomatic = 0, kPistol = 1, kBazooka = 2 };
  const qzBone* bone = nullptr;
  qzVector3 point;
  qzVector3 direction;
  int32_t kind = kAutomatic;
  bool flash = false;
  float timer = 0.0f;
};

class qzSmartPed : public qzEntity, public qzPhysicsBox {
  QZ_DECLARE_TYPE(qzSmartPed)
  QZ_DECLARE_DISPATCH(qzSmartPed, qzEntity)

 public:
  enum State : int32_t {
    kIdle = 0,
    kWalk = 1,
    kRun = 2,  // fleeing
    kStandShoot = 3,
    kWalkShoot = 4,
    kRunShoot = 5,
    kStrafeShoot = 6,
    kDead = 7,
    kPray = 8,
    kShow = 9,  // a hooker's pose
  };

  qzSmartPed();
  ~qzSmartPed() override;

  // The geom's position is the feet: the box stands (boundsCentre y + 10) x
  // the pedestrian scale above them.
  void SetPosition(const qzVector3& feet) override;
  qzVector3 GetPosition() const override;

  // The occlusion query's answer.
  virtual void SetOccluded(bool occluded);
  virtual void Init(const qzPedestrianType* type);
  virtual int32_t OnGameReset(void* data);
  virtual int32_t OnSceneAdd(void* data);
  virtual int32_t OnSceneDel(void* data);
  virtual void SetState(int32_t state);
  // Where the pedestrian heads and where it looks.
  virtual void GetAimPoints(qzVector3& target, qzVector3& look);
  virtual float GetSpeed() const;
  // A new correction against the static world; nothing in the base.
  virtual void OnWallHit(const qzContactCorrection& plane);
  virtual int32_t OnUpdate(void* data);
  virtual int32_t OnVisTest(void* data);
  virtual int32_t OnRender(void* data);
  virtual int32_t OnContact(void* data);
  virtual int32_t OnDamage(void* data);
  virtual int32_t OnExtDamage(void* data);
  // Whether a hit's amount is a number: health taken down by NaN or raised
  // by an endless amount never reads as dead again, so such a hit is
  // dropped whole, its blood and fire with it.
  static bool UsableHit(const qzDamageMessage& damage);

  // Health 0, state 7 lying down; unless quiet, an alert sphere at the
  // feet for 10 s that scares the others, and a death cry.
  void Die(bool quiet);
  // Falling and pushed out of what it touches instead of held on its path.
  void BeginPhysics();
  void EndPhysics();

  // Scale 1.08, the box's rotation, at the feet.
  qzMatrix ModelMatrix() const;
  // A muzzle in the world, and its direction as the bone carries it.
  void Muzzle(const qzPedGun& gun, qzVector3& worldPoint, qzVector3& direction) const;
  qzQuaternion Rotation() const { return GetQuaternion(); }
  // Row 0 and row 2 of the rotation.
  qzVector3 RightAxis() const;
  qzVector3 ForwardAxis() const;
  bool IsDead() const { return health == 0.0f; }
  qzSkeleton* Skeleton() const { return skeleton.get(); }
  // The live fire on this pedestrian, or null.
  class qzFire* CurrentFire() const;

  qzOcclusionQuery& occlusionQuery() { return occlusionQuery_; }
  // The scream cooldown all pedestrians share (tests look at it).
  static float& ScreamCooldown();

  const qzPedestrianType* type = nullptr;
  std::unique_ptr<qzSkeleton> skeleton;
  int32_t state = kPray;
  float health = 0.0f;
  float maxHealth = 0.0f;

  qzPathNode* fromNode = nullptr;
  qzPathNode* toNode = nullptr;
  float laneOffset = 0.0f;
  qzVector3 velocity;
  float reachFactor = 1.0f;

  bool physicsMode = false;
  float fallSpeed = 0.0f;
  std::vector<qzContactCorrection> corrections;

  std::vector<qzPedGun> guns;
  std::vector<qzHitSphere> hitSpheres;
  std::vector<int32_t> kickVictims;
  bool attacking = false;
  float attackTime = 0.0f;
  int32_t attackZone = 1;

  int32_t targetId = 0;
  bool targetInSight = false;
  bool occluded = false;
  bool alwaysAdvance = false;
  float bloodAccumulator = 0.0f;
  // The fire lit on this pedestrian by its ID: a pooled fire may since burn
  // something else under another.
  int32_t fireId = 0;
  qzDecal shadowDecal;
  // Where a praying pedestrian faces.
  qzVector3 dangerPoint;

 protected:
  // The ambient pedestrian's state change, which the script pedestrian uses
  // as well: praying (state 8) with its prayer and sound here, the rest in
  // SetState.
  void SetStateWithPrayer(int32_t newState);
  // The ambient pedestrian's wall reaction, the script pedestrian's too: a
  // new node 100 to 1000 away.
  void HeadElsewhere(const qzContactCorrection& plane);
  // A node 100 to 1000 units from the feet that is not the node left, or null.
  qzPathNode* PickFarNode() const;
  // Plays a random sound of the list at the feet, 100 to 500 units, when
  // the shared cooldown has run out; the cooldown then takes a value of the range.
  bool PlayCooldownSound(const std::vector<qzWideString>& sounds, float low, float high);
  // Turns towards a point, by the factor.
  void TurnTowards(const qzVector3& point, float factor);
  // The clip unless it is the top layer already.
  void PlayIfNotCurrent(class qzAnimation* clip, float start, int32_t loops, float fade);
  // The length of the top layer's clip; 0 without one.
  float CurrentClipLength() const;
  // The main camera tests: only then does the skeleton advance.
  static bool IsMainCamera(const qzCamera* camera);
  // The skeleton's step: the engine's frame time times the time scale.
  static float AdvanceTime();
  // The body's bounds: the box alive, 50 round the feet dead.
  qzBox VisBounds() const;
  // Places the shadow (or another ground decal) at the feet, queued.
  void QueueGroundDecal(qzDecal& decal, float half);
  bool IsLimb(const qzPhysicsGeom* geom) const;

 private:
  class Query : public qzOcclusionQuery {
   public:
    explicit Query(qzSmartPed* owner) : owner_(owner) {}
    void OnResult(bool occluded) override { owner_->SetOccluded(occluded); }

   private:
    qzSmartPed* owner_;
  };

  void FindGuns();
  void MakeLimbSpheres();
  void FallAndCollide(float dt);
  void Walk(float dt);
  void MakeBloodPool(const qzContactInfo& contact);
  float FeetRaise() const;

  Query occlusionQuery_;
};
