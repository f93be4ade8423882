/*
 * Sets up the render lists that hold one entry per material, and handles the world render object's
 * messages. An entry's position in a list is its material's index, so InitRenderList has to run
 * after the materials exist and again when they change. Clearing goes through qzCurrentRenderList
 * and leaves the entries and their shaders in place. The update walks the list of moved objects,
 * which this object shares with the code that knocks them loose.
 */
#include "world/city/world_render.h"

#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_messages.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "render/video/video.h"
#include "world/city/world_object.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

qzRenderList qzDefaultRenderList;
qzRenderList* qzCurrentRenderList = &qzDefaultRenderList;

void qzRenderListEntry::AddPart(const qzPartRef& ref) {
  // The scan stops at the first reference of weight 1.0, so a duplicate behind it stays. After an
  // erase, i already points at the next reference.
  for (size_t i = 0; i < parts.size() && parts[i].weight != 1.0f;) {
    if (parts[i].object == ref.object && parts[i].part == ref.part)
      parts.erase(parts.begin() + static_cast<ptrdiff_t>(i));
    else ++i;
  }
  parts.push_back(ref);
}

void InitRenderList(qzWorldScene& scene, qzRenderList& list) {
  const std::vector<qzMeshMaterial>& materials = scene.contents.materials;
  list.assign(materials.size(), qzRenderListEntry());
  // The pointer is borrowed: the material keeps the shader and must outlive the entry's use of it.
  for (size_t i = 0; i < materials.size(); ++i) list[i].shader = materials[i].shader.get();
}

qzWorldRender::qzWorldRender() {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzWorldRender, &qzWorldRender::OnGameReset>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzWorldRender, &qzWorldRender::Update>));
  QZ_REGISTER_HANDLER(s_messages, qzCollisionCullMessage.id,
                      (qzForward<qzWorldRender, &qzWorldRender::OnCollisionCull>));
  if (qzVideo* video = qzModelVideo()) {
    streamingVertices.reset(video->CreateVertexBuffer(32, kStreamingVertices, true, true));
    streamingIndices.reset(video->CreateIndexBuffer(kStreamingIndices, kStreamingVertices, true, true));
  }
}

qzWorldRender::~qzWorldRender() = default;

void qzWorldRender::ClearRenderList() {
  if (!qzCurrentRenderList) return;
  for (qzRenderListEntry& entry : *qzCurrentRenderList) entry.parts.clear();
}

int32_t qzWorldRender::OnGameReset(void*) {
  qzMovedObjectList.clear();
  return 1;
}

int32_t qzWorldRender::Update(void* data) {
  const float dt = *static_cast<const float*>(data);
  timer += dt;
  for (size_t i = 0; i < qzMovedObjectList.size();) {
    // An object that went home is erased in place, which keeps the order of the others.
    if (qzMovedObjectList[i]->UpdateMoved(dt))
      qzMovedObjectList.erase(qzMovedObjectList.begin() + static_cast<ptrdiff_t>(i));
    else ++i;
  }
  return 1;
}

int32_t qzWorldRender::OnCollisionCull(void* data) {
  qzCollisionInfo& info = *static_cast<qzCollisionInfo*>(data);
  info.accept = 1;
  const qzCamera* camera = g_gameSession->World().camera;
  if (!info.otherGeom || (info.otherGeom->flags & qzGeomSpace) || !camera) return 1;
  const qzVector3 d = info.otherGeom->GetPosition() - camera->Position();
  // The limit is 2000 units, compared squared to save the root: an offset of (1500, 0, 1500) gives
  // 4500000 and is refused, while exactly 2000 still collides.
  if (d.x * d.x + d.y * d.y + d.z * d.z > 4000000.0f) info.accept = 0;
  return 1;
}
