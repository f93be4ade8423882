/*
 * Describes and builds the vertex shared by the ground effects, and ties their shader parameters
 * to the session's world.
 */
#include "effects/ground/ground_vertex.h"

#include "render/video/buffers.h"
#include "sys/video/device_values.h"
#include "world/session/game_session.h"

// Offsets must follow qzGroundVertex: three floats fill bytes 0 to 11, so the texture coordinate
// starts at 12.
std::vector<qzVertexElement> GroundVertexElements() {
  return {
      {0, 0, sysDeclTypeFloat3, 0, sysDeclUsagePosition, 0},
      {0, 12, sysDeclTypeFloat2, 0, sysDeclUsageTexCoord, 0},
  };
}

qzGroundVertex GroundVertex(const qzVector3& p, float u, float v) { return {p.x, p.y, p.z, u, v}; }

// Without a session the block keeps the parent it has.
void AttachToRenderEnvironment(qzShaderParams* params) {
  if (g_gameSession) params->SetParent(&g_gameSession->World());
}
