/*
 * Answers for the static city the render, bullet damage, collision and physics force messages that
 * reach the handlers registered in the constructor. The mesh and the catch plane both name this
 * entity as owner, so collision handling compares geoms to tell which of the two was touched.
 * Pushes reported by the physics are summed in one list with a record per body, and ProcessForces
 * empties that list. A global console command flips the drawing switch; the constructor lends it
 * to the game session and the destructor takes it back.
 */
#include "world/city/world_geometry.h"

#include <cmath>

#include "effects/fire/fire.h"
#include "effects/messages/entity_messages.h"
#include "engine/log/log_hub.h"
#include "engine/maths/random.h"
#include "engine/physics/physics_joint.h"
#include "engine/physics/physics_messages.h"
#include "framework/core/engine.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "render/video/video.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

bool qzShowCollision = false;

namespace {

// Built before the entry point runs, like every console command object.
qzShowCollisionCommand g_showCollisionCommand;

constexpr float kCatchPlaneHeight = -360.0f;

}  // namespace

qzWorldGeometry::qzWorldGeometry() : plane(qzPlane{qzVector3(0.0f, 1.0f, 0.0f), kCatchPlaneHeight}) {
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzWorldGeometry, &qzWorldGeometry::DrawCollision>));
  QZ_REGISTER_HANDLER(s_messages, qzExtDamageMessageMessage.id,
                      (qzForward<qzWorldGeometry, &qzWorldGeometry::OnExtDamage>));
  QZ_REGISTER_HANDLER(s_messages, qzCollisionMessage.id, (qzForward<qzWorldGeometry, &qzWorldGeometry::OnCollision>));
  QZ_REGISTER_HANDLER(s_messages, qzPhysicsForceMessage.id,
                      (qzForward<qzWorldGeometry, &qzWorldGeometry::OnPhysicsForce>));
  SetCategoryBits(1);
  SetCollideBits(0);
  plane.SetCategoryBits(16);
  plane.SetCollideBits(0x1600);
  plane.flags |= qzGeomProbe;
  owner = this;
  plane.owner = this;
  // The command is a single global object, so it is added only while nobody owns it; adding it
  // again would register the same object twice.
  if (g_gameSession && !g_showCollisionCommand.Owner()) g_gameSession->AddCommand(&g_showCollisionCommand);
}

qzWorldGeometry::~qzWorldGeometry() {
  // Asks the command itself who holds it, so the removal goes to the right owner and nothing
  // happens if it was never added.
  if (MLP* session = g_showCollisionCommand.Owner()) session->RemoveCommand(&g_showCollisionCommand);
}

void qzShowCollisionCommand::Execute(const qzWideString&) {
  qzShowCollision = !qzShowCollision;
  // Without a session or a geometry the switch still flips and both counts print as 0.
  qzWorldGeometry* geometry = g_gameSession ? g_gameSession->World().worldGeometry : nullptr;
  const int32_t vertices = geometry ? static_cast<int32_t>(geometry->Vertices().size()) : 0;
  const int32_t triangles = geometry ? static_cast<int32_t>(geometry->Triangles().size()) : 0;
  ConsolePrintf(g_logHub, "VertexCount = %d", vertices);
  ConsolePrintf(g_logHub, "TriangleCount = %d", triangles);
}

