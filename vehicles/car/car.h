// qzCar, the drivable car entity: its rigid body and geoms in the session's
// physics world, the controls its drivers set, the fixed-step driving update
// (car_update.cpp), damage, contacts and damage parts (car_damage.cpp,
// car_damage_parts.cpp), the network control and state messages
// (car_control.cpp) and its special and boost components (car_gadgets.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/matrix.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_trimesh.h"
#include "vehicles/car/car_gadgets.h"
#include "vehicles/car/car_messages.h"

class qzCarType;
class qzCarWeapon;
class qzParticle;
class qzParticleGroupImpl;
class qzSkidMarks;
class qzSoundInstance;
class qzSpeedTrail;
class qzCarLight;
class qzDriver;
class qzPlayer;
class qzPhysicsWorld;
struct qzDamageMessage;
struct qzContactInfo;
struct qzRender;
struct qzUpdate;

// Puts a car back on the road near its respawn hint; no payload.
QZ_MESSAGE(qzRespawnMessage);
// The checkpoint route of a car (qzCheckpointAdd, 4-byte ID, qzCheckpointQuery).
QZ_MESSAGE(qzAddCheckpoint);
QZ_MESSAGE(qzDelCheckpoint);
QZ_MESSAGE(qzGetCheckpoint);
// To a car's driver: a checkpoint joined or left its route (4 bytes, its ID).
QZ_MESSAGE(qzAddTarget);
QZ_MESSAGE(qzDelTarget);

struct qzCheckpointAdd {
  int32_t checkpointId = 0;
  float timeBonus = 0.0f;
};

struct qzCheckpointQuery {
  int32_t passed = 0;
  float timer = 0.0f;
};

struct qzCarWheel {
  std::unique_ptr<qzPhysicsSphere> geom;
  qzVector3 attachment;  // car space
  qzVector3 worldPosition;
  float sinceContact = 0.0f;
  float suspension = 0.0f;  // visual offset, -1.75 .. 0.25
  float spinAngle = 0.0f;
  float spinSpeed = 0.0f;
  int32_t index = 0;
  qzSkidMarks* skid = nullptr;  // the track it is laying, none when not skidding
  int32_t skidId = 0;           // its entity ID, to know it still exists
  qzVector3 lastSkidPoint;      // of its previous contact while skidding
  float skidTimer = 0.0f;
};

// The light sprites of one kind of lamp: a particle per mount, of one halo group.
struct qzCarLightSprites {
  qzParticleGroupImpl* group = nullptr;
  int32_t groupId = 0;
  std::vector<qzParticle*> sprites;
  float level = 0.0f;  // 0..1
};

struct qzMeshNode;
class qzMesh;

// A model the car draws, with what it learnt of the model's nodes the first
// time it drew it.
struct qzCarModel {
  qzCarModel();
  ~qzCarModel();
  qzCarModel(qzCarModel&&) noexcept;
  qzCarModel& operator=(qzCarModel&&) noexcept;

  std::unique_ptr<qzMesh> mesh;
  std::vector<int8_t> wheelOfNode;  // per node: wheel 0-3 (real or fake), -1 none
  bool tagged = false;
  int32_t boostFaderId = 0;
};

class qzCar : public qzEntity {
  QZ_DECLARE_TYPE(qzCar)
  QZ_DECLARE_DISPATCH(qzCar, qzEntity)

 public:
  class DamageObject;

  // The car of a usable catalogue type in the game session's physics world;
  // null (and one warning per type) for a type flagged unusable or whose
  // wheel radius, box or mass is not a finite number above 0.
  static qzCar* Create(const qzCarType* type, int32_t skin);
  static bool CanDrive(const qzCarType& type);
  qzCar(const qzCarType* type, int32_t skin, qzPhysicsWorld* world);
  ~qzCar() override;

  // Own virtual operations, in slot order.
  virtual void SetWeapon(qzCarWeapon* weapon);
  // A weapon deleted while mounted: the car lets go of it without a call.
  void ForgetWeapon(const qzCarWeapon* weapon) {
    if (weapon_ == weapon) weapon_ = nullptr;
  }
  virtual void SetSpecial(qzCarSpecialImpl* item);
  virtual void Update(float dt);

