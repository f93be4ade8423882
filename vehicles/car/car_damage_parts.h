// The swinging body parts of a car ("DAMAGE_" nodes of its model: doors swing
// about the up axis, other parts about x) that break off and fall once their
// health is gone, and the pooled debris sparks of hard contacts.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/matrix.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "engine/physics/physics_geom.h"
#include "vehicles/car/car.h"

struct qzMeshNode;
class qzMesh;

class qzCar::DamageObject : public qzEntity {
  QZ_DECLARE_TYPE(qzCar::DamageObject)
  QZ_DECLARE_DISPATCH(qzCar::DamageObject, qzEntity)

 public:
  DamageObject(qzCar* car, int32_t node, const qzMeshNode& meshNode, qzPhysicsWorld* world);
  ~DamageObject() override;

  // The door's reaction to a contact of its geom.
  virtual void OnContact(qzContactInfo& contact);
  // Swings by the car's deceleration, or falls once loose.
  void Step(float dt, const qzVector3& deceleration);
  // Poses the model node: free at the falling pose, or hinged on the car.
  void PoseNode(qzMeshNode& node, const qzMatrix& carMatrix, const qzVector3& carVelocity);

  qzCar* car = nullptr;
  int32_t node = 0;
  qzVector3 position, velocity;
  qzQuaternion rotation;
  qzQuaternion restRotation;
  qzVector3 nodePosition;
  qzVector3 axis;
  float angle = 0.0f, speed = 0.0f, lower = 0.0f, upper = 0.0f, rest = 0.0f;
  uint8_t door = 0;
  float health = 0.5f;
  std::unique_ptr<qzPhysicsBox> geom;
};

class qzDamageSpark : public qzEntity {
  QZ_DECLARE_TYPE(qzDamageSpark)
  QZ_DECLARE_DISPATCH(qzDamageSpark, qzEntity)

 public:
  qzDamageSpark();
  void Step(float dt);

  int32_t owner = 0;
  uint64_t ownerSerial = 0;  // the car's serial: a later car may take its ID
  qzMesh* model = nullptr;   // the car's, drawn only while that car lives
  qzVector3 position, velocity, spin;
  qzQuaternion rotation;
  float lifetime = 5.0f;
};

// A piece of the car's damage model from the pool (or a new one) flying from
// there, in the game scene.
qzDamageSpark* CreateDamageSpark(const qzCar& car, const qzVector3& position, const qzVector3& velocity);
