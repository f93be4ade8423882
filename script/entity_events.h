// Nodes that wait for something to happen to entities: the killed event,
// which watches entities until they die, and two nodes the mission editor
// keeps in its files that the game cannot load (the near event and the
// player-car trigger, which passes volume reports on to three lists).
#pragma once

#include <cstdint>
#include <vector>

#include "effects/messages/entity_messages.h"
#include "script/messages/volume_messages.h"
#include "script/trigger.h"

class qzEntityKilledEvent : public qzTrigger {
  QZ_DECLARE_TYPE(qzEntityKilledEvent)
  QZ_DECLARE_DISPATCH(qzEntityKilledEvent, qzTrigger)

 public:
  qzEntityKilledEvent();
  // Starts watching, enabled or not; fires nothing.
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  virtual void OnEntityKilled(qzEntityKilled* kill);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  int32_t referToKiller = 0;  // 0: stand for the killed entity; 1: for its killer
  int32_t checkForAll = 0;    // 0: fire on every kill; 1: once none is left
  std::vector<int32_t> watched;
  int32_t referred = 0;
};

class qzNearEvent : public qzTrigger {
  QZ_DECLARE_TYPE(qzNearEvent)
  QZ_DECLARE_DISPATCH(qzNearEvent, qzTrigger)

 public:
  qzNearEvent();
  virtual void OnVolumeNear(qzVolumeNear* report);
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  int32_t referToTarget = 0;  // 0: stand for the report's second entity; 1: its first
  int32_t referred = 0;
};

// Mirrors a node's layout without being one: no targets it fires, no enable
// or disable, and nothing but its own table answers.
class qzPlayerCarTrigger : public qzEntity {
  QZ_DECLARE_TYPE(qzPlayerCarTrigger)
  QZ_DECLARE_DISPATCH(qzPlayerCarTrigger, qzEntity)

 public:
  qzPlayerCarTrigger();
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnVolumeEnter(qzVolumeEnter* report);
  virtual void OnVolumeNear(qzVolumeNear* report);
  virtual void OnVolumeLeave(qzVolumeLeave* report);
  virtual void Save(qzSerializeSave* writer);
  virtual void Load(qzSerializeLoad* reader);

  int32_t rect[4] = {0, 0, 0, 0};
  uint8_t enabled = 1;  // kept for the editor; the forwarding ignores it
  std::vector<int32_t> enterList;
  std::vector<int32_t> leaveList;
  std::vector<int32_t> nearList;
  std::vector<int32_t> targets;  // the editor's; the game never reads it
};