  // Registers the car in the session's scene (a new ID for 0) and places it.
  void Spawn(const qzVector3& position, const qzQuaternion& orientation, const qzVector3& localVelocity,
             int32_t entityId);
  // Puts the body there, raised by the chassis height, at rest or with the
  // velocity given in the car's own axes; returns where the body stands.
  qzVector3 SetPlacement(const qzVector3& position, const qzQuaternion& orientation, const qzVector3& localVelocity);
  bool RemoveFromScene();

  void GetPosition(qzVector3& out) const;
  // A one-shot in-game sound at the car's position (weapons, pick-ups, the
  // rock), at the in-game volume; nothing without sound or a body.
  void PlayOneShot(const char16_t* name, float nearDistance, float farDistance) const;
  void GetOrientation(qzQuaternion& out) const;
  void GetVelocity(qzVector3& out) const;
  void GetBounds(qzVector3& centre, qzVector3& halfSize) const;
  qzDriver* GetDriver() const;
  void SetPlayer(qzPlayer* player);
  qzPlayer* GetPlayer() const;
  void ClearControls();
  qzMatrix GetDriverMatrix(bool level, bool pose, bool halfPitch) const;
  // The local players' views (car_views.cpp): none at all, or one within
  // kViewRange units of the point. The driver figure asks it too.
  static constexpr float kViewRange = 2000.0f;
  static bool NearAView(const qzVector3& point);
  // Whether the game has any local player's view at all.
  static bool HasViews();
  void Unflip();
  // Health 0, an explosion at the body and qzEntityKilled to the listeners.
  void Wreck(const qzDamageMessage* message);
  // The per-frame state to client clientKey (0: every client).
  void SendState(int32_t clientKey);
  // The model in use changed: one damage object per "DAMAGE_" node of its
  // nodes. The car's presentation calls it; the nodes must outlive them.
  void RebuildDamageParts(std::vector<qzMeshNode>* nodes);
  const std::vector<DamageObject*>& DamageParts() const { return damageParts_; }

  // The wheel's visual transform: spun about x when spinning, the front
  // wheels steered, at the wheel raised by its suspension; then the parent
  // when not spinning, else the body's pitch and roll tilts undone.
  void WheelMatrix(qzMatrix& out, const qzMatrix& parent, int wheel, bool spinning) const;
  // The model its health calls for: the wreck's at 0, the first chassis
  // model above 75 % of the maximum, else the second when there is one;
  // null when the type has none.
  qzMesh* ModelForHealth() const;
  // The model drawn last.
  qzMesh* CurrentModel() const { return currentModel_; }
  // The pieces the car sheds when its body scrapes along something; null
  // when the game has no damage model.
  qzMesh* DamageModel() const { return damageModel_.get(); }
  // This car's number among every car the process makes, never given again:
  // what outlives the car tells it from a later car by this, not by an
  // address or an entity ID, both of which a later car may take over.
  uint64_t Serial() const { return serial_; }

  float EngineRpm(int32_t gear) const;
  float Torque(float rpm) const;
  int32_t ChooseGear(float hysteresis) const;
  float AngleTo(const qzVector3& direction) const;
  float SteerTowards(const qzVector3& direction);
  bool HasWheelContact() const;
  float SpeedSteerFactor(const qzVector3& localVelocity) const;

