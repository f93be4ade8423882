// The models world objects instance: a box, parts drawn from the world's
// buffer sets or from the streaming pools, and for falling-leaf parts the
// unindexed copy their shader scatters.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/maths/small_types.h"
#include "render/video/buffers.h"

class qzShaderInstance;

struct qzWorldModelPart {
  qzWorldModelPart();
  ~qzWorldModelPart();
  qzWorldModelPart(qzWorldModelPart&&) noexcept;
  qzWorldModelPart& operator=(qzWorldModelPart&&) noexcept;

  int32_t bufferSet = -1;              // -1: the streaming pools
  int32_t material = -1;               // its render-list entry; -1: none
  qzShaderInstance* shader = nullptr;  // the material's
  qzRange vertices;                    // first vertex, vertex count
  qzRange indices;                     // first index, index count
  std::unique_ptr<qzVertexFormat> leafFormat;
  std::unique_ptr<qzVertexBuffer> leafBuffer;  // index-count vertices of 40 bytes
};

struct qzWorldModel {
  qzBox box;              // in the model's own space
  int32_t spaceFlag = 0;  // 1: its streaming vertices are already in world space
  std::vector<qzWorldModelPart> parts;
  float radiusSq = 0.0f;
  // 0 far, 1 to 3 the camera's level-of-detail distances, from the largest half extent.
  int32_t sizeClass = 3;
  bool noLeafGeometry = false;  // a leaf part in the streaming pools
};

// The size class of a box: largest half extent over 300 gives 0, over 200 1,
// over 100 2, else 3.
int32_t ModelSizeClass(const qzVector3& halfExtents);
