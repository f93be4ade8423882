// qzPhysicsWorld, the engine's rigid-body world over ODE: one quadtree
// space, the collision pipeline that asks the geoms' owners about every pair
// and contact point, the fixed step with state history, repair and rest, and
// the pool of contact joints reported after the step. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/maths/quaternion.h"
#include "engine/maths/small_types.h"
#include "engine/physics/ode_handles.h"
#include "engine/physics/physics_joint.h"

class qzEntity;
class qzPhysicsBody;
class qzPhysicsGeom;
struct qzContactInfo;
struct qzCollisionFrame;

// Pending geom operations, applied in this order whatever the request order.
constexpr uint32_t qzPendingAdd = 0x1;
constexpr uint32_t qzPendingRemove = 0x2;
constexpr uint32_t qzPendingDestroy = 0x4;

struct qzPendingGeomOp {
  uint32_t flags = 0;
  dxGeom* geom = nullptr;
  // Runs once the geom is destroyed: storage ODE read until then.
  void (*release)(void*) = nullptr;
  void* releaseData = nullptr;
};

struct qzBodySnapshot {
  qzVector3 position;
  qzQuaternion orientation;
};

struct qzBodyHistory {
  qzPhysicsBody* body = nullptr;
  std::vector<qzBodySnapshot> snapshots;  // at most kMaxSnapshots, a ring once full
  int32_t ringIndex = 0;
  float restTime = 0.0f;
  bool warnedUnsound = false;  // one warning per unsound spell with nothing to restore
};

// NaN, or beyond +-1,000,000.
bool qzIsUnsoundFloat(float v);

class qzPhysicsWorld {
 public:
  static constexpr int kContactPoolSize = 4096;
  static constexpr int kMaxPairContacts = 50;
  static constexpr int kMaxSnapshots = 50;
  static constexpr int kQuickStepIterations = 3;

  qzPhysicsWorld();
  qzPhysicsWorld(const qzPhysicsWorld&) = delete;
  qzPhysicsWorld& operator=(const qzPhysicsWorld&) = delete;
  // Geoms and hinge joints must be gone first; bodies still alive are
  // detached (ODE takes their bodies with the world).
  ~qzPhysicsWorld();

  void CreateSpace(const qzBox& bounds, int depth);
  void SetGravity(const qzVector3& gravity);
  qzVector3 GetGravity() const;

  // Collides the whole space, then applies the geom operations queued meanwhile.
  void Collide();
  // Collides one geom against the whole space through the same pipeline.
  void CollideGeom(qzPhysicsGeom* geom);
  // True when the two geoms touch and neither owner vetoes the pair; no
  // pair filter and no qzCollisionCull.
  bool TestPair(qzPhysicsGeom* a, qzPhysicsGeom* b);
  // The touch test of geoms outside any world: no messages, no joints.
  static bool TestPairWithoutWorld(qzPhysicsGeom* a, qzPhysicsGeom* b);
  // Integrates, repairs and rests tracked bodies, reports contact forces and
  // discards the step's contact joints.
  void Step(float stepLength);

  // Act at once when the space exists and no collision runs; else queued.
  void AddGeom(dxGeom* geom);
  void RemoveGeom(dxGeom* geom);
  void DestroyGeom(dxGeom* geom, void (*release)(void*) = nullptr, void* releaseData = nullptr);
  void ApplyPending();
  void CleanSpace();
  // The world colliding the space right now, or none: while it does, ODE
  // refuses changes to the geoms in that space.
  static qzPhysicsWorld* LockingWorld(dxSpace* space);
  // A geom whose body waits for the end of this world's collision.
  void QueueBody(qzPhysicsGeom* geom);
  void ForgetPendingBody(qzPhysicsGeom* geom);
  void RemoveBody(qzPhysicsBody* body);
  // A parked body's history and the step's reports that name it.
  void ForgetBodyState(qzPhysicsBody* body);

  // May this pair be tested at all: the flag rules, then a live body.
  static bool PairAllowed(qzPhysicsGeom* a, qzPhysicsGeom* b);
  // dCollide plus the owners' dialogue and the contact joints; returns the
  // number of points found, 0 when an owner vetoed the pair.
  int CollidePair(qzPhysicsGeom* a, qzPhysicsGeom* b);

  float GetLastStepLength() const { return lastStepLength_; }
  int GetContactCount() const { return contactCount_; }
  bool IsColliding() const { return collidingDepth_ > 0; }
  dxWorld* GetOdeWorld() const { return world_; }
  dxSpace* GetOdeSpace() const { return space_; }
  const std::vector<qzBodyHistory>& Bodies() const { return bodies_; }

 private:
  friend class qzPhysicsBody;
  static void NearCallback(void* data, dxGeom* a, dxGeom* b);
  bool SendCollisionCull(qzPhysicsGeom* a, qzPhysicsGeom* b);
  bool SendCollision(qzPhysicsGeom* own, qzPhysicsGeom* other, std::vector<qzEntity*>& listeners);
  void MakeContactJoint(qzCollisionFrame& frame, int point, qzPhysicsGeom* a, qzPhysicsGeom* b,
                        const qzContactInfo& recordA, const qzContactInfo& recordB);
  // The body a contact record names for its geom, when it may be attached:
  // the geom's own, or another body still alive in this world; else none.
  qzPhysicsBody* AttachableBody(qzPhysicsBody* named, const qzPhysicsGeom* geom) const;
  // True when a geom operation may act at once; then nothing older is queued.
  bool ActNow();
  void Queue(dxGeom* geom, uint32_t flag);
  void AddBody(qzPhysicsBody* body);
  void GuardOdeInputs(qzBodyHistory& history);
  void CheckTrackedBody(qzBodyHistory& history, float stepLength);
  void RestoreSnapshot(qzBodyHistory& history);
  void StopBody(qzBodyHistory& history);
  void ReportForces(float stepLength);
  // Drops the listeners of every used pool record that names the body or geom.
  void ForgetContacts(const qzPhysicsBody* body, const qzPhysicsGeom* geom);
  void ForgetGeom(const qzPhysicsGeom* geom) { ForgetContacts(nullptr, geom); }
  friend class qzPhysicsGeom;

  std::unique_ptr<qzContactJoint[]> contacts_;
  std::unique_ptr<dJointFeedback[]> feedback_;
  int32_t contactCount_ = 0;
  bool warnedPoolFull_ = false;
  std::vector<qzBodyHistory> bodies_;
  dxSpace* space_ = nullptr;
  dxWorld* world_ = nullptr;
  dxJointGroup* jointGroup_ = nullptr;
  int32_t collidingDepth_ = 0;
  std::vector<qzPendingGeomOp> pending_;
  std::vector<qzPhysicsGeom*> pendingBodies_;
  float lastStepLength_ = 0.0f;
  // One contact buffer and one listener list per nesting level of
  // CollidePair, so a handler that collides again leaves the outer pair's
  // points and listeners alone.
  std::vector<std::unique_ptr<qzCollisionFrame>> frames_;
  int32_t frameDepth_ = 0;
};
