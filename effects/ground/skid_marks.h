// Skid marks: one pooled object per tyre track, a strip of quads along the
// track that stays for 20 s and fades out over the next 20 s. Cars take one
// from the free queue while skidding and give it back when they stop; given
// back, its marks go on fading.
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

struct qzSkidStrip {
  int32_t vertexStart = 0;
  int32_t vertexCount = 0;
  int32_t indexStart = 0;
  int32_t indexCount = 0;
  float life = 0.0f;  // seconds
};

// The two operations that empty an object's strips.
class qzSkidStripClearing {
 public:
  virtual ~qzSkidStripClearing() = default;
  virtual void ClearStrips() = 0;
  virtual void DropStrips() = 0;
};

class qzSkidMarks : public qzEntity, public qzShaderParams, public qzSkidStripClearing {
  QZ_DECLARE_TYPE(qzSkidMarks)
  QZ_DECLARE_DISPATCH(qzSkidMarks, qzEntity)

 public:
  static constexpr int32_t kVertices = 1024;
  static constexpr int32_t kIndices = 1536;

  qzSkidMarks();
  ~qzSkidMarks() override;

  // The oldest object given back, else a new one in the game's scene.
  static qzSkidMarks* Acquire();
  // Objects waiting in the queue outside any scene are deleted.
  static void ReleasePool();
  static const std::vector<qzSkidMarks*>& FreeQueue();

  void Recycle();
  // A point of the track: the ground point, its normal, the car's forward
  // direction and the height of the mark above the ground.
  void AddMark(const qzVector3& position, const qzVector3& normal, const qzVector3& forward, float lift);
  void EndStrip();

  virtual int32_t Update(void* data);
  virtual int32_t Render(void* data);
  // On qzGameReset: out of the scene with no strips.
  virtual int32_t Reset(void* data);
  void ClearStrips() override;
  void DropStrips() override;

  const std::vector<qzSkidStrip>& Strips() const { return strips_; }
  int32_t NextVertex() const { return nextVertex_; }
  int32_t IndexCursor() const { return indexCursor_; }
  float Distance() const { return distance_; }
  bool Active() const { return active_; }
  qzVertexBuffer* Vertices() const { return vertices_; }

 private:
  // False when the mark needs the buffers to start over first.
  bool Place(const qzVector3& position, const qzVector3& normal, const qzVector3& forward, float lift);
  void Wrap();
  void Empty();

  qzVideo* video_ = nullptr;
  qzVertexBuffer* vertices_ = nullptr;
  qzIndexBuffer* indices_ = nullptr;
  qzVertexFormat* format_ = nullptr;
  std::unique_ptr<qzTexture> texture_;
  qzShaderInstanceHold shader_;
  int32_t alphaId_ = -1;
  int32_t worldId_ = -1;

  int32_t nextVertex_ = 0;
  int32_t indexCursor_ = 0;
  bool active_ = false;
  qzVector3 lastPoint_;
  float distance_ = 0.0f;
  std::vector<qzSkidStrip> strips_;
};
