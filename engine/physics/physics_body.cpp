// Rigid bodies: state, mass and inertia, forces, enabling, and the offset
// body whose reference point lies off its centre of mass.
#include "engine/physics/physics_body.h"

#include <cmath>

#include "engine/log/log_hub.h"
#include "engine/physics/ode_bridge.h"
#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_world.h"

// Wraps one ODE body, which holds the motion state and mass; the wrapper itself keeps the world,
// the geom, the flags and a centre of mass. A body is created asleep and entered in its world, and
// Park brings it back to a blank state for further use. The inertia setters read the stored mass
// record, change its diagonal and pass it to StoreMass, which may refuse it. The offset body
// places a reference point of its own and derives ODE's position from it through the current
// rotation, so rotation has to be set before position.
qzPhysicsBody::qzPhysicsBody(qzPhysicsWorld* world) : world_(world) {
  qzStartOde();
  odeBody_ = dBodyCreate(world->GetOdeWorld());
  dBodySetData(odeBody_, this);
  dBodyDisable(odeBody_);
  world->AddBody(this);
}

qzPhysicsBody::~qzPhysicsBody() {
  if (geom_) geom_->SetBody(nullptr);
  geom_ = nullptr;
  // A world destroyed first has already taken the ODE body with it.
  if (!world_) return;
  dBodyDestroy(odeBody_);
  world_->RemoveBody(this);
}

// The old geom is released before the new one is attached, and null only releases. Giving the same
// geom again detaches and reattaches it.
void qzPhysicsBody::SetGeom(qzPhysicsGeom* geom) {
  if (geom_) geom_->SetBody(nullptr);
  geom_ = geom;
  if (geom_) geom_->SetBody(this);
}

void qzPhysicsBody::SetLinearVel(const qzVector3& v) { dBodySetLinearVel(odeBody_, v.x, v.y, v.z); }

// p is in the body's own frame, the result in world axes with the spin included: an unturned body
// at rest but spinning at (0, 2, 0) gives (0, 0, -2) for p = (1, 0, 0).
qzVector3 qzPhysicsBody::GetPointVel(const qzVector3& p) const {
  dVector3 v;
  dBodyGetRelPointVel(odeBody_, p.x, p.y, p.z, v);
  return qzFromOde(v);
}

qzVector3 qzPhysicsBody::GetLinearVel() const { return qzFromOde(dBodyGetLinearVel(odeBody_)); }
void qzPhysicsBody::SetAngularVel(const qzVector3& v) { dBodySetAngularVel(odeBody_, v.x, v.y, v.z); }
qzVector3 qzPhysicsBody::GetAngularVel() const { return qzFromOde(dBodyGetAngularVel(odeBody_)); }
void qzPhysicsBody::SetPosition(const qzVector3& p) { dBodySetPosition(odeBody_, p.x, p.y, p.z); }
qzVector3 qzPhysicsBody::GetPosition() { return qzFromOde(dBodyGetPosition(odeBody_)); }

void qzPhysicsBody::SetQuaternion(const qzQuaternion& q) {
  dQuaternion odeQ;
  qzToOde(q, odeQ);
  dBodySetQuaternion(odeBody_, odeQ);
}

qzQuaternion qzPhysicsBody::GetQuaternion() const { return qzFromOdeQuaternion(dBodyGetQuaternion(odeBody_)); }

qzMatrix qzPhysicsBody::GetTransform() {
  return qzWithTranslation(GetRotation(), qzFromOde(dBodyGetPosition(odeBody_)));
}

qzMatrix qzPhysicsBody::GetRotation() const {
  qzMatrix m;
  qzFromOdeRotation(dBodyGetRotation(odeBody_), m);
  return m;
}

void qzPhysicsBody::SetTransform(const qzMatrix& m) {
  SetRotation(m);
  dBodySetPosition(odeBody_, m.m[3][0], m.m[3][1], m.m[3][2]);
}

void qzPhysicsBody::SetRotation(const qzMatrix& m) {
  dMatrix3 r;
  qzToOdeRotation(m, r);
  dBodySetRotation(odeBody_, r);
}

// ODE pads each inertia row to four values, hence the stride: element [1][2] is I[6].
void qzPhysicsBody::ReadInertia(float (&inertia)[3][3]) const {
  dMass mass;
  dBodyGetMass(odeBody_, &mass);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) inertia[r][c] = static_cast<float>(mass.I[r * 4 + c]);
}

