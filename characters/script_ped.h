// qzScriptPed: the pedestrian mission scripts make and command. A mode
// (walk or run to its target, stand, shoot with its type's guns, attack up
// close, pray, fight by itself), an animation, health and a target come in
// qzPedScript; it answers target, orientation and geometry questions as other
// targets do, tells its listeners when it is killed, and never flees.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "characters/detector.h"
#include "characters/smart_ped.h"
#include "world/city/path_graph.h"

class qzAnimation;
class qzMesh;
class qzSoundInstance;
struct qzTargetMessage;

QZ_MESSAGE(qzPedScript);

// What a script tells its pedestrian. Each flag says whether the value
// beside it is taken; a target of 0 keeps the current one. It never leaves
// the process: the animation is one of the pedestrian's skeleton.
struct qzPedScript {
  uint8_t setMode = 0;
  int32_t mode = 0;
  uint8_t animationFlag = 0;
  qzAnimation* animation = nullptr;
  uint8_t healthFlag = 0;
  float health = 0.0f;
  uint8_t maxHealthFlag = 0;
  float maxHealth = 0.0f;
  int32_t target = 0;
};

class qzScriptPed : public qzSmartPed {
  QZ_DECLARE_TYPE(qzScriptPed)
  QZ_DECLARE_DISPATCH(qzScriptPed, qzSmartPed)

 public:
  enum Mode : int32_t {
    kModeStand = 0,
    kModeWalk = 1,
    kModeRun = 2,
    kModeDie = 3,
    kModeStandShoot = 4,
    kModeWalkShoot = 5,
    kModeRunShoot = 6,
    kModeFollow = 7,
    kModePray = 8,
    kModeFight = 9,
  };

  explicit qzScriptPed(const qzPedestrianType* type);
  ~qzScriptPed() override;

  // The feet there, turned so, in the game scene.
  void Place(const qzVector3& position, const qzQuaternion& rotation);

  int32_t OnSceneAdd(void* data) override;
  int32_t OnSceneDel(void* data) override;
  // As a walker's: praying plays its prayer; a wall turns it to a new node.
  void SetState(int32_t state) override;
  void OnWallHit(const qzContactCorrection& plane) override;
  int32_t OnUpdate(void* data) override;
  int32_t OnVisTest(void* data) override;
  int32_t OnRender(void* data) override;
  int32_t OnDamage(void* data) override;
  virtual int32_t OnPedScript(void* data);
  virtual int32_t OnOrientation(void* data);
  virtual int32_t OnGetGeometry(void* data);
  virtual int32_t OnTargetMessage(void* data);
  virtual int32_t OnCamModeOverride(void* data);
  virtual int32_t OnCamMode(void* data);
  virtual int32_t OnAddEntityListener(void* data);
  virtual int32_t OnDelEntityListener(void* data);
  // Nothing touches it: the pair makes no contact.
  virtual int32_t OnCollision(void* data);

  // Firing from this frame on; a burst that starts anew times the pistols'
  // and the bazookas' first shots by the current animation.
  void StartFire();

  int32_t mode = kModeStand;
  bool customAnimationFlag = false;
  qzAnimation* customAnimation = nullptr;
  // The animations script nodes added to its skeleton, kept while it lives:
  // the skeleton holds them by address, and the node may go first.
  std::vector<std::shared_ptr<qzAnimation>> scriptAnimations;
  float priority = 0.1f;
  qzDetector alertDetector;
  std::vector<int32_t> listeners;
  bool firing = false;
  bool wasFiring = false;
  bool burstOn = false;
  float burstTimer = 0.0f;
  float autoFireTime = 0.0f;
  bool firstShotSoundPlayed = false;
  qzSoundInstance* fireSound = nullptr;
  float sightTimer = 0.0f;
  qzPathNode ownNode;
  qzPathNode targetNode;
  bool strafeFirst = true;
  bool closeRunner = false;
  qzDecal glowDecal;

 private:
  void FlashGuns(float dt);
  void Shoot(float dt);
  void Attack(float dt);
  // Steps 6 and 7 of the update: whether the target answered.
  void FollowTarget(float dt);
  void Fight(const qzTargetMessage& answer);
  void StartAttack();
  void Burst(float dt);
  void Shell(const qzVector3& at) const;
  qzVector3 ShotDirection() const;

  std::unique_ptr<qzMesh> flameModel_;
  int32_t alphaFaderId_ = 0;
};