  const qzCarType* Type() const { return type_; }
  qzPhysicsBody* Body() const { return body_.get(); }
  qzPhysicsBox* ChassisGeom() const { return box_.get(); }
  qzPhysicsTriMesh* MeshGeom() const { return mesh_.get(); }
  const qzCarWheel& Wheel(int i) const { return wheels_[i]; }
  qzCarSpecialImpl* Special() const { return special_; }
  qzCarSpecialImpl* SpecialItem() const { return specialItem_; }
  qzCarWeapon* Weapon() const { return weapon_; }
  qzCarLight* Light() const { return light_; }
  // What it drives of its sounds and effects.
  qzSoundInstance* EngineSound(int n) const { return n == 1 ? engine1_ : engine2_; }
  qzSoundInstance* SkidSound() const { return skidSound_; }
  qzSoundInstance* GearSound() const { return gearSound_; }
  const std::vector<qzSoundInstance*>& CrashSounds(int crashClass) const { return crashSounds_[crashClass]; }
  qzSpeedTrail* TrailAt(size_t mount) const { return mount < trails_.size() ? trails_[mount].trail : nullptr; }
  const qzCarLightSprites& Headlights() const { return headlights_; }
  const qzCarLightSprites& BrakeLights() const { return brakeLights_; }
  const qzCarLightSprites& RearLights() const { return rearLights_; }
  // The visibility test's part: the light sprites onto the visual chassis matrix.
  void PlaceLightSprites(const qzMatrix& chassis);
  // What the mission scripts' control item reaches: the boost, the special
  // component and the weapon's entity in the car's scene (null without a
  // weapon).
  qzCarBoost* GetBoost() { return &boost; }
  qzCarSpecialImpl* GetSpecial() const { return special_; }
  qzEntity* GetWeapon() const;

  // Controls.
  float throttle = 0.0f, brake = 0.0f, steering = 0.0f, handbrake = 0.0f;
  int32_t gear = 0;
  uint8_t directSteering = 1, lights = 1;

  float health = 500.0f;
  float maxHealth = 500.0f;
  float targetWeight = 0.0f;
  float wreckTime = 0.0f;
  float wreckSpare = 0.0f;
  uint8_t driveable = 1, acceptsControls = 1, automaticGearbox = 1, ram = 1, dust = 1;
  uint8_t background = 1, invulnerable = 0, soundsOff = 0, wantsLight = 0, visible = 0, scriptedDamage = 0;
  uint8_t lightPass = 0;  // its own projector's light pass is drawing: the car is not seen
  int32_t skin = 0;
  int32_t figureId = 0;
  qzWideString playerName;
  // The model a mission names for the car's computer driver; nothing draws it.
  std::unique_ptr<qzMesh> driverModel;

  std::vector<int32_t> listeners;
  std::vector<int32_t> checkpoints;
  int32_t checkpointsPassed = 0;
  float checkpointTimer = 0.0f;
  qzVector3 respawnPoint, respawnDirection;

  qzCarBoost boost;

  // Working state of the update.
  float engineRpm = 0.0f, displayRpm = 0.0f, pedal = 0.0f;
  qzVector3 smoothedVelocity;
  float peakSpeed = 0.0f;
  float steeringAngle = 0.0f, driftAngle = 0.0f, steeringFactor = 1.0f;
  float boostFader = 0.0f, lean = 0.0f, pitchTilt = 0.0f, rollTilt = 0.0f;
  qzVector3 previousLocalVelocity, previousVelocity;
  float checkTimer = 0.0f;
  float bodySinceContact = 0.0f, collisionCountdown = 0.0f;
  uint8_t hitByNonRammer = 0;
  float impactStrength = 0.0f, crashTimer = 0.0f;
  float skidTime = 0.0f, flippedTimer = 0.0f, sparkTimer = 0.0f;
  qzVector3 damageImpact;
  qzVector3 positionError;
  qzQuaternion rotationError;
  float sendTimer = 0.0f, clientSendTimer = 0.0f;
  int32_t controllingClient = 0;
  // The rush player parameter the car was made for (0 for none); the rush
  // start finds the car's driver by it.
  int32_t ownerParameter = 0;
  uint8_t resetFlag = 0;

