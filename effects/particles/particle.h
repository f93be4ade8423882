// Particles and their groups: the pooled records every sprite-like effect is
// made of (fire, smoke, sparks, blood, halos), the scene entity that moves a
// pool of them each update, and the plain group with a fixed texture and
// blend mode that the light halos use.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/small_types.h"
#include "engine/maths/vector3.h"

class qzTexture;

// Flag bits of a particle.
enum : uint16_t {
  qzParticleMoving = 0x01,    // the group integrates it
  qzParticleVisible = 0x02,   // drawn by the next fill
  qzParticleFresh = 0x04,     // set by Reset
  qzParticleStop = 0x08,      // moves once more, then stops
  qzParticleOneFrame = 0x10,  // the fill that draws it clears its visible bit
  qzParticleDrawn = 0x20,     // drawn by this frame's fill
};

// Blend modes: 0 alpha blend ("qzParticle_Mod.QZS"), 1 additive ("qzParticle_Add.QZS").
enum : uint16_t {
  qzParticleBlendModulate = 0,
  qzParticleBlendAdd = 1,
};

// A texture rectangle (left, top, right, bottom) and a rectangle in the
// particle's plane in half units: the corners are drawn at twice x, y, x +
// width and y + height.
struct qzParticleSubQuad {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

class qzParticle {
 public:
  qzParticle() = default;
  virtual ~qzParticle() = default;
  // Back to the starting state; the texture stays.
  virtual void Reset();
  // The largest distance from the origin to a sub-quad's far corner.
  void UpdateRadius();
  // Every sub-quad a size x size square centred on the origin.
  void SetQuadSize(float size);

  qzVector3 position;
  float radius = 0.0f;
  qzVector3 velocity;
  float angle = 0.0f;
  qzColour colour{1.0f, 1.0f, 1.0f, 1.0f};
  qzTexture* texture = nullptr;
  uint16_t blend = qzParticleBlendModulate;
  uint16_t flags = 0;
  std::vector<qzParticleSubQuad> quads;
};

using qzParticleList = std::vector<std::unique_ptr<qzParticle>>;

// A pool of particles: the live ones in allocation order (oldest first) and
// the free ones, both owned.
class qzParticleGroup : public qzEntity {
  QZ_DECLARE_TYPE(qzParticleGroup)
  QZ_DECLARE_DISPATCH(qzParticleGroup, qzEntity)

 public:
  qzParticleGroup();
  ~qzParticleGroup() override;

  // Moves the moving particles; makers then age theirs.
  virtual void Update(float dt);
  // A new record of the group's kind, reset.
  virtual qzParticle* CreateParticle();
  virtual void FreeAll();

  // Mode 0 refuses when the live list is full, mode 1 then recycles the
  // oldest particle, mode 2 grows past the capacity. Null when refused.
  qzParticle* Allocate(int32_t mode);
  // Only a live particle moves to the free list.
  void Free(qzParticle* particle);
  void FreeAt(int32_t index);
  void SetGravity(const qzVector3& g) { gravity = g; }

  const qzParticleList& Live() const { return live_; }
  const qzParticleList& FreeList() const { return free_; }

  qzVector3 gravity;
  int32_t capacity = 1000;

 protected:
  int32_t OnUpdate(void* data);

  qzParticleList live_;
  qzParticleList free_;
};

// A group whose particles all take its texture (owned) and blend mode; it
// draws them in render pass 4.
class qzParticleGroupImpl : public qzParticleGroup {
  QZ_DECLARE_TYPE(qzParticleGroupImpl)
  QZ_DECLARE_DISPATCH(qzParticleGroupImpl, qzParticleGroup)

 public:
  qzParticleGroupImpl(qzTexture* texture, uint16_t blendMode);
  ~qzParticleGroupImpl() override;

  qzParticle* CreateParticle() override;
  qzParticle* Allocate(int32_t mode);
  virtual int32_t Render(void* data);

  qzTexture* texture = nullptr;
  uint16_t blendMode = 0;
};

// The render handler of every group that draws: the shared renderer fills
// with the pass's camera and the live list, then draws, in pass 4 only.
void RenderParticleList(void* renderPayload, const qzParticleList& live);
