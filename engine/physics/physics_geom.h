// qzPhysicsGeom, the collision shape wrapper every game object embeds or
// derives from, and its simple shapes: sphere, box, plane, ray and the
// quadtree sub-space. Each wrapper is its ODE geom's user data, so the
// collision pipeline goes from an ODE geom back to the wrapper and its owner.
#pragma once

#include <cstdint>

#include "engine/maths/matrix.h"
#include "engine/maths/small_types.h"
#include "engine/physics/ode_handles.h"

class qzEntity;
class qzPhysicsBody;
class qzPhysicsWorld;

// Geom flags.
constexpr uint32_t qzGeomInSpace = 0x01;  // set by AddToWorld, cleared by RemoveFromWorld
// Contacts never push the other body; the other owner is told of the pair only
// when its geom is a probe; two passive geoms are never tested.
constexpr uint32_t qzGeomPassive = 0x02;
constexpr uint32_t qzGeomSpace = 0x08;        // a sub-space: always passes the pair filter
constexpr uint32_t qzGeomTransformed = 0x10;  // wrapped in a transform geom by SetOffsetPosition
// Tested against every geom that is not passive, and told of passive ones too.
constexpr uint32_t qzGeomProbe = 0x20;

class qzPhysicsGeom {
 public:
  qzPhysicsGeom(const qzPhysicsGeom&) = delete;
  qzPhysicsGeom& operator=(const qzPhysicsGeom&) = delete;
  // Leaves the world's space and destroys the ODE geom, after the running
  // collision when there is one.
  virtual ~qzPhysicsGeom();

  virtual qzEntity* GetOwner() { return owner; }
  virtual void SetPosition(const qzVector3& position);
  virtual void SetQuaternion(const qzQuaternion& q);
  virtual qzVector3 GetPosition() const;
  virtual qzQuaternion GetQuaternion() const;
  virtual void SetBody(qzPhysicsBody* body);

  void AddToWorld(qzPhysicsWorld* world);
  // The geom keeps its world, so it can be added back.
  void RemoveFromWorld(qzPhysicsWorld* world);
  // Collides this geom against the world's whole space, with messages and
  // contact joints as in a step.
  void Collide();
  // The world's TestPair; without a world a plain touch test.
  bool CollideWith(qzPhysicsGeom* other);
  qzPhysicsBody* GetBody() const;

  void Enable();
  void Disable();
  bool IsEnabled() const;
  // ODE tests a pair only when the category bits of either geom meet the
  // collide bits of the other.
  void SetCategoryBits(uint32_t bits);
  uint32_t GetCategoryBits() const;
  void SetCollideBits(uint32_t bits);
  uint32_t GetCollideBits() const;
  // Centre and half sizes of the geom's axis-aligned bounds.
  qzBox GetBounds() const;

  void SetRotation(const qzMatrix& m);
  void SetTransform(const qzMatrix& m);
  qzMatrix GetRotation() const;
  qzMatrix GetTransform() const;

  // Places the geom at v in its body's frame; the first call wraps the shape
  // in a transform geom, later calls only move the shape inside it. Not
  // during a collision of the geom's world.
  void SetOffsetPosition(const qzVector3& v);

  qzPhysicsWorld* GetWorld() const { return world_; }
  dxGeom* GetOdeGeom() const { return odeGeom_; }

  qzEntity* owner = nullptr;  // asked about every collision; none: never asked
  uint32_t flags = 0;

 protected:
  friend class qzPhysicsWorld;
  qzPhysicsGeom();
  // Takes ownership of a freshly created ODE geom and becomes its user data.
  void Adopt(dxGeom* geom);
  // The geom that holds the shape: the encapsulated one once transformed.
  dxGeom* ShapeGeom() const;
  // After a change of the encapsulated shape: ODE does not see it through
  // the transform, whose bounds would stay stale until its body moves.
  void ShapeChanged();
  // Leaves the space and destroys the ODE geom now or after the running
  // collision; release(data) runs once ODE no longer uses the geom.
  // Derived classes whose ODE geom uses their own storage call it first.
  void ReleaseOdeGeom(void (*release)(void*) = nullptr, void* data = nullptr);

 private:
  qzPhysicsWorld* world_ = nullptr;
  dxGeom* odeGeom_ = nullptr;
  // ODE refuses a body for a geom whose space is being collided: such a body
  // waits here, and GetBody reports it, until that collision ends.
  qzPhysicsWorld* pendingWorld_ = nullptr;
  qzPhysicsBody* pendingBody_ = nullptr;
};

class qzPhysicsSphere : public qzPhysicsGeom {
 public:
  explicit qzPhysicsSphere(float radius);
  void SetRadius(float radius);
  float GetRadius() const;
};

class qzPhysicsBox : public qzPhysicsGeom {
 public:
  explicit qzPhysicsBox(const qzVector3& halfExtents);
  void SetHalfExtents(const qzVector3& halfExtents);
  qzVector3 GetHalfExtents() const;
};

// Not placeable: it has no position, rotation or body.
class qzPhysicsPlane : public qzPhysicsGeom {
 public:
  explicit qzPhysicsPlane(const qzPlane& plane);
};

class qzPhysicsRay : public qzPhysicsGeom {
 public:
  explicit qzPhysicsRay(float length);
  void Set(const qzVector3& origin, const qzVector3& direction);
  // Users that aim it anew each time change its reach with it.
  void SetLength(float length);
  float GetLength() const;
  void SetParams(bool backfaceCull, bool firstContact);
};

// A quadtree space that sits in the world's space as one geom. It does not
// own the geoms put in it.
class qzPhysicsSpace : public qzPhysicsGeom {
 public:
  qzPhysicsSpace(const qzBox& bounds, int depth);
  virtual void Add(qzPhysicsGeom* geom);
  virtual void Remove(qzPhysicsGeom* geom);
  void Clean();
};
