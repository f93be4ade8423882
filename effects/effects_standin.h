// Temporary stand-in for the effects the game session creates and drives:
// the effect makers, particle groups handing out flare and halo particles and
// renderers as plain entities, the decal renderer with its materials, queued
// decals and the decal ring's counter, the effect countdown, the explosion
// types, the fire effect and the view ray, each recording what it is given
// and drawing nothing. The effects subsystem replaces this file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/type_record.h"
#include "engine/maths/small_types.h"
#include "engine/physics/physics_geom.h"
#include "render/shaders/shader_params.h"

class qzShaderInstance;
class qzTexture;

// A ground decal's material: texture, shader and this frame's decals.
struct qzDecalMaterial {
  qzTexture* texture = nullptr;
  qzShaderInstance* shader = nullptr;
  std::vector<int32_t> indices;
};

struct qzDecal {
  // Queues the decal with the session's decal renderer for this frame.
  void Queue();

  qzDecalMaterial* material = nullptr;
  qzVector3 corners[4];
  float uv[4][2] = {};
  qzColour colour{1.0f, 1.0f, 1.0f, 1.0f};
};

class qzDecalRenderer : public qzEntity, public qzShaderParams {
  QZ_DECLARE_TYPE(qzDecalRenderer)

 public:
  qzDecalRenderer();
  ~qzDecalRenderer() override;
  // Loads a shader file on the model video; the renderer keeps it.
  qzShaderInstance* LoadShader(const qzWideString& fileName);
  void AddMaterial(qzDecalMaterial* material);
  // Empties this frame's decal lists.
  void ClearFrame();

  std::vector<qzDecalMaterial*> materials;
  std::vector<qzDecal> frameDecals;
  int32_t frameClears = 0;

 private:
  std::vector<std::unique_ptr<qzShaderInstance>> shaders_;
};

// A screen quad of a particle: texture rectangle, then screen rectangle.
struct qzSubQuad {
  float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

constexpr uint8_t qzParticleDrawn = 0x02;  // set in every frame it is to be drawn
constexpr uint8_t qzParticleKept = 0x10;   // its creator keeps it

struct qzParticle {
  // The largest extent of the sub-quads.
  void UpdateRadius();

  qzVector3 position;
  qzColour colour{1.0f, 1.0f, 1.0f, 1.0f};
  uint8_t flags = 0;
  std::vector<qzSubQuad> quads;
  float radius = 0.0f;
  qzTexture* texture = nullptr;
  int32_t blend = 0;
};

// A group of particles sharing one texture (owned) and blend mode.
class qzParticleGroupImpl : public qzEntity {
  QZ_DECLARE_TYPE(qzParticleGroupImpl)

 public:
  qzParticleGroupImpl(qzTexture* texture, int32_t blendMode);
  ~qzParticleGroupImpl() override;
  qzParticle* Allocate(int32_t kind);

  qzTexture* texture = nullptr;
  int32_t blendMode = 0;
  std::vector<std::unique_ptr<qzParticle>> particles;
};

struct qzFireRecord {
  int32_t attacker;
  int32_t burning;
  qzVector3 position;
  float lifetime;
  float damageRate;
};

class qzFire {
 public:
  static void Create(int32_t attacker, int32_t burning, const qzVector3& position, float lifetime, float damageRate);
  static std::vector<qzFireRecord> created;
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
