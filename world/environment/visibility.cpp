#include "world/environment/visibility.h"

#include <algorithm>

#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

void Erase(std::vector<qzEntity*>& list, qzEntity* entity) {
  auto it = std::find(list.begin(), list.end(), entity);
  if (it != list.end()) list.erase(it);
}

}  // namespace

qzVisibility::qzVisibility() = default;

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
  baseEntityId_ = 10000000;
}

void qzVisibility::AddTested(qzEntity* entity) { tested_.push_back(entity); }

void qzVisibility::RemoveTested(qzEntity* entity) { Erase(tested_, entity); }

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

void qzVisibility::EntityUnlinked(qzEntity* entity) {
  Erase(tested_, entity);
  Erase(alwaysRendered_, entity);
}