 private:
  int32_t OnSceneAdd(void* data);
  int32_t OnSceneDel(void* data);
  int32_t OnUpdate(const qzUpdate* update);
  int32_t OnDamage(const qzDamageMessage* message);
  int32_t OnContact(qzContactInfo* contact);
  int32_t OnRespawn(void* data);
  int32_t OnCarInit(void* data, int32_t size);
  int32_t OnCarInput(void* data, int32_t size);
  int32_t OnCarData(void* data, int32_t size);
  int32_t OnCarSetWeapon(void* data, int32_t size);
  // The camera's three questions (car_camera.cpp).
  int32_t OnCamOrientation(void* data, int32_t size);
  int32_t OnCamModeOverride(void* data, int32_t size);
  int32_t OnCamMode(void* data, int32_t size);
  // Its looks (car_render.cpp).
  void LoadModels();
  qzCarModel* SlotForHealth() const;
  int32_t OnVisTest(void* data, int32_t size);
  int32_t OnRender(void* data, int32_t size);
  // Another player's name over this car, in a network game's name pass.
  void DrawNameTag(const qzRender& render) const;
  // Another car's headlight beam asks whether it stands in it (car_light.cpp).
  int32_t OnLightQuery(void* data, int32_t size);
  static void Register();

  // Skid marks, dust, speed trails and light sprites (car_effects.cpp).
  bool SkidCondition(float speed, float steer) const;
  void MarkSkid(const qzContactInfo& contact, qzCarWheel& wheel);
  void EndSkid(qzCarWheel& wheel);
  void StepDust(float dt, bool skidding);
  void ThrowDebris(float amount);
  void StepTrails(float speed);
  void EndTrails();
  // Leaving with the session's reset: the skid tracks go back to their
  // queue and the trails, which the reset destroys, are dropped unused.
  void ForgetEffects();
  // Leaving the scene otherwise: tracks and trails are ended and given back.
  void EndEffects();
  void TakeLightSprites();
  void ReleaseLightSprites();
  void StepLights(float dt);

  // Sounds (car_sounds.cpp).
  void CreateSounds();
  void StartSounds();
  void StopSounds();
  void ReleaseSounds();
  void DriveSounds(float dt, bool grounded, float speed);
  void PlayCrash();
  void PlayGear();

  void ShowInViews() const;
  bool IsLocalPlayersCar() const;
  void StepDamageParts(float dt);

  void ApplyDamage(const qzDamageMessage& message);
  void WheelContact(qzContactInfo& contact, int wheel);
  void ChassisContact(qzContactInfo& contact);
  // The drift-rotated frame of step 4.
  qzMatrix DriftFrame() const;

  friend struct qzCarHandlers;

  const qzCarType* type_ = nullptr;
  qzPhysicsWorld* world_ = nullptr;
  std::unique_ptr<qzPhysicsBox> box_;
  std::unique_ptr<qzPhysicsTriMesh> mesh_;
  std::unique_ptr<qzPhysicsBody> body_;
  qzCarWheel wheels_[4];
  float chassisHeight_ = 0.0f;
  int32_t playerId_ = 0;
  qzCarSpecialImpl* special_ = nullptr;
  qzCarSpecialImpl* specialItem_ = nullptr;
  qzCarWeapon* weapon_ = nullptr;
  qzCarLight* light_ = nullptr;
  std::vector<DamageObject*> damageParts_;
  std::vector<qzMeshNode>* partNodes_ = nullptr;
  std::vector<qzCarModel> chassisModels_;
  std::unique_ptr<qzCarModel> wreckModel_;
  std::unique_ptr<qzMesh> damageModel_;
  qzMesh* currentModel_ = nullptr;
  uint64_t serial_ = 0;
  qzVector3 deceleration_;

  struct Trail {
    qzSpeedTrail* trail = nullptr;  // none when ended
    int32_t id = 0;
  };
  std::vector<Trail> trails_;  // one per trail mount
  qzCarLightSprites headlights_, brakeLights_, rearLights_;
  float brakeLightScale_ = 0.75f;

  qzSoundInstance* engine1_ = nullptr;
  qzSoundInstance* engine2_ = nullptr;
  qzSoundInstance* skidSound_ = nullptr;
  qzSoundInstance* gearSound_ = nullptr;
  std::vector<qzSoundInstance*> crashSounds_[6];
  float engineNear_ = 100.0f, engineFar_ = 500.0f;
};

// x / y with y = 0 read as +-1 by the sign of x, and 0 / 0 as 0.
float qzSafeRatio(float x, float y);
