// Joints: attaching to bodies, and the hinge with its stops.
#include "engine/physics/physics_joint.h"

#include <cfloat>

#include "engine/physics/ode_bridge.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_world.h"

qzPhysicsJoint::~qzPhysicsJoint() {
  // The handle stays null until a derived class creates an ODE joint, so a plain record has
  // nothing to destroy.
  if (odeJoint_) dJointDestroy(odeJoint_);
}

void qzPhysicsJoint::AttachOde() {
  // A null body attaches that side to the static environment; with both null, ODE leaves the joint
  // without effect.
  dJointAttach(odeJoint_, body1_ ? body1_->GetOdeBody() : nullptr, body2_ ? body2_->GetOdeBody() : nullptr);
}

void qzPhysicsJoint::SetBodies(qzPhysicsBody* body1, qzPhysicsBody* body2) {
  body1_ = body1;
  body2_ = body2;
  if (IsAttached()) AttachOde();
}

void qzPhysicsJoint::Attach() {
  if (IsAttached()) return;
  flags_ |= kAttached;
  AttachOde();
}

qzHingeJoint::qzHingeJoint(qzPhysicsWorld* world) {
  odeJoint_ = dJointCreateHinge(world->GetOdeWorld(), nullptr);
  dJointSetData(odeJoint_, this);
}

// ODE converts the world-space anchor into the frames of the bodies attached at this moment, so
// call Attach first; the same holds for SetAxis.
void qzHingeJoint::SetAnchor(const qzVector3& a) { dJointSetHingeAnchor(odeJoint_, a.x, a.y, a.z); }

void qzHingeJoint::SetAxis(float x, float y, float z) { dJointSetHingeAxis(odeJoint_, x, y, z); }

qzVector3 qzHingeJoint::GetAxis() const {
  dVector3 axis;
  dJointGetHingeAxis(odeJoint_, axis);
  return qzFromOde(axis);
}

void qzHingeJoint::SetLimits(const qzJointLimits& limits) {
  // Stops are angles in radians, and ODE ignores a hinge stop beyond pi either way, so these huge
  // values leave the hinge free.
  const float low = limits.enabled ? limits.low : -FLT_MAX;
  const float high = limits.enabled ? limits.high : FLT_MAX;
  dJointSetHingeParam(odeJoint_, dParamLoStop, low);
  dJointSetHingeParam(odeJoint_, dParamHiStop, high);
}
