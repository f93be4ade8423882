/*
 * Finds the nearest surface along a ray by pairing it with chosen geoms one at a time. Prepare
 * clears the last result, each Pair runs the physics world's pair test, and OnContact keeps the
 * closest hit in the shared fields. The caller places the ray, and sets target if wanted, before a
 * cast; the hit fields hold until the next one.
 */
#include "effects/view_ray.h"

#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "world/city/world_geometry.h"
#include "world/session/game_session.h"

namespace {

constexpr float kNoHit = 1e9f;

}  // namespace

qzViewRay::qzViewRay() : qzPhysicsRay(50000.0f) {
  QZ_REGISTER_HANDLER(s_messages, qzCollisionCullMessage.id, (qzForward<qzViewRay, &qzViewRay::OnCollisionCull>));
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, (qzForward<qzViewRay, &qzViewRay::OnContact>));
  flags |= qzGeomPassive | qzGeomProbe;
  SetCategoryBits(16);
  SetCollideBits(0xFFFFFFFFu);
  owner = this;
}

int32_t qzViewRay::OnCollisionCull(void* data) {
  static_cast<qzCollisionInfo*>(data)->accept = 1;
  return 1;
}

int32_t qzViewRay::OnContact(void* data) {
  qzContactInfo& contact = *static_cast<qzContactInfo*>(data);
  // The comparison is strict, so at equal depth the geom paired first wins: a target level with
  // the static world counts as hidden.
  if (contact.depth < nearest) {
    hitGeom = contact.otherGeom;
    hitPoint = contact.position;
    hitNormal = contact.normal;
    nearest = contact.depth;
  }
  // A test only looks; nothing is pushed.
  contact.accept = 0;
  return 1;
}

void qzViewRay::Prepare(float length) {
  nearest = kNoHit;
  hitGeom = nullptr;
  SetLength(length);
  SetParams(false, false);
}

void qzViewRay::Pair(qzPhysicsGeom* geom) {
  if (!geom || !g_gameSession) return;
  g_gameSession->World().Physics().TestPair(this, geom);
}

bool qzViewRay::CastNearest(float length, qzVector3& out) {
  Prepare(length);
  if (g_gameSession) Pair(g_gameSession->World().worldGeometry);
  // Still at the starting value means that no contact was reported.
  if (nearest >= kNoHit) return false;
  out = hitPoint;
  return true;
}

bool qzViewRay::Test(qzPhysicsGeom* second, float length) {
  Prepare(length);
  if (g_gameSession) Pair(g_gameSession->World().worldGeometry);
  Pair(second);
  Pair(target);
  if (nearest >= kNoHit) return false;
  return !target || hitGeom == target;
}
