// Temporary stand-in for visibility and sky (see environment_standin.h).
#include "world/environment/environment_standin.h"

#include <algorithm>

#include "world/session/frame_messages.h"

qzVisibility::qzVisibility() { AddMessageId(qzRenderMessage.id); }

void qzVisibility::EntityAdded(qzEntity* entity) {
  if (HandlesAny(entity)) drawn_.push_back(entity);
}

void qzVisibility::EntityRemoved(qzEntity* entity) { EntityUnlinked(entity); }

void qzVisibility::EntityUnlinked(qzEntity* entity) {
  drawn_.erase(std::remove(drawn_.begin(), drawn_.end(), entity), drawn_.end());
}

void qzVisibility::CollectVisible(qzCamera*, int32_t, int32_t) { ++collections; }

void qzVisibility::RenderVisible(qzRender& payload) {
  // A receiver may remove entities while it draws: walk a copy of the list,
  // skipping those that left meanwhile.
  const std::vector<qzEntity*> receivers = drawn_;
  for (qzEntity* entity : receivers) {
    if (std::find(drawn_.begin(), drawn_.end(), entity) == drawn_.end()) continue;
    entity->HandleMessage(qzRenderMessage.id, &payload, static_cast<int32_t>(sizeof payload), 0);
  }
}

void qzVisibility::DrawCells(qzCamera*) {}
