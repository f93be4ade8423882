/*
 * Keeps the lists of entities to ask about visibility and lays a flat grid of cells over the
 * world's box. BuildGrid gets its size from qzVisibilityGridSize, using the settings below. As the
 * scene reports entities added or removed, ListFor picks the list by the messages they handle,
 * while world objects come in through AddWorldObject. ForgetWorld drops what belongs to a world
 * and leaves the two observed lists alone.
 */
#include "world/environment/visibility.h"

#include <algorithm>

#include "engine/core/command_line.h"
#include "engine/log/log_hub.h"
#include "engine/maths/scalar.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

int32_t qzVisSplitCount = 80;
float qzVisViewDistance = 10000.0f;
float qzVisFieldOfView = 100.0f;
float qzVisOffsetScale = 0.8f;

namespace {

void Erase(std::vector<qzEntity*>& list, qzEntity* entity) {
  auto it = std::find(list.begin(), list.end(), entity);
  if (it != list.end()) list.erase(it);
}

}  // namespace

bool qzVisibilityGridSize(int32_t splitCount, const qzBox& box, int32_t& cellsX, int32_t& cellsZ) {
  cellsX = 0;
  cellsZ = 0;
  const float hx = box.halfExtents.x;
  const float hz = box.halfExtents.z;
  // Written to fail for NaN too: no area, no grid, and nothing divides by 0.
  if (splitCount < 1 || !(hx > 0.0f && hz > 0.0f)) return false;
  const float m = std::min(hx, hz);
  // With a split count of 80 and half sizes of 300 x 100, m is 100 and the grid is 240 x 80, which
  // makes the cells square.
  const int32_t nx = TruncateToInt(static_cast<float>(splitCount) * hx / m);
  const int32_t nz = TruncateToInt(static_cast<float>(splitCount) * hz / m);
  // An unbounded side truncates to INT32_MIN; a very flat box overflows the
  // limit in the 64-bit product.
  if (nx < 1 || nz < 1 || static_cast<int64_t>(nx) * nz > kMaxVisibilityCells) return false;
  cellsX = nx;
  cellsZ = nz;
  return true;
}

qzVisibility::qzVisibility() : splitCount(qzVisSplitCount) {}

qzVisibility::~qzVisibility() {
  // A command still registered is taken off its owner before the unique_ptr frees it, or the owner
  // would keep a dangling pointer.
  for (const auto& command : commands_)
    if (MLP* owner = command->Owner()) owner->RemoveCommand(command.get());
}

void qzVisibility::BuildGrid(const qzBox& box) {
  splitCount = qzVisSplitCount;
  worldBox = box;
  cells.clear();
  if (!qzVisibilityGridSize(splitCount, box, cellsX, cellsZ)) {
    ConsolePrintf(g_logHub, "No visibility grid: split count %d over half sizes %f x %f", splitCount, box.halfExtents.x,
                  box.halfExtents.z);
  } else {
    // e and d are half a cell's width and depth: with the box centred on 0, a half size of 100 and
    // 4 cells, e is 25 and the centres are -75, -25, 25 and 75.
    const float e = box.halfExtents.x / static_cast<float>(cellsX);
    const float d = box.halfExtents.z / static_cast<float>(cellsZ);
    cells.resize(static_cast<size_t>(cellsX) * static_cast<size_t>(cellsZ));
    for (int32_t i = 0; i < cellsX; ++i) {
      for (int32_t j = 0; j < cellsZ; ++j) {
        qzBox& cell = cells[static_cast<size_t>(i) * static_cast<size_t>(cellsZ) + static_cast<size_t>(j)].box;
        cell.centre = qzVector3(box.centre.x - box.halfExtents.x + e + 2.0f * static_cast<float>(i) * e, 75.0f,
                                box.centre.z - box.halfExtents.z + d + 2.0f * static_cast<float>(j) * d);
        cell.halfExtents = qzVector3(e, 80.0f, d);
      }
    }
  }
  if (qzTestMode && commands_.empty()) AddCommands();
}

void qzVisibility::AddWorldObject(qzEntity* entity) {
  worldObjects_.push_back(entity);
  if (entity->GetId() < baseEntityId_) baseEntityId_ = entity->GetId();
}

void qzVisibility::ForgetWorld() {
  worldObjects_.clear();
  cells.clear();
  cellsX = 0;
  cellsZ = 0;
  own.hidden.clear();
  own.visible.clear();
  worldBox = qzBox();
  splitCount = qzVisSplitCount;
  baseEntityId_ = 10000000;
}

void qzVisibility::AddTested(qzEntity* entity) { tested_.push_back(entity); }

void qzVisibility::RemoveTested(qzEntity* entity) { Erase(tested_, entity); }

// The order of the checks matters: an entity that answers occlusion requests joins neither list
// even if it also draws.
std::vector<qzEntity*>* qzVisibility::ListFor(qzEntity* entity) {
  if (entity->CanHandle(qzOcclusionDataMessage.id)) return nullptr;
  if (entity->CanHandle(qzVisTestMessage.id)) return &tested_;
  if (entity->CanHandle(qzRenderMessage.id)) return &alwaysRendered_;
  return nullptr;
}

void qzVisibility::EntityAdded(qzEntity* entity) {
  if (std::vector<qzEntity*>* list = ListFor(entity)) list->push_back(entity);
}

void qzVisibility::EntityRemoved(qzEntity* entity) {
  if (std::vector<qzEntity*>* list = ListFor(entity)) Erase(*list, entity);
}

// Searches both lists without asking ListFor, so it does not depend on which messages the entity
// handles now.
void qzVisibility::EntityUnlinked(qzEntity* entity) {
  Erase(tested_, entity);
  Erase(alwaysRendered_, entity);
}