bool qzPhysicsBody::StoreMass(float mass, const float (&inertia)[3][3]) {
  // ODE aborts the process on a mass record it cannot integrate: a mass that
  // is not positive, or an inertia that is not positive definite (leading
  // minors). Car and object data must not be able to do that.
  const double a = inertia[0][0], b = inertia[0][1], c = inertia[0][2];
  const double d = inertia[1][0], e = inertia[1][1], f = inertia[1][2];
  const double g = inertia[2][0], h = inertia[2][1], i = inertia[2][2];
  // Leading minors of size 2 and 3. A diagonal of 1, 1, -1 passes the first two tests but has
  // minor3 = -1 and is refused.
  const double minor2 = a * e - b * d;
  const double minor3 = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // Written as !(x > 0) so that NaN, which fails every comparison, is refused as well.
  if (!(mass > 0.0f) || !std::isfinite(mass) || !(a > 0.0) || !(minor2 > 0.0) || !(minor3 > 0.0) ||
      !std::isfinite(minor3)) {
    LogWarning(g_logHub, "Physics: ignoring a body mass of %.3f with inertia diagonal %.3f, %.3f, %.3f", mass, a, e, i);
    return false;
  }
  dMass record;
  // Also leaves the record's centre at zero, which ODE requires of a body's mass.
  dMassSetZero(&record);
  record.mass = mass;
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) record.I[r * 4 + col] = inertia[r][col];
  dBodySetMass(odeBody_, &record);
  return true;
}

// The inertia stays as it was and does not scale with the mass. The shape setters below use the
// current mass, so call them after this one.
void qzPhysicsBody::SetMass(float mass) {
  float inertia[3][3];
  ReadInertia(inertia);
  StoreMass(mass, inertia);
}

float qzPhysicsBody::GetMass() const {
  dMass mass;
  dBodyGetMass(odeBody_, &mass);
  return static_cast<float>(mass.mass);
}

// Only remembered here; ODE's mass record and position do not change.
void qzPhysicsBody::SetCentreOfMass(const qzVector3& centre) { centreOfMass_ = centre; }

qzVector3 qzPhysicsBody::GetCentreOfMass() const { return centreOfMass_; }

// h holds half extents. With mass 12 and h = (1, 0.5, 2) the squared sides are 4, 1 and 16, so the
// diagonal becomes 17, 20, 5. The squared sides are returned, not the inertia, even if StoreMass
// refused the record.
qzVector3 qzPhysicsBody::SetBoxInertia(const qzVector3& h) {
  const float lx2 = (2.0f * h.x) * (2.0f * h.x);
  const float ly2 = (2.0f * h.y) * (2.0f * h.y);
  const float lz2 = (2.0f * h.z) * (2.0f * h.z);
  const float m = GetMass();
  float inertia[3][3];
  ReadInertia(inertia);
  inertia[0][0] = m / 12.0f * (ly2 + lz2);
  inertia[1][1] = m / 12.0f * (lx2 + lz2);
  inertia[2][2] = m / 12.0f * (lx2 + ly2);
  StoreMass(m, inertia);
  return {lx2, ly2, lz2};
}

float qzPhysicsBody::SetSphereInertia(float radius) {
  const float m = GetMass();
  // A solid sphere's 2/5 m r^2: mass 10 and radius 0.5 give 1.
  const float value = 0.4f * m * radius * radius;
  float inertia[3][3];
  ReadInertia(inertia);
  for (int k = 0; k < 3; ++k) inertia[k][k] = value;
  StoreMass(m, inertia);
  return value;
}

// v stands for the sums of squared sides, not for the inertia itself: (17, 20, 5) at mass 12
// matches the box example above.
void qzPhysicsBody::SetInertiaDiagonal(const qzVector3& v) {
  const float m = GetMass();
  float inertia[3][3];
  ReadInertia(inertia);
  inertia[0][0] = m / 12.0f * v.x;
  inertia[1][1] = m / 12.0f * v.y;
  inertia[2][2] = m / 12.0f * v.z;
  StoreMass(m, inertia);
}

void qzPhysicsBody::AddTorque(const qzVector3& t) { dBodyAddTorque(odeBody_, t.x, t.y, t.z); }
void qzPhysicsBody::AddRelTorque(const qzVector3& t) { dBodyAddRelTorque(odeBody_, t.x, t.y, t.z); }

void qzPhysicsBody::AddForceAtPos(const qzVector3& f, const qzVector3& p) {
  dBodyAddForceAtPos(odeBody_, f.x, f.y, f.z, p.x, p.y, p.z);
}

