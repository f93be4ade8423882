// The one particle renderer: turns each visible particle of a group into
// camera-facing quads in a ring vertex buffer and draws them in batches of
// equal texture and blend mode. The game session makes it; every group that
// draws fills and draws through it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/particles/particle.h"
#include "render/shaders/shader_instance.h"
#include "render/shaders/shader_params.h"

class qzCamera;
class qzVideo;
class qzIndexBuffer;
class qzVertexFormat;
struct qzStreamingBuffer;
struct qzRender;

struct qzParticleBatch {
  qzTexture* texture = nullptr;
  uint16_t blend = 0;
  int32_t quads = 0;
};

class qzParticleRenderer : public qzShaderParams {
 public:
  static constexpr int32_t kMaxQuads = 0x4000;

  // Without a video it marks particles but draws nothing.
  explicit qzParticleRenderer(qzVideo* video);
  ~qzParticleRenderer() override;

  // One lock for the list's visible particles; past kMaxQuads quads the rest
  // are left out of this frame.
  void Fill(const qzCamera& camera, const qzParticleList& particles);
  void Draw(const qzRender& render);

  const std::vector<qzParticleBatch>& Batches() const { return batches_; }
  bool FloatColours() const { return floatColour_; }
  qzStreamingBuffer* Ring() const { return vertices_.get(); }

 private:
  void CloseBatch(qzTexture* texture, uint16_t blend, int32_t quads);

  qzVideo* video_ = nullptr;
  bool floatColour_ = false;
  std::unique_ptr<qzStreamingBuffer> vertices_;
  qzIndexBuffer* indices_ = nullptr;
  qzVertexFormat* format_ = nullptr;
  qzShaderInstanceHold shaders_[2];
  int32_t textureId_ = -1;
  int32_t worldId_ = -1;
  std::vector<qzParticleBatch> batches_;
};
