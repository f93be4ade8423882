// Speed trails: one pooled object per trail emitter of a car, a tube of
// 15-vertex rings whose tail shrinks away as the rings expire. The vertex
// shader places and fades the rings from their centre, direction, axis,
// birth time and the two values the caller gives.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/vector3.h"
#include "render/shaders/shader_instance.h"
#include "render/shaders/shader_params.h"

class qzIndexBuffer;
class qzTexture;
class qzVertexBuffer;
class qzVertexFormat;
class qzVideo;

struct qzTrailSegment {
  float timer = 0.0f;
  std::vector<float> expiry;  // one per ring after the first
  int32_t vertexStart = 0;
  int32_t vertexCount = 0;
  int32_t indexStart = 0;
  int32_t indexCount = 0;
};

struct qzTrailVertex {
  float position[3];
  float direction[3];  // from the ring's centre
  float axis[3];
  float birth;
  float value1;
  float value2;
};
static_assert(sizeof(qzTrailVertex) == 48, "trail vertices are 48 bytes");

class qzSpeedTrail : public qzEntity, public qzShaderParams {
  QZ_DECLARE_TYPE(qzSpeedTrail)
  QZ_DECLARE_DISPATCH(qzSpeedTrail, qzEntity)

 public:
  static constexpr int32_t kRingVertices = 15;
  static constexpr int32_t kRingIndices = 90;
  static constexpr int32_t kVertices = 2415;
  static constexpr int32_t kIndices = 7200;

  qzSpeedTrail();
  ~qzSpeedTrail() override;

  static qzSpeedTrail* Acquire();
  static void ReleasePool();
  static const std::vector<qzSpeedTrail*>& FreeQueue();
  // Back to the queue; the trail is ended, so the next ring starts a new segment.
  void Recycle();

  void AddRing(const qzVector3& centre, const qzVector3& axis, float value1, float value2);

  virtual int32_t Update(void* data);
  virtual int32_t Render(void* data);
  // On qzGameReset: out of the queue, and gone.
  virtual int32_t Reset(void* data);

  const std::vector<qzTrailSegment>& Segments() const { return segments_; }
  int32_t VertexCursor() const { return vertexCursor_; }
  int32_t IndexCursor() const { return indexCursor_; }
  bool Active() const { return active_; }

 private:
  bool Place(const qzVector3& centre, const qzVector3& axis, float value1, float value2);
  void Wrap();

  qzVideo* video_ = nullptr;
  qzVertexBuffer* vertices_ = nullptr;
  qzIndexBuffer* indices_ = nullptr;
  qzVertexFormat* format_ = nullptr;
  std::unique_ptr<qzTexture> texture_;
  qzShaderInstanceHold shader_;
  int32_t timerId_ = -1;

  int32_t vertexCursor_ = 0;
  int32_t indexCursor_ = 0;
  bool active_ = false;
  std::vector<qzTrailSegment> segments_;
};
