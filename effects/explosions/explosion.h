// Explosions: the table of explosion types (sounds and fireball animations
// found in the data folders), and the pooled blast entity that shows a flash,
// smoke, debris and a growing shock wave, plays its sound, and for about a
// second owns a growing sensor sphere that wakes, pushes and damages what it
// touches. Rockets, missiles, grenades, mines, air strikes and wrecks make them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/explosions/animated_texture.h"
#include "engine/core/scene.h"
#include "engine/core/wide_string.h"
#include "engine/maths/vector3.h"
#include "engine/physics/physics_geom.h"

// Seconds; the session runs it down, a mine's blast winds it up.
extern float qzEffectCountdown;

struct qzExplosionType {
  int32_t key = 0;
  std::vector<std::unique_ptr<qzExplosionAnimation>> animations;
  std::vector<qzWideString> soundNames;
  float flashSize = 100.0f;
};

class qzExplosion : public qzEntity {
  QZ_DECLARE_TYPE(qzExplosion)
  QZ_DECLARE_DISPATCH(qzExplosion, qzEntity)

 public:
  static constexpr int32_t kMaxSensors = 20;

  qzExplosion();
  ~qzExplosion() override;

  // Builds the five types once; nothing when the table is filled.
  static void LoadTypes();
  // The first type with the key, else the first type; null without types.
  static qzExplosionType* FindType(int32_t key);
  static const std::vector<std::unique_ptr<qzExplosionType>>& Types();
  // A blast at the position, facing away from the hit surface along the
  // normal, owned by the attacker (none: no owner) and following the
  // attached entity (0: none). Null when the position or normal is not finite.
  static qzExplosion* Create(qzEntity* attacker, const qzVector3& position, const qzVector3& normal, int32_t key,
                             int32_t attached);
  static const std::vector<qzExplosion*>& Live();
  static const std::vector<qzExplosion*>& Pool();
  // The types, the pool and the shock-wave model, freed with the session.
  static void ReleaseShared();

  virtual int32_t Recycle(void* data);
  virtual int32_t OnSceneAdd(void* data);
  virtual int32_t OnSceneDel(void* data);
  virtual int32_t Update(void* data);
  virtual int32_t Render(void* data);
  virtual int32_t OnCollisionCull(void* data);
  virtual int32_t OnCollision(void* data);
  virtual int32_t OnContact(void* data);
  virtual int32_t OnPhysicsForce(void* data);

  qzPhysicsSphere sensor;
  int32_t attached = 0;
  float leash = 0.0f;
  qzVector3 position;
  qzVector3 drift;
  float maxRadius = 200.0f;
  float growthRate = 40000.0f;  // squared units per second
  float damageScale = 1.0f;
  int32_t owner = 0;
  bool hasSensor = false;

 private:
  // The attacker as the damage source, or none when it is gone.
  qzEntity* Attacker() const;
};
