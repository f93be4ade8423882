// The world's life, its space and queued geom operations, and the step:
// integration, history, repair and rest of tracked bodies, force reports.
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/entity.h"
#include "engine/log/log_hub.h"
#include "engine/physics/collision_frame.h"
#include "engine/physics/ode_bridge.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_messages.h"

bool qzIsUnsoundFloat(float v) { return std::isnan(v) || v > 1000000.0f || v < -1000000.0f; }

qzPhysicsWorld::qzPhysicsWorld() {
  qzStartOde();
  RegisterPhysicsMessageNames();
  world_ = dWorldCreate();
  jointGroup_ = dJointGroupCreate(0);
  dWorldSetCFM(world_, 1e-8);
  dWorldSetERP(world_, 0.1);
  contacts_ = std::make_unique<qzContactJoint[]>(kContactPoolSize);
  feedback_ = std::make_unique<dJointFeedback[]>(kContactPoolSize);
  for (int i = 0; i < kContactPoolSize; ++i) contacts_[i].feedback_ = &feedback_[i];
  frames_.push_back(std::make_unique<qzCollisionFrame>());
}

qzPhysicsWorld::~qzPhysicsWorld() {
  // The joint group owns the contact joints.
  for (int i = 0; i < contactCount_; ++i) contacts_[i].odeJoint_ = nullptr;
  for (const qzPendingGeomOp& op : pending_) {
    if (!(op.flags & qzPendingDestroy)) continue;
    dGeomDestroy(op.geom);
    if (op.release) op.release(op.releaseData);
  }
  for (qzPhysicsGeom* geom : pendingBodies_) geom->pendingWorld_ = nullptr;
  // ODE destroys the bodies with the world; their wrappers must not again.
  for (qzBodyHistory& history : bodies_) history.body->world_ = nullptr;
  if (space_) dSpaceDestroy(space_);
  dJointGroupDestroy(jointGroup_);
  dWorldDestroy(world_);
}

void qzPhysicsWorld::CreateSpace(const qzBox& bounds, int depth) {
  if (space_) {
    LogWarning(g_logHub, "Physics: the world already has a space");
    return;
  }
  const dVector3 centre = {bounds.centre.x, bounds.centre.y, bounds.centre.z, 0.0};
  const dVector3 extents = {bounds.halfExtents.x, bounds.halfExtents.y, bounds.halfExtents.z, 0.0};
  space_ = dQuadTreeSpaceCreate(nullptr, centre, extents, depth);
  // Geoms belong to their owners, who destroy them.
  dSpaceSetCleanup(space_, 0);
  dGeomSetData(reinterpret_cast<dGeomID>(space_), this);
}

void qzPhysicsWorld::SetGravity(const qzVector3& g) { dWorldSetGravity(world_, g.x, g.y, g.z); }

qzVector3 qzPhysicsWorld::GetGravity() const {
  dVector3 g;
  dWorldGetGravity(world_, g);
  return qzFromOde(g);
}

bool qzPhysicsWorld::ActNow() {
  if (!space_ || collidingDepth_ > 0) return false;
  // Earlier requests still queued (made before the space existed) go first.
  ApplyPending();
  return true;
}

void qzPhysicsWorld::Queue(dxGeom* geom, uint32_t flag) {
  for (qzPendingGeomOp& op : pending_) {
    if (op.geom == geom) {
      op.flags |= flag;
      return;
    }
  }
  qzPendingGeomOp op;
  op.flags = flag;
  op.geom = geom;
  pending_.push_back(op);
}

// ODE aborts on adding a geom that is in a space, or removing one that is not
// in this space; the queue can ask for either.
void qzPhysicsWorld::AddGeom(dxGeom* geom) {
  if (!ActNow()) return Queue(geom, qzPendingAdd);
  if (!dGeomGetSpace(geom)) dSpaceAdd(space_, geom);
}

void qzPhysicsWorld::RemoveGeom(dxGeom* geom) {
  if (!ActNow()) return Queue(geom, qzPendingRemove);
  if (dGeomGetSpace(geom) == space_) dSpaceRemove(space_, geom);
}

void qzPhysicsWorld::DestroyGeom(dxGeom* geom, void (*release)(void*), void* releaseData) {
  if (ActNow()) {
    dGeomDestroy(geom);
    if (release) release(releaseData);
    return;
  }
  // The traversal may still reach the geom: it must not lead back to the
  // freed wrapper, and must not make contacts any more.
  dGeomSetData(geom, nullptr);
  dGeomDisable(geom);
  Queue(geom, qzPendingDestroy);
  for (qzPendingGeomOp& op : pending_) {
    if (op.geom != geom) continue;
    op.release = release;
    op.releaseData = releaseData;
  }
}

