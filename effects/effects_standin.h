// Temporary stand-in for the effects the game session creates and drives:
// the effect makers, particle groups and renderers as plain entities, the
// decal renderer with the decal ring's counter, the effect countdown, the
// explosion types and the view ray. They draw nothing. The effects
// subsystem replaces this file.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene.h"
#include "engine/physics/physics_geom.h"
#include "render/shaders/shader_params.h"

class qzTexture;

class qzDecalRenderer : public qzEntity, public qzShaderParams {
  QZ_DECLARE_TYPE(qzDecalRenderer)

 public:
  // Empties this frame's decal lists.
  void ClearFrame() { ++frameClears; }

  int32_t frameClears = 0;
};

// The decal ring: decals issued so far and the ring's size; a decal's slot is
// its number modulo the capacity.
extern int32_t qzDecalCount;
extern int32_t qzDecalCapacity;

// Seconds; the session runs it down, the mine explosion winds it up.
extern float qzEffectCountdown;

class FireMaker : public qzEntity {
  QZ_DECLARE_TYPE(FireMaker)
};

class SmokeMaker : public qzEntity {
  QZ_DECLARE_TYPE(SmokeMaker)

 public:
  explicit SmokeMaker(const qzWideString& textureName) : texture(textureName) {}
  qzWideString texture;
};

class SparkMaker : public qzEntity {
  QZ_DECLARE_TYPE(SparkMaker)

 public:
  explicit SparkMaker(const qzWideString& textureName) : texture(textureName) {}
  qzWideString texture;
};

class BloodMaker : public qzEntity {
  QZ_DECLARE_TYPE(BloodMaker)
};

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

// A group of particles sharing one texture (owned) and blend mode.
class qzParticleGroupImpl : public qzEntity {
  QZ_DECLARE_TYPE(qzParticleGroupImpl)

 public:
  qzParticleGroupImpl(qzTexture* texture, int32_t blendMode);
  ~qzParticleGroupImpl() override;

  qzTexture* texture = nullptr;
  int32_t blendMode = 0;
};

class qzParticleRenderer {
 public:
  virtual ~qzParticleRenderer() = default;
};

class qzLensFlare : public qzEntity {
  QZ_DECLARE_TYPE(qzLensFlare)
};

class qzCarShadow : public qzEntity {
  QZ_DECLARE_TYPE(qzCarShadow)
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
