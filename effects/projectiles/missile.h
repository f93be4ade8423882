// Missiles and rockets: pooled self-propelled spheres that speed up towards
// 5000 units a second, steer at a target (a quarter second ahead of it) or
// back onto their aim line, explode at the first contact or when the fuel
// runs out, and carry a looped engine sound. A rocket only turns while its
// aim lies within 60 degrees of its heading. Also the target seeker, a
// sensor that rates what it touches as homing targets.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/vector3.h"
#include "engine/physics/physics_geom.h"

class qzMesh;
class qzSoundInstance;

class qzHomingProjectile : public qzEntity {
  QZ_DECLARE_DISPATCH(qzHomingProjectile, qzEntity)

 public:
  qzHomingProjectile(const char16_t* loopSound);
  ~qzHomingProjectile() override;

  virtual int32_t Release(void* data);
  virtual int32_t OnSceneAdd(void* data);
  virtual int32_t OnSceneDel(void* data);
  virtual int32_t OnUpdate(void* data);
  virtual int32_t OnRender(void* data);
  virtual int32_t OnCollisionCull(void* data);
  virtual int32_t OnContact(void* data);

  qzPhysicsSphere sphere;
  int32_t target = 0;
  qzVector3 aimOrigin, aimDirection;
  qzVector3 direction;
  float speed = 0.0f;
  qzPhysicsGeom* ownerGeom = nullptr;
  float fuel = 0.0f;
  bool exploded = false;
  qzSoundInstance* loop = nullptr;

 protected:
  // What tells a missile from a rocket.
  virtual void Pool() = 0;
  virtual bool TurnsAlways() const = 0;
  virtual bool IgnoresMarked() const = 0;  // passes through geoms of category bit 0x1000
  virtual float HitDamage() const = 0;
  virtual int32_t BlastKey() const = 0;
  virtual qzMesh* Model() const = 0;
  virtual int32_t FaderId() const = 0;  // of "AlphaFader" on the model
  void Launch(qzPhysicsGeom* owner, const qzVector3& origin, const qzVector3& aim, const qzVector3& start,
              const qzVector3& heading, float startSpeed, int32_t targetId);
  void Explode(const qzVector3& at, const qzVector3& normal, int32_t attached);
  static bool ValidLaunch(const qzVector3& a, const qzVector3& b, const qzVector3& c, const qzVector3& d,
                          float startSpeed);
};

class qzMissile : public qzHomingProjectile {
  QZ_DECLARE_TYPE(qzMissile)
  QZ_DECLARE_DISPATCH(qzMissile, qzHomingProjectile)

 public:
  qzMissile();
  ~qzMissile() override;
  // Once per program: "Models\HMissile.QZM".
  static void LoadResources();
  static void ReleaseResources();
  static const std::vector<qzMissile*>& PoolList();
  // The shared model and its "AlphaFader" ID, for the launcher that shows the
  // missile on its mount; null before the first load.
  static qzMesh* SharedModel();
  static int32_t SharedFaderId();
  // Null when a vector or the speed is not a finite number.
  static qzMissile* Create(qzPhysicsGeom* ownerGeom, const qzVector3& aimOrigin, const qzVector3& aimDirection,
                           const qzVector3& start, const qzVector3& direction, float speed);
  static qzMissile* CreateTargeted(qzPhysicsGeom* ownerGeom, const qzVector3& start, const qzVector3& direction,
                                   float speed, int32_t target);

 protected:
  void Pool() override;
  bool TurnsAlways() const override { return true; }
  bool IgnoresMarked() const override { return true; }
  float HitDamage() const override { return 10500.0f; }
  int32_t BlastKey() const override { return 3; }
  qzMesh* Model() const override;
  int32_t FaderId() const override;
};

class qzRocket : public qzHomingProjectile {
  QZ_DECLARE_TYPE(qzRocket)
  QZ_DECLARE_DISPATCH(qzRocket, qzHomingProjectile)

 public:
  qzRocket();
  ~qzRocket() override;
  // Once per program: "Models\Rocket.QZM".
  static void LoadResources();
  static void ReleaseResources();
  static const std::vector<qzRocket*>& PoolList();
  // As the missile's, for the loaded rockets in their tubes.
  static qzMesh* SharedModel();
  static int32_t SharedFaderId();
  static qzRocket* Create(qzPhysicsGeom* ownerGeom, const qzVector3& aimOrigin, const qzVector3& aimDirection,
                          const qzVector3& start, const qzVector3& direction, float speed);
  static qzRocket* CreateTargeted(qzPhysicsGeom* ownerGeom, const qzVector3& start, const qzVector3& direction,
                                  float speed, int32_t target);

 protected:
  void Pool() override;
  bool TurnsAlways() const override { return false; }
  bool IgnoresMarked() const override { return false; }
  float HitDamage() const override { return 50.0f; }
  int32_t BlastKey() const override { return 1; }
  qzMesh* Model() const override;
  int32_t FaderId() const override;
};

// A candidate of the target seeker, best first.
struct qzSeekerCandidate {
  int32_t entity = 0;
  float horizontalAlignment = 0.0f;
  float alignment = 0.0f;
  float distanceSq = 0.0f;
  float targetWeight = 0.0f;
};

class qzTargetSeeker : public qzEntity, public qzPhysicsSphere {
  QZ_DECLARE_TYPE(qzTargetSeeker)
  QZ_DECLARE_DISPATCH(qzTargetSeeker, qzEntity)

 public:
  // Disabled, in the game's collision space.
  qzTargetSeeker();
  ~qzTargetSeeker() override;
  virtual int32_t OnContact(void* data);

  qzVector3 eye;
  qzVector3 forward;
  std::vector<qzSeekerCandidate> candidates;
};
