// Skinning on the processor: the skinned vertex as kept in memory and the
// loop that poses vertices by one bone each into the 32-byte vertex that
// skinned meshes draw (position, normal, texture coordinates).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/maths/matrix.h"

struct qzMeshFileStream;

struct qzSkinnedVertex {
  qzVector3 position;
  qzVector3 normal;
  int32_t bone = 0;  // truncated from the file's float
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(qzSkinnedVertex) == 36, "skinned vertices are kept in 36 bytes");

struct qzPosedVertex {
  qzVector3 position;
  qzVector3 normal;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(qzPosedVertex) == 32, "posed vertices are 32 bytes");

// The stream's vertices in file order: position, bone index, normal, uv.
void SkinnedVerticesFromStream(const qzMeshFileStream& stream, int32_t vertexCount, std::vector<qzSkinnedVertex>& out);

// out[i] = in[i] posed by palette[in[i].bone]: the position with translation,
// the normal by the 3x3 part (not renormalised). Bones were checked at load.
void SkinVertices(const qzSkinnedVertex* in, int32_t count, const qzMatrix* palette, qzPosedVertex* out);
