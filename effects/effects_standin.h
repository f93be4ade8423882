// Temporary stand-in for the effects: the decal renderer with its materials
// and queued decals, particle groups handing out flare and halo particles,
// and the fire effect, each recording what it is given
// and drawing nothing. The real effects replace this file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/entity.h"
#include "engine/core/type_record.h"
#include "engine/maths/small_types.h"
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
  void ClearFrame();

  std::vector<qzDecalMaterial*> materials;
  std::vector<qzDecal> frameDecals;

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

class qzParticleGroupImpl {
 public:
  qzParticleGroupImpl(qzTexture* texture, int32_t blend) : texture_(texture), blend_(blend) {}
  qzParticle* Allocate(int32_t kind);

  std::vector<std::unique_ptr<qzParticle>> particles;

 private:
  qzTexture* texture_;
  int32_t blend_;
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