void qzPhysicsBody::AddForce(const qzVector3& f) { dBodyAddForce(odeBody_, f.x, f.y, f.z); }

// Both the force and the point are in the body's frame, whereas AddForceAtPos takes both in world
// coordinates.
void qzPhysicsBody::AddRelForceAtPos(const qzVector3& f, const qzVector3& p) {
  dBodyAddRelForceAtRelPos(odeBody_, f.x, f.y, f.z, p.x, p.y, p.z);
}

void qzPhysicsBody::AddRelForce(const qzVector3& f) { dBodyAddRelForce(odeBody_, f.x, f.y, f.z); }
void qzPhysicsBody::Enable() { dBodyEnable(odeBody_); }
void qzPhysicsBody::Disable() { dBodyDisable(odeBody_); }
bool qzPhysicsBody::IsEnabled() const { return dBodyIsEnabled(odeBody_) != 0; }
void qzPhysicsBody::EnableGravity() { dBodySetGravityMode(odeBody_, 1); }
void qzPhysicsBody::DisableGravity() { dBodySetGravityMode(odeBody_, 0); }

// Contact joints are left out, so bodies that merely touch do not count as connected.
bool qzPhysicsBody::IsConnectedTo(const qzPhysicsBody* other) const {
  return dAreConnectedExcluding(odeBody_, other ? other->odeBody_ : nullptr, dJointTypeContact) != 0;
}

void qzPhysicsBody::Park() {
  // A world destroyed first has already taken the ODE body with it.
  if (!world_) return;
  SetGeom(nullptr);
  // ODE wakes a disabled body that a joint ties to an awake one; the joints
  // made for the coming step keep only their other body, as they would if
  // this one were destroyed.
  while (dBodyGetNumJoints(odeBody_) > 0) {
    // Reattaching takes the joint off this body's list, so index 0 is a different joint on each
    // pass and the loop ends.
    dJointID joint = dBodyGetJoint(odeBody_, 0);
    dBodyID first = dJointGetBody(joint, 0), second = dJointGetBody(joint, 1);
    dJointAttach(joint, first == odeBody_ ? nullptr : first, second == odeBody_ ? nullptr : second);
  }
  dBodyDisable(odeBody_);
  dBodySetPosition(odeBody_, 0.0, 0.0, 0.0);
  // ODE's order puts w first, so this is the identity rotation.
  const dQuaternion unturned = {1.0, 0.0, 0.0, 0.0};
  dBodySetQuaternion(odeBody_, unturned);
  dBodySetLinearVel(odeBody_, 0.0, 0.0, 0.0);
  dBodySetAngularVel(odeBody_, 0.0, 0.0, 0.0);
  // Forces and torques gathered since the last step would otherwise act once the body is enabled
  // again.
  dBodySetForce(odeBody_, 0.0, 0.0, 0.0);
  dBodySetTorque(odeBody_, 0.0, 0.0, 0.0);
  dMass unit;
  dMassSetParameters(&unit, 1.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0);
  dBodySetMass(odeBody_, &unit);
  dBodySetGravityMode(odeBody_, 1);
  centreOfMass_ = qzVector3();
  flags = 0;
  world_->ForgetBodyState(this);
}

// offset runs from the reference point to the centre of mass in the body's frame. Unturned, with
// offset (0, 0.5, 0), a p of (5, 0, 0) puts the ODE body at (5, 0.5, 0).
void qzPhysicsOffsetBody::SetPosition(const qzVector3& p) {
  qzMatrix r;
  GetQuaternion().ToMatrix(r);
  const qzVector3 centre = p + offset.TransformNormal(r);
  dBodySetPosition(GetOdeBody(), centre.x, centre.y, centre.z);
}

// Undoes SetPosition's shift with the rotation of the moment and stores the result, so the stored
// point is only as fresh as the last call.
qzVector3 qzPhysicsOffsetBody::GetPosition() {
  qzMatrix r;
  GetQuaternion().ToMatrix(r);
  referencePosition_ = qzFromOde(dBodyGetPosition(GetOdeBody())) - offset.TransformNormal(r);
  return referencePosition_;
}

qzMatrix qzPhysicsOffsetBody::GetTransform() { return qzWithTranslation(GetRotation(), GetPosition()); }

void qzPhysicsOffsetBody::SetTransform(const qzMatrix& m) {
  GetPosition();
  // Must come before SetPosition, which turns the offset by the body's current rotation; the other
  // way round, the reference point would miss the requested position.
  SetRotation(m);
  SetPosition(qzVector3(m.m[3][0], m.m[3][1], m.m[3][2]));
}
