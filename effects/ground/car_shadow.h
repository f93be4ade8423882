// The car shadow batch: one object per game session collecting the blob
// shadow quads every car adds in a frame and drawing them together.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/scene.h"
#include "engine/maths/vector3.h"
#include "render/shaders/shader_instance.h"
#include "render/shaders/shader_params.h"

class qzIndexBuffer;
class qzTexture;
class qzVertexFormat;
class qzVideo;
struct qzGroundVertex;
struct qzStreamingBuffer;

class qzCarShadow : public qzEntity, public qzShaderParams {
  QZ_DECLARE_TYPE(qzCarShadow)
  QZ_DECLARE_DISPATCH(qzCarShadow, qzEntity)

 public:
  static constexpr int32_t kMaxQuads = 64;

  qzCarShadow();
  ~qzCarShadow() override;

  // Corners 0..3 take texture coordinates (0, 0), (0, 1), (1, 0), (1, 1).
  // Past kMaxQuads quads in a frame the rest are not drawn.
  void AddQuad(const qzVector3 corners[4]);
  virtual int32_t BeginFrame(void* data);
  virtual int32_t Render(void* data);

  int32_t Quads() const { return quads_; }
  qzStreamingBuffer* Ring() const { return vertices_.get(); }

 private:
  bool LockLost() const;

  qzVideo* video_ = nullptr;
  std::unique_ptr<qzStreamingBuffer> vertices_;
  qzIndexBuffer* indices_ = nullptr;
  qzVertexFormat* format_ = nullptr;
  std::unique_ptr<qzTexture> texture_;
  qzShaderInstanceHold shader_;
  int32_t worldId_ = -1;
  qzGroundVertex* locked_ = nullptr;
  int32_t lockBase_ = 0;
  int32_t quads_ = 0;
};