void qzPhysicsWorld::QueueBody(qzPhysicsGeom* geom) { pendingBodies_.push_back(geom); }

void qzPhysicsWorld::ForgetPendingBody(qzPhysicsGeom* geom) {
  pendingBodies_.erase(std::remove(pendingBodies_.begin(), pendingBodies_.end(), geom), pendingBodies_.end());
  geom->pendingWorld_ = nullptr;
  geom->pendingBody_ = nullptr;
}

void qzPhysicsWorld::ApplyPending() {
  if (collidingDepth_ > 0) return;
  // Bodies given while the geom's space was being collided.
  for (qzPhysicsGeom* geom : pendingBodies_) {
    qzPhysicsBody* body = geom->pendingBody_;
    geom->pendingWorld_ = nullptr;
    geom->pendingBody_ = nullptr;
    dGeomSetBody(geom->odeGeom_, body ? body->GetOdeBody() : nullptr);
  }
  pendingBodies_.clear();
  if (!space_) return;
  for (const qzPendingGeomOp& op : pending_) {
    if ((op.flags & qzPendingAdd) && !dGeomGetSpace(op.geom)) dSpaceAdd(space_, op.geom);
    if ((op.flags & qzPendingRemove) && dGeomGetSpace(op.geom) == space_) dSpaceRemove(space_, op.geom);
    if (op.flags & qzPendingDestroy) {
      dGeomDestroy(op.geom);
      if (op.release) op.release(op.releaseData);
    }
  }
  pending_.clear();
}

void qzPhysicsWorld::CleanSpace() {
  ApplyPending();
  if (space_) dSpaceClean(space_);
}

void qzPhysicsWorld::AddBody(qzPhysicsBody* body) {
  qzBodyHistory history;
  history.body = body;
  history.snapshots.reserve(kMaxSnapshots);
  bodies_.push_back(std::move(history));
}

void qzPhysicsWorld::RemoveBody(qzPhysicsBody* body) {
  auto it = std::find_if(bodies_.begin(), bodies_.end(), [body](const qzBodyHistory& h) { return h.body == body; });
  if (it != bodies_.end()) bodies_.erase(it);
  ForgetContacts(body, nullptr);
}

void qzPhysicsWorld::ForgetBodyState(qzPhysicsBody* body) {
  for (qzBodyHistory& history : bodies_) {
    if (history.body != body) continue;
    history.snapshots.clear();
    history.ringIndex = 0;
    history.restTime = 0.0f;
    history.warnedUnsound = false;
  }
  ForgetContacts(body, nullptr);
}

void qzPhysicsWorld::ForgetContacts(const qzPhysicsBody* body, const qzPhysicsGeom* geom) {
  for (int i = 0; i < contactCount_; ++i) {
    qzContactJoint& record = contacts_[i];
    const bool namesBody = body && (record.body1_ == body || record.body2_ == body);
    const bool namesGeom = geom && (record.geom1_ == geom || record.geom2_ == geom);
    if (namesBody || namesGeom) record.listeners_.clear();
  }
}

void qzPhysicsWorld::Step(float stepLength) {
  lastStepLength_ = stepLength;
  for (qzBodyHistory& history : bodies_) GuardOdeInputs(history);
  dWorldSetQuickStepNumIterations(world_, kQuickStepIterations);
  dWorldQuickStep(world_, stepLength);
  for (qzBodyHistory& history : bodies_) {
    if (history.body->flags & qzBodyTracked) CheckTrackedBody(history, stepLength);
  }
  ReportForces(stepLength);
  for (int i = 0; i < contactCount_; ++i) {
    contacts_[i].odeJoint_ = nullptr;
    contacts_[i].flags_ = 0;
  }
  contactCount_ = 0;
  dJointGroupEmpty(jointGroup_);
}

