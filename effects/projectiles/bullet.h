// Bullets: a pooled shot whose ray sweeps forward along the shot's line each
// update, stops at the first thing it touches and there damages an entity or
// leaves a hole and a puff of smoke on the world; a tracer bullet also draws a
// streak from the muzzle. The minigun, characters and pedestrians fire them.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/vector3.h"
#include "engine/physics/physics_geom.h"

class qzBullet : public qzEntity {
  QZ_DECLARE_TYPE(qzBullet)
  QZ_DECLARE_DISPATCH(qzBullet, qzEntity)

 public:
  qzBullet();
  ~qzBullet() override;

  // Once per program: the tracer model and the bullet-hole decal material.
  static void LoadResources();
  // The pool and the shared resources, freed with the session.
  static void ReleaseResources();
  static const std::vector<qzBullet*>& Pool();
  // Null when a vector or the damage is not a finite number.
  static qzBullet* CreateWithTracer(qzPhysicsGeom* ownerGeom, const qzVector3& rayStart, const qzVector3& rayDirection,
                                    const qzVector3& tracerStart, const qzVector3& tracerDirection, bool tracer,
                                    float damage);
  static qzBullet* Create(qzPhysicsGeom* ownerGeom, const qzVector3& rayStart, const qzVector3& rayDirection,
                          bool tracer, float damage);

  virtual int32_t Release(void* data);
  virtual int32_t OnSceneAdd(void* data);
  virtual int32_t OnSceneDel(void* data);
  virtual int32_t OnUpdate(void* data);
  virtual int32_t OnRender(void* data);
  virtual int32_t OnCollisionCull(void* data);
  virtual int32_t OnContact(void* data);

  qzPhysicsRay ray;
  qzPhysicsGeom* ownerGeom = nullptr;
  qzVector3 rayStart, rayDirection;
  qzVector3 tracerStart, tracerDirection;
  float travelTime = 0.0f;
  bool firstUpdate = true;
  float damage = 0.0f;
  bool tracer = false;
  float phase = 0.0f;
  qzPhysicsGeom* hitGeom = nullptr;
  float nearest = 1e9f;
  qzVector3 hitPoint, hitNormal, impactDirection;

 private:
  void Hit();
};

// The bullet holes on world geometry: each hit geom's list of decal IDs,
// queued every frame while the decal ring still holds them. It answers the
// visibility test, which runs after the session clears the frame's decals
// and before the decal renderer draws pass 1; it never draws itself.
class qzBulletHoles : public qzEntity {
  QZ_DECLARE_TYPE(qzBulletHoles)
  QZ_DECLARE_DISPATCH(qzBulletHoles, qzEntity)

 public:
  qzBulletHoles();
  ~qzBulletHoles() override;
  // The keeper in the game scene, made with the first hole.
  static qzBulletHoles* Get();
  // Null when none is made yet.
  static qzBulletHoles* Existing();

  void Add(qzPhysicsGeom* geom, int32_t decalId);
  virtual int32_t OnVisTest(void* data);

  std::map<qzPhysicsGeom*, std::vector<int32_t>> holes;
};
