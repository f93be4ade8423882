// Temporary stand-in for the effects not built yet: the explosion maker and
// types, the effect countdown and the view ray, each recording what it is
// given and drawing nothing. It also brings in the real particles, makers,
// decals, car shadow, fire and lens flare for the callers that include it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/debris/rock_debris.h"
#include "effects/decals/decal_renderer.h"
#include "effects/fire/fire.h"
#include "effects/flare/lens_flare.h"
#include "effects/ground/car_shadow.h"
#include "effects/particles/particle.h"
#include "effects/particles/particle_makers.h"
#include "effects/particles/particle_renderer.h"
#include "effects/shells/shell.h"
#include "engine/core/scene.h"
#include "engine/core/type_record.h"
#include "engine/maths/small_types.h"
#include "engine/physics/physics_geom.h"

// Seconds; the session runs it down, the mine explosion winds it up.
extern float qzEffectCountdown;

class qzExplosionMaker : public qzEntity {
  QZ_DECLARE_TYPE(qzExplosionMaker)
};

class qzExplosion {
 public:
  // Builds the table of explosion types once.
  static void LoadTypes() { typesLoaded = true; }
  static inline bool typesLoaded = false;
  // Notes the blast: type key, where, facing.
  struct Made {
    int32_t type;
    qzVector3 position;
    qzVector3 normal;
  };
  static void Create(int32_t type, const qzVector3& position, const qzVector3& normal) {
    made.push_back({type, position, normal});
  }
  static inline std::vector<Made> made;
};

// The line-of-sight ray, 50000 units long; it hits nothing yet.
class qzViewRay : public qzPhysicsRay {
 public:
  qzViewRay() : qzPhysicsRay(50000.0f) {}
  bool Test(qzPhysicsGeom*, float) { return false; }

  qzEntity* target = nullptr;
  qzVector3 hitPoint;
  qzVector3 hitNormal;
};
