// The geom base: placement, masks, bounds, joining and leaving the world's
// space, and the transform wrapping that puts a shape off its body's centre.
#include "engine/physics/physics_geom.h"

#include "engine/physics/ode_bridge.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_world.h"

// The transform geom is ODE's older way to offset a shape; the engine keeps
// it because contacts then name the transform, which owns the wrapper.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

qzPhysicsGeom::qzPhysicsGeom() { qzStartOde(); }

qzPhysicsGeom::~qzPhysicsGeom() { ReleaseOdeGeom(); }

void qzPhysicsGeom::Adopt(dxGeom* geom) {
  odeGeom_ = geom;
  dGeomSetData(geom, this);
}

void qzPhysicsGeom::ReleaseOdeGeom(void (*release)(void*), void* data) {
  if (!odeGeom_) return;
  // A body that outlives its geom must not unlink it later.
  if (qzPhysicsBody* body = GetBody()) body->ForgetGeom(this);
  if (pendingWorld_) pendingWorld_->ForgetPendingBody(this);
  dxGeom* geom = odeGeom_;
  odeGeom_ = nullptr;
  if (world_) {
    if (flags & qzGeomInSpace) world_->RemoveGeom(geom);
    world_->ForgetGeom(this);
    world_->DestroyGeom(geom, release, data);
  } else {
    dGeomDestroy(geom);
    if (release) release(data);
  }
}

dxGeom* qzPhysicsGeom::ShapeGeom() const {
  return (flags & qzGeomTransformed) ? dGeomTransformGetGeom(odeGeom_) : odeGeom_;
}

void qzPhysicsGeom::ShapeChanged() {
  if (flags & qzGeomTransformed) dGeomMoved(odeGeom_);
}

void qzPhysicsGeom::SetPosition(const qzVector3& p) { dGeomSetPosition(odeGeom_, p.x, p.y, p.z); }

void qzPhysicsGeom::SetQuaternion(const qzQuaternion& q) {
  dQuaternion odeQ;
  qzToOde(q, odeQ);
  dMatrix3 r;
  dQtoR(odeQ, r);
  dGeomSetRotation(odeGeom_, r);
}

qzVector3 qzPhysicsGeom::GetPosition() const { return qzFromOde(dGeomGetPosition(odeGeom_)); }

qzQuaternion qzPhysicsGeom::GetQuaternion() const {
  dQuaternion q;
  dRtoQ(dGeomGetRotation(odeGeom_), q);
  return qzFromOdeQuaternion(q);
}

void qzPhysicsGeom::SetBody(qzPhysicsBody* body) {
  if (qzPhysicsWorld* locking = qzPhysicsWorld::LockingWorld(dGeomGetSpace(odeGeom_))) {
    pendingBody_ = body;
    if (!pendingWorld_) {
      pendingWorld_ = locking;
      locking->QueueBody(this);
    }
    return;
  }
  if (pendingWorld_) pendingWorld_->ForgetPendingBody(this);
  dGeomSetBody(odeGeom_, body ? body->GetOdeBody() : nullptr);
}

void qzPhysicsGeom::AddToWorld(qzPhysicsWorld* world) {
  flags |= qzGeomInSpace;
  world_ = world;
  world->AddGeom(odeGeom_);
}

void qzPhysicsGeom::RemoveFromWorld(qzPhysicsWorld* world) {
  flags &= ~qzGeomInSpace;
  world->RemoveGeom(odeGeom_);
}

void qzPhysicsGeom::Collide() {
  if (world_) world_->CollideGeom(this);
}

bool qzPhysicsGeom::CollideWith(qzPhysicsGeom* other) {
  return world_ ? world_->TestPair(this, other) : qzPhysicsWorld::TestPairWithoutWorld(this, other);
}

qzPhysicsBody* qzPhysicsGeom::GetBody() const {
  if (pendingWorld_) return pendingBody_;
  dBodyID body = dGeomGetBody(odeGeom_);
  return body ? static_cast<qzPhysicsBody*>(dBodyGetData(body)) : nullptr;
}

