// The shared line-of-sight ray the game session makes once: users aim it,
// may name a target geom, and ask for the nearest surface along it or
// whether the target is the first thing it meets. It is never in a collision
// space; it only meets what a test pairs it with.
#pragma once

#include "engine/core/scene.h"
#include "engine/physics/physics_geom.h"

class qzViewRay : public qzEntity, public qzPhysicsRay {
  QZ_DECLARE_TYPE(qzViewRay)
  QZ_DECLARE_DISPATCH(qzViewRay, qzEntity)

 public:
  qzViewRay();

  // The nearest hit on the static world within length: its position goes to
  // out and true is returned; a miss leaves out as it was.
  bool CastNearest(float length, qzVector3& out);
  // The static world, then the second geom when given (the dynamic-object
  // space), then the target geom when set. With a target: true only when the
  // target is the nearest hit; without one, true on any hit.
  bool Test(qzPhysicsGeom* second, float length);

  virtual int32_t OnCollisionCull(void* data);
  virtual int32_t OnContact(void* data);

  qzPhysicsGeom* target = nullptr;
  qzPhysicsGeom* hitGeom = nullptr;
  qzVector3 hitPoint;
  qzVector3 hitNormal;
  float nearest = 1e9f;

 private:
  // Pairs the ray with the geom through the game's physics world.
  void Pair(qzPhysicsGeom* geom);
  void Prepare(float length);
};
