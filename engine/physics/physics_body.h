// qzPhysicsBody, the rigid-body wrapper of the engine (a car embeds one), and
// qzPhysicsOffsetBody, whose owner places a reference point that lies off
// its centre of mass. Owners set the mass first and the inertia second.
#pragma once

#include <cstdint>

#include "engine/maths/matrix.h"
#include "engine/physics/ode_handles.h"

class qzPhysicsGeom;
class qzPhysicsWorld;

// Body flag: the world keeps the body's state history, repairs it when it
// turns unsound and puts it to sleep when it rests.
constexpr uint32_t qzBodyTracked = 0x01;

class qzPhysicsBody {
 public:
  // Created disabled, in the world's body list.
  explicit qzPhysicsBody(qzPhysicsWorld* world);
  qzPhysicsBody(const qzPhysicsBody&) = delete;
  qzPhysicsBody& operator=(const qzPhysicsBody&) = delete;
  // Unlinks the geom (the geom's owner destroys it) and leaves the world.
  virtual ~qzPhysicsBody();

  virtual void SetGeom(qzPhysicsGeom* geom);
  virtual qzPhysicsGeom* GetGeom() const { return geom_; }
  virtual void SetLinearVel(const qzVector3& v);
  // The velocity of a point given in body coordinates.
  virtual qzVector3 GetPointVel(const qzVector3& point) const;
  virtual qzVector3 GetLinearVel() const;
  virtual void SetAngularVel(const qzVector3& v);
  virtual qzVector3 GetAngularVel() const;
  virtual void SetPosition(const qzVector3& position);
  virtual qzVector3 GetPosition();
  virtual void SetQuaternion(const qzQuaternion& q);
  virtual qzQuaternion GetQuaternion() const;
  // GetRotation with the position as fourth row.
  virtual qzMatrix GetTransform();
  // Rows 0-2 hold the rotation; the fourth row is left to the caller.
  virtual qzMatrix GetRotation() const;
  virtual void SetTransform(const qzMatrix& m);
  virtual void SetRotation(const qzMatrix& m);
  // Replaces the total mass only; centre and inertia stay.
  virtual void SetMass(float mass);
  virtual float GetMass() const;
  virtual void SetCentreOfMass(const qzVector3& centre);
  virtual qzVector3 GetCentreOfMass() const;
  // The inertia diagonal of a solid box of the current mass; returns the
  // squared full lengths.
  virtual qzVector3 SetBoxInertia(const qzVector3& halfExtents);
  // 0.4 m r^2 on the diagonal, returned.
  virtual float SetSphereInertia(float radius);
  // Diagonal = mass / 12 times v.
  virtual void SetInertiaDiagonal(const qzVector3& v);
  virtual void AddTorque(const qzVector3& torque);
  virtual void AddRelTorque(const qzVector3& torque);
  virtual void AddForceAtPos(const qzVector3& force, const qzVector3& position);
  virtual void AddForce(const qzVector3& force);
  // Force and position both in body coordinates.
  virtual void AddRelForceAtPos(const qzVector3& force, const qzVector3& position);
  virtual void AddRelForce(const qzVector3& force);
  virtual void Enable();
  virtual void Disable();
  virtual bool IsEnabled() const;
  virtual bool IsBody() const { return true; }
  virtual void EnableGravity();
  virtual void DisableGravity();
  // Joined by any joint other than a contact joint.
  virtual bool IsConnectedTo(const qzPhysicsBody* other) const;
  // Takes the body out of play but keeps it in its world, for owners that
  // pool it: it lets go of its geom and of the step's joints (as destroying
  // it would), and is left disabled as a new body of the world is made: at
  // the origin, unturned, still, with no force or torque waiting, unit mass,
  // gravity on, untracked, its history and pending reports forgotten.
  void Park();

  qzPhysicsWorld* GetWorld() const { return world_; }
  dxBody* GetOdeBody() const { return odeBody_; }
  // Called by a linked geom that is being destroyed.
  void ForgetGeom(const qzPhysicsGeom* geom) {
    if (geom_ == geom) geom_ = nullptr;
  }

  uint32_t flags = 0;

 private:
  friend class qzPhysicsWorld;
  // Writes a mass record after checking that ODE can integrate it.
  bool StoreMass(float mass, const float (&inertia)[3][3]);
  void ReadInertia(float (&inertia)[3][3]) const;

  qzPhysicsGeom* geom_ = nullptr;
  qzPhysicsWorld* world_ = nullptr;
  dxBody* odeBody_ = nullptr;
  // ODE integrates about the body origin and refuses any other centre; the
  // centre is kept here for the owners that read it back.
  qzVector3 centreOfMass_;
};

class qzPhysicsOffsetBody : public qzPhysicsBody {
 public:
  using qzPhysicsBody::qzPhysicsBody;

  // The reference point lies at -offset (body coordinates) from the centre
  // of mass: SetPosition places the reference point.
  void SetPosition(const qzVector3& position) override;
  qzVector3 GetPosition() override;
  qzMatrix GetTransform() override;
  // Places the reference point at the matrix translation, like SetPosition.
  void SetTransform(const qzMatrix& m) override;

  const qzVector3& GetReferencePosition() const { return referencePosition_; }

  qzVector3 offset;  // written directly by the owner

 private:
  qzVector3 referencePosition_;  // the last one GetPosition computed
};
