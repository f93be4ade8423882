// qzAnimatedDriver: the visible driver of a car. Seated, its skinned body
// follows the seat and steers with three blended clips, its bones' bodies
// carried along still (kinematic). When the car can no longer be driven the
// figure is thrown: the bodies, joined by hinges with the limits of the
// driver's body file, fall as a rag doll with a cry, the camera follows it,
// and once it lies still for three seconds it asks the car to respawn.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "characters/player_body.h"
#include "engine/core/scene.h"
#include "engine/maths/matrix.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"

class qzAnimation;
class qzCar;
class qzHingeJoint;
class qzPhysicsBody;
class qzPhysicsBox;
class qzPhysicsWorld;
class qzSkeleton;
class qzSkinnableMesh;
struct qzBone;

// The weight a steering layer gets from its blend source s:
// (sin(pi s + 1.5 pi) + 1) / 2 with s clamped to [0, 1], an ease in and out.
float qzSteerLayerWeight(float source);

// One bone of the figure and its part of the rag doll.
struct qzDriverBone {
  qzDriverBone();
  ~qzDriverBone();
  qzDriverBone(qzDriverBone&&) noexcept;
  qzDriverBone& operator=(qzDriverBone&&) noexcept;

  const qzBone* bone = nullptr;
  std::unique_ptr<qzPhysicsBox> geom;  // none for a bone without a box
  std::unique_ptr<qzPhysicsBody> body;
  std::unique_ptr<qzHingeJoint> hinge;  // to the parent's body; none for a root
  std::vector<int32_t> children;        // record indices
  qzVector3 position;                   // the pose, world space
  qzQuaternion rotation;
  // The rest pose in the figure's own space: the body's centre and the
  // bone's rotation (facing from its start to its end).
  qzVector3 restCentre;
  qzMatrix restBasis;
};

class qzAnimatedDriver : public qzEntity {
  QZ_DECLARE_TYPE(qzAnimatedDriver)
  QZ_DECLARE_DISPATCH(qzAnimatedDriver, qzEntity)

 public:
  // Builds the figure of the body for the car; the figure owns the body.
  qzAnimatedDriver(std::unique_ptr<qzPlayerBody> body, qzCar* car);
  ~qzAnimatedDriver() override;

  virtual int32_t OnSceneAdd(void* data);
  virtual int32_t Release(void* data);
  virtual int32_t Update(void* data);
  virtual int32_t OnVisTest(void* data);
  virtual int32_t OnRender(void* data);
  virtual int32_t OnContact(void* data);
  virtual int32_t OnCamOrientation(void* data);
  virtual int32_t OnCamModeOverride(void* data);
  virtual int32_t OnCamMode(void* data);
  virtual int32_t OnRespawn(void* data);

  // The car's seat: its visual chassis frame moved by the type's seat offset.
  qzMatrix SeatFrame() const;
  // Poses every bone's body: carried by the seat while seated, followed by
  // the bones while thrown.
  void SyncBodies(float dt);

  qzPlayerBody& Body() const { return *body_; }
  qzCar* Car() const { return car_; }
  qzSkeleton* Skeleton() const { return skeleton_.get(); }
  const std::vector<qzDriverBone>& Bones() const { return bones_; }
  const std::vector<qzWideString>& FallSounds() const { return fallSounds_; }
  qzAnimation* SlowSteer() const { return slowSteer_.get(); }
  qzAnimation* Steer() const { return steer_.get(); }
  qzAnimation* JumpSteer() const { return jumpSteer_.get(); }
  bool Thrown() const { return thrown_; }

  float steerBlend = 0.0f;
  float jumpBlend = 0.0f;
  float fallTimer = 0.0f;
  qzVector3 seatPosition;
  qzQuaternion seatRotation;
  qzVector3 cameraPosition;
  qzQuaternion cameraRotation;

 private:
  void ComputeSeat();
  // The bones' records and hinges; none when the skeleton holds a point or
  // size the physics library cannot take.
  void BuildBones(qzPhysicsWorld* world);
  bool UsableSkeleton() const;
  // The steering phase 0..2; 1 when the car type gives no usable angle.
  float Phase() const;
  void Throw();
  qzPhysicsBody* RootBody() const;

  std::unique_ptr<qzPlayerBody> body_;
  qzCar* car_ = nullptr;
  std::unique_ptr<qzSkinnableMesh> model_;
  std::unique_ptr<qzSkeleton> skeleton_;
  std::unique_ptr<qzAnimation> slowSteer_, steer_, jumpSteer_;
  std::vector<qzWideString> fallSounds_;
  std::vector<qzDriverBone> bones_;
  bool thrown_ = false;
};
