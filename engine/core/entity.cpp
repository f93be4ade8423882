/*
 * Supplies the defaults that handle no message, and takes a dying entity out of its scene.
 */
#include "engine/core/entity.h"

#include "engine/core/scene.h"

qzEntity::~qzEntity() {
  if (scene_) scene_->Remove(this);
}

bool qzEntity::CanHandle(int32_t) { return false; }

int32_t qzEntity::HandleMessage(int32_t, void*, int32_t, int32_t) { return 0; }

void qzEntity::Destroy() {
  if (scene_) scene_->DeleteEntity(this);
  else delete this;
}