int32_t qzWorldGeometry::DrawCollision(void* data) {
  const qzRender& pass = *static_cast<const qzRender*>(data);
  qzVideo* video = qzModelVideo();
  if (!qzShowCollision || pass.pass != 16 || !pass.camera || !video) return 1;
  const qzFrustum& frustum = pass.camera->Frustum();
  const std::vector<qzVector3>& v = Vertices();
  const qzColour white{1.0f, 1.0f, 1.0f, 1.0f};
  for (const qzPhysicsTriangle& t : Triangles()) {
    if (t.index[0] >= v.size() || t.index[1] >= v.size() || t.index[2] >= v.size()) continue;
    const qzVector3& a = v[t.index[0]];
    const qzVector3& b = v[t.index[1]];
    const qzVector3& c = v[t.index[2]];
    // The centroid and its farthest corner make a bounding sphere. Corners (0,0,0), (3,0,0) and
    // (0,3,0) give a centre near (1,1,0) and a squared radius of 5, from the offset (2,-1,0).
    const qzVector3 m = (a + b + c) * 0.33333334f;
    float r2 = 0.0f;
    for (const qzVector3* p : {&a, &b, &c}) {
      const qzVector3 d = *p - m;
      r2 = std::max(r2, d.x * d.x + d.y * d.y + d.z * d.z);
    }
    const float r = std::sqrt(r2);
    bool inside = true;
    for (int i = 0; i < qzFrustum::PlaneCount && inside; ++i) {
      const qzFrustumPlane& plane = frustum.Plane(i);
      // A triangle is dropped only when its whole sphere lies outside one plane, so one that
      // straddles a plane is still drawn. With a radius of 5, a centre at -4 passes and one at -5
      // does not.
      inside = plane.a * m.x + plane.b * m.y + plane.c * m.z - plane.d > -r;
    }
    if (!inside) continue;
    video->DrawDebugLine(c, b, white);
    video->DrawDebugLine(b, a, white);
    video->DrawDebugLine(a, c, white);
  }
  return 1;
}

int32_t qzWorldGeometry::OnExtDamage(void* data) {
  const qzExtDamageMessage& hit = *static_cast<const qzExtDamageMessage*>(data);
  if (hit.damage.kind != 0) return 1;
  // Lets through one hit in 32 on average. The draw comes before the camera and distance tests, so
  // each hit of kind 0 uses up a random number.
  if (qzRand() % 32 != 0) return 1;
  const qzCamera* camera = g_gameSession ? g_gameSession->World().camera : nullptr;
  if (!camera) return 1;
  const qzVector3 d = hit.impactPosition - camera->Position();
  // Compares squares, so the limit is 1000 units. The negated form also turns away a distance that
  // is not a number.
  if (!(d.x * d.x + d.y * d.y + d.z * d.z < 1000000.0f)) return 1;
  qzFire::Create(0, 0, hit.impactPosition + hit.impactDirection * 15.0f, 3.0f, 0.0f);
  return 1;
}

int32_t qzWorldGeometry::OnCollision(void* data) {
  const qzCollisionInfo& info = *static_cast<const qzCollisionInfo*>(data);
  if (info.ownGeom != &plane || !info.otherGeom) return 1;
  qzEntity* victim = info.otherGeom->GetOwner();
  if (!victim) return 1;
  qzDamageMessage damage;
  damage.amount = 5000000.0f;
  damage.kind = 4;
  damage.forced = 1;
  victim->HandleMessage(qzDamageMessageMessage.id, &damage, sizeof(damage), 0);
  return 1;
}

int32_t qzWorldGeometry::OnPhysicsForce(void* data) {
  const qzPhysicsForceInfo& info = *static_cast<const qzPhysicsForceInfo*>(data);
  qzPhysicsBody* body = info.joint ? info.joint->GetBody1() : nullptr;
  if (!body) return 1;
  // Force times step length makes the sum independent of how time is cut into steps. A force of
  // 30000 over a step of 0.02 adds 0.04.
  const qzVector3 push = info.force1 * (info.stepLength * (1.0f / 15000.0f));
  // Keeps one record per body: pushes from several joints or steps add up as vectors, so opposite
  // ones cancel.
  for (ForceRecord& record : forces) {
    if (record.body == body) {
      record.force = record.force + push;
      return 1;
    }
  }
  forces.push_back({body, push});
  return 1;
}

void qzWorldGeometry::ProcessForces(float) {
  if (!g_engine || g_engine->FrameCounter() % 10 != 0) return;
  // Each record's direction, size and crushing kind are known here; what
  // they should do to the pushing body is open, so nothing is done with them.
  forces.clear();
}
