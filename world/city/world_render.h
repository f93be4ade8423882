// The world render object: the render lists (one entry per material, filled
// with part references by the visible objects), the streaming pools and
// buffers their parts are drawn from, the moved-object update and the
// distance filter of the dynamic objects' collisions.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/entity.h"
#include "render/video/buffers.h"
#include "world/city/world_records.h"

class qzCamera;
class qzShaderInstance;
class qzWorldObject;
class qzWorldScene;
struct qzRender;

struct qzPartRef {
  qzWorldObject* object = nullptr;
  int32_t part = 0;  // into the object's model parts
  float weight = 1.0f;
};

struct qzRenderListEntry {
  // Drops earlier references to the same part while their weight is not
  // 1.0, then appends; with every caller passing 1.0 it simply appends.
  void AddPart(const qzPartRef& ref);

  qzShaderInstance* shader = nullptr;
  std::vector<qzPartRef> parts;
  qzRange indices;   // this entry's streaming parts in the streaming index buffer
  qzRange vertices;  // and in the streaming vertex buffer
};

using qzRenderList = std::vector<qzRenderListEntry>;

// The list the world draws by default, and the one visibility tests fill:
// the default list, except while another renderer swaps its own in.
extern qzRenderList qzDefaultRenderList;
extern qzRenderList* qzCurrentRenderList;

// One empty entry per material of the world, with that material's shader.
void InitRenderList(qzWorldScene& scene, qzRenderList& list);

class qzWorldRender : public qzEntity {
  QZ_DECLARE_TYPE(qzWorldRender)
  QZ_DECLARE_DISPATCH(qzWorldRender, qzEntity)

 public:
  static constexpr int32_t kStreamingVertices = 65536;
  static constexpr int32_t kStreamingIndices = 131072;

  // Makes the two streaming buffers on the model video.
  qzWorldRender();
  ~qzWorldRender() override;

  // Empties every entry of the current list.
  static void ClearRenderList();
  void BuildDynamicGeometry();
  void SetFrameConstants(qzCamera* camera);
  void Render(const qzRender& pass, qzRenderList* other);

  virtual int32_t OnGameReset(void* data);
  // Payload: float frame time.
  virtual int32_t Update(void* data);
  // As owner of the dynamic-object space: far from the camera nothing collides.
  virtual int32_t OnCollisionCull(void* data);

  std::unique_ptr<qzVertexBuffer> streamingVertices;
  std::unique_ptr<qzIndexBuffer> streamingIndices;
  std::unique_ptr<qzVertexFormat> streamingFormat;
  std::vector<qzWorldPoolVertex> pool;
  std::vector<int32_t> poolIndices;  // low 16 bits used
  float timer = 0.0f;
};
