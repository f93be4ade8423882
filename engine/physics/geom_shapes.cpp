// The simple shapes: sphere, box, plane, ray and the quadtree sub-space.
#include <cmath>

#include "engine/physics/ode_bridge.h"
#include "engine/physics/physics_geom.h"

qzPhysicsSphere::qzPhysicsSphere(float radius) { Adopt(dCreateSphere(nullptr, radius)); }

void qzPhysicsSphere::SetRadius(float radius) {
  dGeomSphereSetRadius(ShapeGeom(), radius);
  ShapeChanged();
}

float qzPhysicsSphere::GetRadius() const { return static_cast<float>(dGeomSphereGetRadius(ShapeGeom())); }

qzPhysicsBox::qzPhysicsBox(const qzVector3& h) { Adopt(dCreateBox(nullptr, 2.0f * h.x, 2.0f * h.y, 2.0f * h.z)); }

void qzPhysicsBox::SetHalfExtents(const qzVector3& h) {
  dGeomBoxSetLengths(ShapeGeom(), 2.0f * h.x, 2.0f * h.y, 2.0f * h.z);
  ShapeChanged();
}

qzVector3 qzPhysicsBox::GetHalfExtents() const {
  dVector3 lengths;
  dGeomBoxGetLengths(ShapeGeom(), lengths);
  return qzFromOde(lengths) * 0.5f;
}

qzPhysicsPlane::qzPhysicsPlane(const qzPlane& p) {
  Adopt(dCreatePlane(nullptr, p.normal.x, p.normal.y, p.normal.z, p.d));
}

qzPhysicsRay::qzPhysicsRay(float length) { Adopt(dCreateRay(nullptr, length)); }

void qzPhysicsRay::Set(const qzVector3& o, const qzVector3& d) {
  // ODE aborts the process on a direction it cannot normalise: all zero (a
  // walker looking at a target that stands at its eye) or not a number. Such
  // a ray looks straight down, where a sight test finds the ground.
  const bool usable =
      std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z) && (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f);
  const qzVector3 way = usable ? d : qzVector3(0.0f, -1.0f, 0.0f);
  dGeomRaySet(ShapeGeom(), o.x, o.y, o.z, way.x, way.y, way.z);
  ShapeChanged();
}

void qzPhysicsRay::SetLength(float length) {
  dGeomRaySetLength(ShapeGeom(), length);
  ShapeChanged();
}

float qzPhysicsRay::GetLength() const { return static_cast<float>(dGeomRayGetLength(ShapeGeom())); }

void qzPhysicsRay::SetParams(bool backfaceCull, bool firstContact) {
  dGeomRaySetFirstContact(ShapeGeom(), firstContact ? 1 : 0);
  dGeomRaySetBackfaceCull(ShapeGeom(), backfaceCull ? 1 : 0);
}

qzPhysicsSpace::qzPhysicsSpace(const qzBox& bounds, int depth) {
  const dVector3 centre = {bounds.centre.x, bounds.centre.y, bounds.centre.z, 0.0};
  const dVector3 extents = {bounds.halfExtents.x, bounds.halfExtents.y, bounds.halfExtents.z, 0.0};
  dSpaceID space = dQuadTreeSpaceCreate(nullptr, centre, extents, depth);
  // The geoms inside belong to their owners, who destroy them.
  dSpaceSetCleanup(space, 0);
  Adopt(reinterpret_cast<dxGeom*>(space));
  flags |= qzGeomSpace;
}

// ODE aborts on a geom that is in two spaces, or removed from one it is not in.
void qzPhysicsSpace::Add(qzPhysicsGeom* geom) {
  if (!dGeomGetSpace(geom->GetOdeGeom())) dSpaceAdd(reinterpret_cast<dSpaceID>(GetOdeGeom()), geom->GetOdeGeom());
}

void qzPhysicsSpace::Remove(qzPhysicsGeom* geom) {
  dSpaceID space = reinterpret_cast<dSpaceID>(GetOdeGeom());
  if (dGeomGetSpace(geom->GetOdeGeom()) == space) dSpaceRemove(space, geom->GetOdeGeom());
}

void qzPhysicsSpace::Clean() { dSpaceClean(reinterpret_cast<dSpaceID>(GetOdeGeom())); }
