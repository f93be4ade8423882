// What the car shadow and the skid marks share: their 20-byte vertex
// (position, texture coordinate) and the render environment they attach to.
#pragma once

#include <vector>

#include "engine/maths/vector3.h"

struct qzVertexElement;
class qzShaderParams;

struct qzGroundVertex {
  float x, y, z;
  float u, v;
};
static_assert(sizeof(qzGroundVertex) == 20, "ground vertices are 20 bytes");

std::vector<qzVertexElement> GroundVertexElements();
qzGroundVertex GroundVertex(const qzVector3& p, float u, float v);
// The game session's world scene as the parent block, when there is one.
void AttachToRenderEnvironment(qzShaderParams* params);
