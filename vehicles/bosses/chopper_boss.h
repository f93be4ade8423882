// The helicopter boss: it flies to the best of the targets its mission names,
// hovers at a distance, fires bursts of rockets that lead the target, smokes
// when damaged and falls when its health runs out. On a network host it sends
// its pose, target and shots to the clients, whose copies only follow them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "engine/physics/physics_geom.h"

class qzMesh;
class qzSoundInstance;

class qzChopperBoss : public qzEntity {
  QZ_DECLARE_TYPE(qzChopperBoss)
  QZ_DECLARE_DISPATCH(qzChopperBoss, qzEntity)

 public:
  enum State : int32_t { FlyingIn = 1, Attacking = 2, Falling = 3 };

  qzChopperBoss();
  ~qzChopperBoss() override;

  // Joins the physics world at the pose, copies the targets, registers under
  // the ID (a new one for 0) and starts the rotor sound.
  void Spawn(const qzVector3& position, const qzQuaternion& rotation, const std::vector<int32_t>& targetList,
             int32_t entityId);

  virtual int32_t Release(void* data);
  virtual int32_t OnOrientation(void* data, int32_t size);
  virtual int32_t OnGetGeometry(void* data, int32_t size);
  virtual int32_t OnTargetMessage(void* data, int32_t size);
  virtual int32_t Update(void* data, int32_t size);
  virtual int32_t OnVisTest(void* data, int32_t size);
  virtual int32_t OnRender(void* data, int32_t size);
  virtual int32_t OnDamage(void* data, int32_t size);
  virtual int32_t OnAddEntityListener(void* data, int32_t size);
  virtual int32_t OnDelEntityListener(void* data, int32_t size);
  virtual int32_t OnChopperData(void* data, int32_t size);
  virtual int32_t OnChopperRocket(void* data, int32_t size);

  std::unique_ptr<qzMesh> model;
  qzPhysicsBox box;
  float health = 4000.0f;
  float maxHealth = 4000.0f;
  std::vector<int32_t> listeners;
  std::vector<int32_t> targets;
  int32_t currentTarget = 0;
  int32_t state = FlyingIn;
  int32_t burstCount = 0;
  float pauseTimer = 0.0f;
  float shotTimer = 0.0f;
  float syncTimer = 0.0f;
  qzSoundInstance* rotorSound = nullptr;

 private:
  // The target of highest weight among what the list stands for; 0 for none.
  int32_t ChooseTarget();
  void Fire(const qzVector3& position, const qzVector3& direction);
  void Smoke(float dt, const qzVector3& position);
};
