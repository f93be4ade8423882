// The visibility set at run time: which entities the camera's cell, the
// self-testing entities and the world objects say are visible, the render
// pass over them and the cells' debug view.
#include <algorithm>

#include "engine/log/log_hub.h"
#include "engine/maths/geometry.h"
#include "framework/core/engine.h"
#include "render/models/camera.h"
#include "render/video/video.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"

namespace {

// Asks the entity; false when it did not take part.
bool Ask(qzEntity* entity, qzCamera* camera, int32_t valueA, int32_t valueB, bool& visible) {
  qzVisTest test;
  test.camera = camera;
  test.valueA = valueA;
  test.valueB = valueB;
  entity->HandleMessage(qzVisTestMessage.id, &test, static_cast<int32_t>(sizeof test), 0);
  visible = test.visible != 0;
  return test.answered != 0;
}

}  // namespace

int32_t qzVisibility::CellAt(const qzVector3& p) const {
  if (cellsX <= 0 || cellsZ <= 0) return -1;
  const float hx = worldBox.halfExtents.x;
  const float hz = worldBox.halfExtents.z;
  const float fx = (p.x - (worldBox.centre.x - hx)) / (2.0f * hx / static_cast<float>(cellsX));
  const float fz = (p.z - (worldBox.centre.z - hz)) / (2.0f * hz / static_cast<float>(cellsZ));
  // Compared as floats first: a position far outside would overflow the cast.
  if (!(fx >= 0.0f && fx < static_cast<float>(cellsX) && fz >= 0.0f && fz < static_cast<float>(cellsZ))) return -1;
  const int32_t i = static_cast<int32_t>(fx);
  const int32_t j = static_cast<int32_t>(fz);
  if (i >= cellsX || j >= cellsZ) return -1;
  const int64_t index = static_cast<int64_t>(i) * cellsZ + j;
  return index < static_cast<int64_t>(cells.size()) ? static_cast<int32_t>(index) : -1;
}

void qzVisibility::CollectVisible(qzCamera* camera, int32_t valueA, int32_t valueB, qzVisibleLists* lists) {
  qzVisibleLists& out = lists ? *lists : own;
  out.hidden.clear();
  out.visible.clear();
  bool visible = false;
  const int32_t cell = camera ? CellAt(camera->Position()) : -1;
  if (cell >= 0) {
    for (qzEntity* entity : cells[static_cast<size_t>(cell)].entities) {
      if (!entity || !Ask(entity, camera, valueA, valueB, visible)) continue;
      (visible ? out.visible : out.hidden).push_back(entity);
    }
  }
  for (qzEntity* entity : tested_)
    if (Ask(entity, camera, valueA, valueB, visible) && visible) out.visible.push_back(entity);
  for (qzEntity* entity : worldObjects_) {
    if (!Ask(entity, camera, valueA, valueB, visible)) continue;
    (visible ? out.visible : out.hidden).push_back(entity);
  }
}

void qzVisibility::RenderVisible(qzRender& payload, qzVisibleLists* lists) {
  const qzVisibleLists& in = lists ? *lists : own;
  for (qzEntity* entity : in.visible) {
    if (!entity) {
      ConsolePrintf(g_logHub, "Invalid entity in scene");
      continue;
    }
    entity->HandleMessage(qzRenderMessage.id, &payload, static_cast<int32_t>(sizeof payload), 0);
  }
  // A receiver may leave the scene while it draws: walk a copy, skipping
  // those that left meanwhile.
  const std::vector<qzEntity*> always = alwaysRendered_;
  for (qzEntity* entity : always) {
    if (std::find(alwaysRendered_.begin(), alwaysRendered_.end(), entity) == alwaysRendered_.end()) continue;
    entity->HandleMessage(qzRenderMessage.id, &payload, static_cast<int32_t>(sizeof payload), 0);
  }
}

void qzVisibility::DrawCells(qzCamera* camera) {
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  if (!video || !camera) return;
  for (const qzVisibilityCell& cell : cells) {
    if (!camera->Frustum().IsBoxVisible(cell.box)) continue;
    qzVector3 corners[8];
    int indexes[24];
    qzBoxCorners(cell.box, corners, indexes);
    const qzColour colour = cell.entities.empty() ? qzColour{1.0f, 0.0f, 0.0f, 1.0f} : qzColour{1.0f, 1.0f, 1.0f, 1.0f};
    for (int e = 0; e < 24; e += 2) video->DrawDebugLine(corners[indexes[e]], corners[indexes[e + 1]], colour);
  }
}
