// Joints between bodies: the qzPhysicsJoint base, the hinge the fighting
// driver uses, and the contact-joint records the world makes in each step
// and reports through qzPhysicsForce.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/maths/vector3.h"
#include "engine/physics/ode_handles.h"

class qzEntity;
class qzPhysicsBody;
class qzPhysicsGeom;
class qzPhysicsWorld;

class qzPhysicsJoint {
 public:
  qzPhysicsJoint() = default;
  qzPhysicsJoint(const qzPhysicsJoint&) = delete;
  qzPhysicsJoint& operator=(const qzPhysicsJoint&) = delete;
  virtual ~qzPhysicsJoint();
  // Stores both bodies and, once attached, re-attaches the ODE joint.
  virtual void SetBodies(qzPhysicsBody* body1, qzPhysicsBody* body2);
  // Once: attaches the ODE joint to the stored bodies.
  void Attach();
  bool IsAttached() const { return (flags_ & kAttached) != 0; }
  dxJoint* GetOdeJoint() const { return odeJoint_; }

 protected:
  static constexpr uint32_t kAttached = 0x01;
  void AttachOde();

  dxJoint* odeJoint_ = nullptr;
  std::vector<qzEntity*> listeners_;
  dJointFeedback* feedback_ = nullptr;  // storage of whoever makes the joint
  qzPhysicsBody* body1_ = nullptr;
  qzPhysicsBody* body2_ = nullptr;
  qzPhysicsGeom* geom1_ = nullptr;
  qzPhysicsGeom* geom2_ = nullptr;
  uint32_t flags_ = 0;
};

struct qzJointLimits {
  int32_t enabled = 0;
  float low = 0.0f;
  float high = 0.0f;
};

class qzHingeJoint : public qzPhysicsJoint {
 public:
  explicit qzHingeJoint(qzPhysicsWorld* world);
  void SetAnchor(const qzVector3& anchor);
  void SetAxis(float x, float y, float z);
  // The axis in world space, as the bodies stand now.
  qzVector3 GetAxis() const;
  // Without limits the stops go to the largest float either way.
  void SetLimits(const qzJointLimits& limits);
};

// One pool record of the world per contact joint made in the current step.
// body1 is always present and geom1 is its geom; body2 may be none.
class qzContactJoint : public qzPhysicsJoint {
 public:
  qzPhysicsBody* GetBody1() const { return body1_; }
  qzPhysicsBody* GetBody2() const { return body2_; }
  qzPhysicsGeom* GetGeom1() const { return geom1_; }
  qzPhysicsGeom* GetGeom2() const { return geom2_; }

 private:
  friend class qzPhysicsWorld;
};
