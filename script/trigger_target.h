// Two nodes other nodes use as references: qzTriggerTarget, a named place in
// the world (position and rotation, optionally carried by a parent node or
// entity) that answers the entity queries so it can stand wherever an entity
// is expected; qzEntityCache, which collects the entities of whatever fires
// it and then stands for all of them.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/messages/entity_messages.h"
#include "script/trigger.h"

class qzTriggerTarget : public qzTrigger {
  QZ_DECLARE_TYPE(qzTriggerTarget)
  QZ_DECLARE_DISPATCH(qzTriggerTarget, qzTrigger)

 public:
  qzTriggerTarget();
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  virtual void OnTriggerOrientation(qzOrientation* out);
  virtual void OnTriggerRender(qzTriggerRender* render);
  virtual void OnOrientation(qzOrientation* out);
  virtual void OnTargetMessage(qzTargetMessage* out);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  qzVector3 position;  // in the parent's frame when there is a parent
  qzQuaternion rotation;
  int32_t parent = 0;
};

class qzEntityCache : public qzTrigger {
  QZ_DECLARE_TYPE(qzEntityCache)
  QZ_DECLARE_DISPATCH(qzEntityCache, qzTrigger)

 public:
  qzEntityCache();
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  virtual void OnTriggerReset(uint8_t* unused);
  virtual void OnTriggerMessage(int32_t* activator);

  // At most this many IDs are kept until the next reset.
  static constexpr size_t kMaxCachedEntities = 4096;

  // In the order collected; an entity that has gone stays until a reset.
  std::vector<int32_t> cache;

 private:
  bool full_ = false;
};
