// qzDetector: a collision sphere with an optional life time that other
// objects meet in the collision world. The on-foot character carries one as
// its gunfire alert sphere; pedestrians leave timed ones behind (Create).
#pragma once

#include <cstdint>

#include "engine/core/scene.h"
#include "engine/maths/vector3.h"
#include "engine/physics/physics_geom.h"

class qzDetector : public qzEntity {
  QZ_DECLARE_TYPE(qzDetector)
  QZ_DECLARE_DISPATCH(qzDetector, qzEntity)

 public:
  // The life time of a detector that only goes with its owner or its scene.
  static constexpr float kPermanent = -1.0f;

  // A permanent sphere of radius 1, its owner asked also against static
  // geometry, in the game session's collision world; in no scene yet.
  qzDetector();
  ~qzDetector() override;

  // A detector the game scene owns: life time, then the sphere's position,
  // radius, category bits and collide bits, in that order.
  static qzDetector* Create(const qzVector3& position, float radius, uint32_t category, uint32_t collide,
                            float lifeTime);

  // A timed detector goes; a permanent one stays.
  virtual int32_t OnGameReset(void* data);
  // Counts the life time down; below 0 the detector goes (0 itself stays).
  virtual int32_t OnUpdate(void* data);

  // Exactly -1.0, compared by bit pattern: no time limit.
  bool IsPermanent() const;

  qzPhysicsSphere sphere;
  float lifeTime = kPermanent;
};
