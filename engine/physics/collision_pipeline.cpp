// The collision pipeline: the pair filter, the owners' dialogue about each
// pair and contact point, and the contact joints it leaves for the step.
// Handlers may destroy geoms and bodies or collide again from inside any
// message, so every answer is followed by a check that both geoms still
// stand for their wrappers.
#include <algorithm>
#include <cmath>

#include "engine/core/entity.h"
#include "engine/log/log_hub.h"
#include "engine/physics/collision_frame.h"
#include "engine/physics/contact_surface.h"
#include "engine/physics/ode_bridge.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"

namespace {

// True while the ODE geom still belongs to the wrapper (a destroyed wrapper
// clears the user data of its deferred ODE geom).
bool Alive(dGeomID ode, const qzPhysicsGeom* geom) { return dGeomGetData(ode) == geom; }

// Claims the next collision frame for one CollidePair call.
class FrameScope {
 public:
  FrameScope(std::vector<std::unique_ptr<qzCollisionFrame>>& frames, int32_t& depth) : depth_(depth) {
    if (static_cast<size_t>(depth_) == frames.size()) frames.push_back(std::make_unique<qzCollisionFrame>());
    frame_ = frames[static_cast<size_t>(depth_)].get();
    ++depth_;
  }
  ~FrameScope() { --depth_; }
  qzCollisionFrame& operator*() const { return *frame_; }

 private:
  int32_t& depth_;
  qzCollisionFrame* frame_;
};

// Marks the world as colliding, so geom operations wait for the end.
class CollidingScope {
 public:
  explicit CollidingScope(int32_t& depth) : depth_(depth) { ++depth_; }
  ~CollidingScope() { --depth_; }

 private:
  int32_t& depth_;
};

struct LockedSpace {
  dxSpace* space;
  qzPhysicsWorld* world;
};

// The spaces ODE has locked for a collision running now (main thread only).
std::vector<LockedSpace>& LockedSpaces() {
  static std::vector<LockedSpace> spaces;
  return spaces;
}

// Notes the spaces among the two geoms for the length of an ODE collision.
class SpaceLock {
 public:
  SpaceLock(qzPhysicsWorld* world, dGeomID a, dGeomID b) {
    for (dGeomID g : {a, b}) {
      if (!g || !dGeomIsSpace(g)) continue;
      LockedSpaces().push_back({reinterpret_cast<dxSpace*>(g), world});
      ++count_;
    }
  }
  ~SpaceLock() { LockedSpaces().resize(LockedSpaces().size() - count_); }

 private:
  size_t count_ = 0;
};

}  // namespace

qzPhysicsWorld* qzPhysicsWorld::LockingWorld(dxSpace* space) {
  if (!space) return nullptr;
  for (const LockedSpace& locked : LockedSpaces())
    if (locked.space == space) return locked.world;
  return nullptr;
}

bool qzPhysicsWorld::PairAllowed(qzPhysicsGeom* a, qzPhysicsGeom* b) {
  const uint32_t fa = a->flags;
  const uint32_t fb = b->flags;
  if ((fa | fb) & qzGeomSpace) return true;
  if ((fa & qzGeomProbe) && (fb & qzGeomProbe)) return true;
  if ((fa & qzGeomProbe) && !(fb & qzGeomPassive)) return true;
  if ((fb & qzGeomProbe) && !(fa & qzGeomPassive)) return true;
  if ((fa & qzGeomPassive) && (fb & qzGeomPassive)) return false;
  const qzPhysicsBody* bodyA = a->GetBody();
  const qzPhysicsBody* bodyB = b->GetBody();
  return (bodyA && bodyA->IsEnabled()) || (bodyB && bodyB->IsEnabled());
}

void qzPhysicsWorld::NearCallback(void* data, dxGeom* oa, dxGeom* ob) {
  // Colliding one geom against a space that holds it offers the geom itself.
  if (oa == ob) return;
  auto* world = static_cast<qzPhysicsWorld*>(data);
  auto* a = static_cast<qzPhysicsGeom*>(dGeomGetData(oa));
  auto* b = static_cast<qzPhysicsGeom*>(dGeomGetData(ob));
  if (!a || !b) return;
  if (!PairAllowed(a, b)) return;
  if (!world->SendCollisionCull(a, b)) return;
  world->CollidePair(a, b);
}

bool qzPhysicsWorld::SendCollisionCull(qzPhysicsGeom* a, qzPhysicsGeom* b) {
  dGeomID oa = a->GetOdeGeom();
  dGeomID ob = b->GetOdeGeom();
  if (qzEntity* owner = a->GetOwner()) {
    qzCollisionInfo info{a, b, 1};
    owner->HandleMessage(qzCollisionCullMessage.id, &info, sizeof(info), 0);
    if (!info.accept || !Alive(oa, a) || !Alive(ob, b)) return false;
  }
  if (qzEntity* owner = b->GetOwner()) {
    qzCollisionInfo info{b, a, 1};
    owner->HandleMessage(qzCollisionCullMessage.id, &info, sizeof(info), 0);
    if (!info.accept || !Alive(oa, a) || !Alive(ob, b)) return false;
  }
  return true;
}

