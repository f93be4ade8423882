// Grenades and mines: pooled rigid-body spheres thrown with a start position
// and velocity, bouncing with a clack, and blowing up into a grenade-and-mine
// blast when the fuse ends or when they touch a vehicle or another entity of
// the right categories. Characters throw grenades; the mine dropper mines.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/vector3.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_geom.h"

class qzMesh;
class qzSoundInstance;

// What the two classes share: the sphere, its body while in a scene, the
// thrower's geom, the fuse and the bounce sound.
class qzThrownProjectile : public qzEntity {
  QZ_DECLARE_DISPATCH(qzThrownProjectile, qzEntity)

 public:
  qzThrownProjectile(float radius, uint32_t category, uint32_t collide, const char16_t* soundPattern,
                     const char16_t* fallbackSound);
  ~qzThrownProjectile() override;

  virtual int32_t Release(void* data);
  virtual int32_t OnSceneAdd(void* data);
  virtual int32_t OnSceneDel(void* data);
  // Blast of key 2 at the body (attached to the entity, 0: none), then
  // release; inside a collision the release waits for the next update (the
  // body cannot leave a space that is being collided).
  void Explode(int32_t attached);
  // True (and released when it may be) once it has exploded.
  bool Spent();
  // The bounce sound at the point, at most every 0.25 s.
  void Clack(const qzVector3& at);

  qzPhysicsSphere sphere;
  // The body while in a scene, none while pooled.
  std::unique_ptr<qzPhysicsBody> body;
  qzPhysicsGeom* ownerGeom = nullptr;
  float fuse = 0.0f;
  float sinceBounce = 0.0f;
  qzSoundInstance* bounceSound = nullptr;
  bool exploded = false;

 protected:
  virtual void Pool() = 0;
  virtual bool GravityOn() const = 0;
  // Takes the object out of the pool and into the game scene, thrown.
  void Throw(qzPhysicsGeom* owner, const qzVector3& start, const qzVector3& velocity, float fuseSeconds);
  void DrawModel(void* data, qzMesh* model, bool alongVelocity);

 private:
  // The body of the last throw, parked in its world while the projectile
  // waits in its pool, so a throw makes no new one.
  std::unique_ptr<qzPhysicsBody> parked_;
};

class qzGrenade : public qzThrownProjectile {
  QZ_DECLARE_TYPE(qzGrenade)
  QZ_DECLARE_DISPATCH(qzGrenade, qzThrownProjectile)

 public:
  qzGrenade();
  ~qzGrenade() override;

  // Once per program: "Models\Grenade.QZM".
  static void LoadResources();
  static void ReleaseResources();
  static const std::vector<qzGrenade*>& PoolList();
  // Null when a vector or the fuse is not a finite number.
  static qzGrenade* Create(qzPhysicsGeom* ownerGeom, const qzVector3& start, const qzVector3& velocity, float fuse);

  virtual int32_t OnUpdate(void* data);
  virtual int32_t OnRender(void* data);
  virtual int32_t OnCollisionCull(void* data);
  virtual int32_t OnContact(void* data);

  int32_t bounces = 0;
  uint8_t bounced = 0;
  float smokeBudget = 0.0f;

 protected:
  void Pool() override;
  bool GravityOn() const override { return false; }
};

class qzMine : public qzThrownProjectile {
  QZ_DECLARE_TYPE(qzMine)
  QZ_DECLARE_DISPATCH(qzMine, qzThrownProjectile)

 public:
  qzMine();
  ~qzMine() override;

  // Once per program: "Models\Mine.QZM".
  static void LoadResources();
  static void ReleaseResources();
  static const std::vector<qzMine*>& PoolList();
  static qzMine* Create(qzPhysicsGeom* ownerGeom, const qzVector3& start, const qzVector3& velocity, float fuse);

  virtual int32_t OnUpdate(void* data);
  virtual int32_t OnRender(void* data);
  virtual int32_t OnCollisionCull(void* data);
  virtual int32_t OnContact(void* data);

 protected:
  void Pool() override;
  bool GravityOn() const override { return true; }
};
