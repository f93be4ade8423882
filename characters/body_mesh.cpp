/*
 * Chooses how a figure's body is skinned and supplies the path and size helpers its loading needs.
 */
#include "characters/body_mesh.h"

#include <cmath>

#include "engine/core/format.h"
#include "render/models/skinned_mesh.h"
#include "render/video/video.h"
#include "world/session/game_session.h"

std::unique_ptr<qzSkinnableMesh> LoadBodyMesh(const qzWideString& path) {
  qzVideo* video = qzModelVideo();
  std::unique_ptr<qzSkinnableMesh> mesh;
  // Without a video the capability can't be read, so the processor-skinned mesh is used.
  if (video && (video->BehaviourFlags() & qzVideoHardwareVertexProcessing)) mesh = std::make_unique<qzMesh>(path, u"");
  else mesh = std::make_unique<qzSkinnedMesh>(path);
  if (g_gameSession) mesh->SetParent(&g_gameSession->ObjectParams());
  return mesh;
}

// Zero passes; infinities and NaN fail.
bool qzUsableSize(float size) { return std::isfinite(size) && size >= 0.0f; }

bool qzUsableSize(const qzVector3& size) {
  return qzUsableSize(size.x) && qzUsableSize(size.y) && qzUsableSize(size.z);
}

qzWideString InFolder(const qzWideString& folder, const char* file) {
  qzWideString path;
  qzFormat(path, "%s\\%hs", folder, file);
  return path;
}