bool qzPhysicsWorld::SendCollision(qzPhysicsGeom* own, qzPhysicsGeom* other, std::vector<qzEntity*>& listeners) {
  qzEntity* owner = own->GetOwner();
  if (!owner) return true;
  qzCollisionInfo info{own, other, 1};
  owner->HandleMessage(qzCollisionMessage.id, &info, sizeof(info), 0);
  if (owner->CanHandle(qzPhysicsForceMessage.id)) listeners.push_back(owner);
  return info.accept != 0;
}

namespace {

void FillRecord(qzContactInfo& record, qzPhysicsGeom* own, qzPhysicsGeom* other, const dContactGeom& point,
                float normalSign) {
  record.ownGeom = own;
  record.otherGeom = other;
  record.ownBody = own->GetBody();
  record.otherBody = other->GetBody();
  record.ownOwner = own->GetOwner();
  record.otherOwner = other->GetOwner();
  record.position = qzFromOde(point.pos);
  record.normal = qzFromOde(point.normal) * normalSign;
  record.depth = static_cast<float>(point.depth);
}

// A point a joint can be made of: finite position and depth, a unit normal.
// ODE's sphere-mesh test answers a sphere centred in a triangle's plane
// (a wheel sunk by its whole radius, or one placed exactly on the ground)
// with a depth that is not a number; a joint made of it turns the body's
// state into NaN and ODE aborts in its next step.
bool SoundPoint(const dContactGeom& point) {
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(point.pos[k]) || !std::isfinite(point.normal[k])) return false;
  const dReal length =
      point.normal[0] * point.normal[0] + point.normal[1] * point.normal[1] + point.normal[2] * point.normal[2];
  return std::isfinite(point.depth) && length > 0.81 && length < 1.21;
}

// Sends qzContact; a handled answer moves the point. Returns the accept byte,
// 1 when the owner did not handle the message.
bool AskContact(qzContactInfo& record, dContactGeom& point, float normalSign) {
  if (!record.ownOwner) return true;
  if (!record.ownOwner->HandleMessage(qzContactMessage.id, &record, sizeof(record), 0)) return true;
  point.pos[0] = record.position.x;
  point.pos[1] = record.position.y;
  point.pos[2] = record.position.z;
  point.normal[0] = record.normal.x * normalSign;
  point.normal[1] = record.normal.y * normalSign;
  point.normal[2] = record.normal.z * normalSign;
  point.depth = record.depth;
  return record.accept != 0;
}

}  // namespace

int qzPhysicsWorld::CollidePair(qzPhysicsGeom* a, qzPhysicsGeom* b) {
  dGeomID oa = a->GetOdeGeom();
  dGeomID ob = b->GetOdeGeom();
  if (dGeomIsSpace(oa) || dGeomIsSpace(ob)) {
    SpaceLock lock(this, oa, ob);
    dSpaceCollide2(oa, ob, this, &NearCallback);
    return 0;
  }
  FrameScope scope(frames_, frameDepth_);
  qzCollisionFrame& frame = *scope;
  const int found = dCollide(oa, ob, kMaxPairContacts, &frame.contacts[0].geom, sizeof(dContact));
  if (found <= 0) return 0;
  // Triangle handlers run inside dCollide.
  if (!Alive(oa, a) || !Alive(ob, b)) return 0;

  frame.listeners.clear();
  if (!((b->flags & qzGeomPassive) && !(a->flags & qzGeomProbe))) {
    if (!SendCollision(a, b, frame.listeners) || !Alive(oa, a) || !Alive(ob, b)) return 0;
  }
  if (!((a->flags & qzGeomPassive) && !(b->flags & qzGeomProbe))) {
    if (!SendCollision(b, a, frame.listeners) || !Alive(oa, a) || !Alive(ob, b)) return 0;
  }

  for (int i = 0; i < found; ++i) {
    dContactGeom& point = frame.contacts[i].geom;
    if (!SoundPoint(point)) continue;
    qzContactInfo recordA;
    FillRecord(recordA, a, b, point, 1.0f);
    const bool acceptA = AskContact(recordA, point, 1.0f);
    if (!Alive(oa, a) || !Alive(ob, b)) return found;
    if (!acceptA) {
      if (!recordA.proceed) break;
      continue;
    }
    qzContactInfo recordB;
    FillRecord(recordB, b, a, point, -1.0f);
    const bool acceptB = AskContact(recordB, point, -1.0f);
    if (!Alive(oa, a) || !Alive(ob, b)) return found;
    if (!acceptB) {
      if (!recordB.proceed) break;
      continue;
    }
    // An owner may have moved the point anywhere.
    if (SoundPoint(point)) MakeContactJoint(frame, i, a, b, recordA, recordB);
  }
  return found;
}