void qzPhysicsGeom::Enable() { dGeomEnable(odeGeom_); }
void qzPhysicsGeom::Disable() { dGeomDisable(odeGeom_); }
bool qzPhysicsGeom::IsEnabled() const { return dGeomIsEnabled(odeGeom_) != 0; }

void qzPhysicsGeom::SetCategoryBits(uint32_t bits) { dGeomSetCategoryBits(odeGeom_, bits); }
uint32_t qzPhysicsGeom::GetCategoryBits() const { return static_cast<uint32_t>(dGeomGetCategoryBits(odeGeom_)); }
void qzPhysicsGeom::SetCollideBits(uint32_t bits) { dGeomSetCollideBits(odeGeom_, bits); }
uint32_t qzPhysicsGeom::GetCollideBits() const { return static_cast<uint32_t>(dGeomGetCollideBits(odeGeom_)); }

qzBox qzPhysicsGeom::GetBounds() const {
  dReal aabb[6];  // min x, max x, min y, max y, min z, max z
  dGeomGetAABB(odeGeom_, aabb);
  qzBox box;
  box.centre = qzVector3(static_cast<float>((aabb[0] + aabb[1]) * 0.5), static_cast<float>((aabb[2] + aabb[3]) * 0.5),
                         static_cast<float>((aabb[4] + aabb[5]) * 0.5));
  box.halfExtents =
      qzVector3(static_cast<float>((aabb[1] - aabb[0]) * 0.5), static_cast<float>((aabb[3] - aabb[2]) * 0.5),
                static_cast<float>((aabb[5] - aabb[4]) * 0.5));
  return box;
}

void qzPhysicsGeom::SetRotation(const qzMatrix& m) {
  dMatrix3 r;
  qzToOdeRotation(m, r);
  dGeomSetRotation(odeGeom_, r);
}

void qzPhysicsGeom::SetTransform(const qzMatrix& m) {
  SetRotation(m);
  dGeomSetPosition(odeGeom_, m.m[3][0], m.m[3][1], m.m[3][2]);
}

qzMatrix qzPhysicsGeom::GetRotation() const {
  qzMatrix m;
  qzFromOdeRotation(dGeomGetRotation(odeGeom_), m);
  return m;
}

qzMatrix qzPhysicsGeom::GetTransform() const { return qzWithTranslation(GetRotation(), GetPosition()); }

void qzPhysicsGeom::SetOffsetPosition(const qzVector3& v) {
  if (!(flags & qzGeomTransformed)) {
    flags |= qzGeomTransformed;
    dxGeom* shape = odeGeom_;
    qzPhysicsBody* body = GetBody();
    const unsigned long category = dGeomGetCategoryBits(shape);
    const unsigned long collide = dGeomGetCollideBits(shape);
    const bool enabled = dGeomIsEnabled(shape) != 0;
    dGeomSetBody(shape, nullptr);
    // Inside the transform the shape must pass every mask; the transform
    // carries the geom's own masks from now on.
    dGeomSetCategoryBits(shape, ~0ul);
    dGeomSetCollideBits(shape, ~0ul);
    dGeomEnable(shape);
    // Through the world, so a shape still waiting in the queue is never
    // added after it went into the transform.
    if (world_ && (flags & qzGeomInSpace)) world_->RemoveGeom(shape);
    dxGeom* transform = dCreateGeomTransform(nullptr);
    dGeomTransformSetInfo(transform, 1);
    dGeomTransformSetGeom(transform, shape);
    dGeomTransformSetCleanup(transform, 1);
    odeGeom_ = transform;
    if (body) dGeomSetBody(transform, body->GetOdeBody());
    dGeomSetCategoryBits(transform, category);
    dGeomSetCollideBits(transform, collide);
    if (!enabled) dGeomDisable(transform);
    if (world_ && (flags & qzGeomInSpace)) world_->AddGeom(transform);
    dGeomSetData(transform, this);
  }
  dGeomSetPosition(ShapeGeom(), v.x, v.y, v.z);
  ShapeChanged();
}