namespace {

void ClearMotion(qzPhysicsBody* body) {
  body->SetLinearVel(qzVector3::Zero);
  body->SetAngularVel(qzVector3::Zero);
  dBodySetForce(body->GetOdeBody(), 0.0, 0.0, 0.0);
  dBodySetTorque(body->GetOdeBody(), 0.0, 0.0, 0.0);
}

bool AllFinite(const dReal* v, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

}  // namespace

void qzPhysicsWorld::RestoreSnapshot(qzBodyHistory& history) {
  qzPhysicsBody* body = history.body;
  int index = history.ringIndex - 1;
  if (index < 0) index += static_cast<int>(history.snapshots.size());
  const qzBodySnapshot snapshot = history.snapshots[static_cast<size_t>(index)];
  // Orientation first: an offset body places its reference point with it.
  body->SetQuaternion(snapshot.orientation);
  body->SetPosition(snapshot.position);
  ClearMotion(body);
  ConsolePrintf(g_logHub, "Fixing body. Resetting to:");
  ConsolePrintf(g_logHub, "Pos = %.2f, %.2f, %.2f", snapshot.position.x, snapshot.position.y, snapshot.position.z);
  ConsolePrintf(g_logHub, "Rot = %.2f, %.2f, %.2f", snapshot.orientation.x, snapshot.orientation.y,
                snapshot.orientation.z);
}

void qzPhysicsWorld::StopBody(qzBodyHistory& history) {
  ClearMotion(history.body);
  if (!AllFinite(dBodyGetQuaternion(history.body->GetOdeBody()), 4))
    history.body->SetQuaternion(qzQuaternion::Identity);
  if (!history.warnedUnsound) {
    LogWarning(g_logHub, "Physics: a body went unsound with no sound state to restore; stopping it");
    history.warnedUnsound = true;
  }
}

// ODE aborts the process when it has to integrate a rotation that is not a
// number, which a NaN force, torque or spin leads to within the step; such a
// body is repaired (or stopped) before ODE sees it rather than after.
void qzPhysicsWorld::GuardOdeInputs(qzBodyHistory& history) {
  dBodyID body = history.body->GetOdeBody();
  if (!dBodyIsEnabled(body)) return;
  if (AllFinite(dBodyGetForce(body), 3) && AllFinite(dBodyGetTorque(body), 3) &&
      AllFinite(dBodyGetAngularVel(body), 3) && AllFinite(dBodyGetQuaternion(body), 4)) {
    return;
  }
  if ((history.body->flags & qzBodyTracked) && !history.snapshots.empty()) {
    RestoreSnapshot(history);
  } else {
    StopBody(history);
  }
}

void qzPhysicsWorld::CheckTrackedBody(qzBodyHistory& history, float stepLength) {
  qzPhysicsBody* body = history.body;
  if (!body->IsEnabled()) {
    history.restTime = 0.0f;
    return;
  }
  // Through the virtual operations, so an offset body reports its reference point.
  const qzVector3 position = body->GetPosition();
  const qzQuaternion orientation = body->GetQuaternion();
  const qzVector3 velocity = body->GetLinearVel();
  const qzVector3 spin = body->GetAngularVel();
  const float values[] = {position.x,    position.y,    position.z, orientation.x, orientation.y,
                          orientation.z, orientation.w, velocity.x, velocity.y,    velocity.z,
                          spin.x,        spin.y,        spin.z};
  const bool unsound = std::any_of(std::begin(values), std::end(values), qzIsUnsoundFloat);
  if (unsound) {
    if (!history.snapshots.empty()) {
      RestoreSnapshot(history);
    } else {
      // Nothing sound to go back to: stop it rather than record the bad state.
      StopBody(history);
    }
  } else {
    history.warnedUnsound = false;
    const qzBodySnapshot snapshot{position, orientation};
    if (history.snapshots.size() < static_cast<size_t>(kMaxSnapshots)) {
      history.snapshots.push_back(snapshot);
    } else {
      history.snapshots[static_cast<size_t>(history.ringIndex)] = snapshot;
      history.ringIndex = (history.ringIndex + 1) % kMaxSnapshots;
    }
  }
  const bool slow = Dot(velocity, velocity) < 1.0f && Dot(spin, spin) < 1.0f;
  if (slow) {
    history.restTime += stepLength;
    if (history.restTime > 1.0f) {
      body->Disable();
      history.restTime = 0.0f;
    }
  } else {
    history.restTime = 0.0f;
  }
}

void qzPhysicsWorld::ReportForces(float stepLength) {
  const int count = contactCount_;
  for (int i = 0; i < count; ++i) {
    qzContactJoint& record = contacts_[i];
    // A receiver that destroys a body empties the lists that name it.
    for (size_t k = 0; k < record.listeners_.size(); ++k) {
      qzPhysicsForceInfo info;
      info.joint = &record;
      info.stepLength = stepLength;
      info.force1 = qzFromOde(record.feedback_->f1);
      info.torque1 = qzFromOde(record.feedback_->t1);
      info.force2 = qzFromOde(record.feedback_->f2);
      info.torque2 = qzFromOde(record.feedback_->t2);
      record.listeners_[k]->HandleMessage(qzPhysicsForceMessage.id, &info, sizeof(info), 0);
    }
  }
}