// A receiver may clear its own body, or name another: a bodiless probe (a
// car's wheel) names the body its contact should hold up. A named body a
// handler destroyed meanwhile is no longer in this world and must not be touched.
qzPhysicsBody* qzPhysicsWorld::AttachableBody(qzPhysicsBody* named, const qzPhysicsGeom* geom) const {
  if (!named) return nullptr;
  if (named == geom->GetBody()) return named;
  return std::any_of(bodies_.begin(), bodies_.end(), [named](const qzBodyHistory& h) { return h.body == named; })
             ? named
             : nullptr;
}

void qzPhysicsWorld::MakeContactJoint(qzCollisionFrame& frame, int point, qzPhysicsGeom* a, qzPhysicsGeom* b,
                                      const qzContactInfo& recordA, const qzContactInfo& recordB) {
  qzPhysicsBody* p = AttachableBody(recordA.ownBody, a);
  qzPhysicsBody* q = AttachableBody(recordB.ownBody, b);
  bool keepA = recordA.keepOwnBodyStill != 0;
  bool keepB = recordB.keepOwnBodyStill != 0;
  if (keepA && keepB) keepA = keepB = false;
  if ((a->flags & qzGeomPassive) || recordA.keepOtherBodyStill) {
    if (p) p->Enable();
    q = nullptr;
  }
  if ((b->flags & qzGeomPassive) || recordB.keepOtherBodyStill) {
    if (q) q->Enable();
    p = nullptr;
  }
  if (keepA && p) {
    p = nullptr;
    if (q) q->Enable();
  }
  if (keepB && q) {
    q = nullptr;
    if (p) p->Enable();
  }
  if ((!p && !q) || p == q) return;

  dContact& contact = frame.contacts[point];
  qzMixContactSurface(contact, recordA, recordB);
  if (contactCount_ >= kContactPoolSize) {
    // Once per world: at 75 steps a second a line per step would bury the log.
    if (!warnedPoolFull_) {
      LogWarning(g_logHub, "Physics: more than %d contact joints in one step; the rest are dropped", kContactPoolSize);
      warnedPoolFull_ = true;
    }
    return;
  }
  qzContactJoint& record = contacts_[contactCount_];
  dJointID joint = dJointCreateContact(world_, jointGroup_, &contact);
  dJointSetData(joint, &record);
  dJointAttach(joint, p ? p->GetOdeBody() : nullptr, q ? q->GetOdeBody() : nullptr);
  record.odeJoint_ = joint;
  if (p) {
    record.body1_ = p;
    record.body2_ = q;
    record.geom1_ = a;
    record.geom2_ = b;
  } else {
    record.body1_ = q;
    record.body2_ = nullptr;
    record.geom1_ = b;
    record.geom2_ = a;
  }
  record.flags_ |= qzContactJoint::kAttached;
  if (frame.listeners.empty()) {
    record.listeners_.clear();
  } else {
    record.listeners_ = frame.listeners;
    dJointSetFeedback(joint, record.feedback_);
  }
  ++contactCount_;
}

void qzPhysicsWorld::Collide() {
  if (!space_) return;
  {
    CollidingScope colliding(collidingDepth_);
    SpaceLock lock(this, reinterpret_cast<dGeomID>(space_), nullptr);
    dSpaceCollide(space_, this, &NearCallback);
  }
  ApplyPending();
}

void qzPhysicsWorld::CollideGeom(qzPhysicsGeom* geom) {
  if (!space_) return;
  {
    CollidingScope colliding(collidingDepth_);
    SpaceLock lock(this, reinterpret_cast<dGeomID>(space_), geom->GetOdeGeom());
    dSpaceCollide2(reinterpret_cast<dGeomID>(space_), geom->GetOdeGeom(), this, &NearCallback);
  }
  ApplyPending();
}

bool qzPhysicsWorld::TestPair(qzPhysicsGeom* a, qzPhysicsGeom* b) {
  ApplyPending();
  int found;
  {
    // Handlers may destroy either geom; ODE must keep both until the end.
    CollidingScope colliding(collidingDepth_);
    found = CollidePair(a, b);
  }
  ApplyPending();
  return found > 0;
}

bool qzPhysicsWorld::TestPairWithoutWorld(qzPhysicsGeom* a, qzPhysicsGeom* b) {
  // No messages run here, so one buffer serves every call.
  static std::vector<dContactGeom> points(kContactPoolSize);
  return dCollide(a->GetOdeGeom(), b->GetOdeGeom(), kContactPoolSize, points.data(), sizeof(dContactGeom)) > 0;
}
