// The editor nodes of control item, give item, the entity-killed event, the
// compare trigger and the character creator.
#pragma once

#include <vector>

#include "editor/edit_dialog.h"
#include "editor/edit_node_class.h"
#include "script/character_actions.h"
#include "script/entity_actions.h"
#include "script/entity_events.h"
#include "script/logic_triggers.h"

class qzEditControlItem : public qzEditNodeOf<qzEditControlItem, qzControlItem> {
  QZ_DECLARE_EDITOR_TYPE(qzEditControlItem, qzControlItem)

 public:
  qzEditControlItem();
  void UpdateLabel();
  // The target kind while its reference names no node; no alternate.
  bool AcceptsLink(int32_t kind) override;
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditGiveItem : public qzEditNodeOf<qzEditGiveItem, qzGiveItem> {
  QZ_DECLARE_EDITOR_TYPE(qzEditGiveItem, qzGiveItem)

 public:
  qzEditGiveItem();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditEntityKilledEvent : public qzEditNodeOf<qzEditEntityKilledEvent, qzEntityKilledEvent> {
  QZ_DECLARE_EDITOR_TYPE(qzEditEntityKilledEvent, qzEntityKilledEvent)

 public:
  qzEditEntityKilledEvent();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditCompareTrigger : public qzEditNodeOf<qzEditCompareTrigger, qzCompareTrigger> {
  QZ_DECLARE_EDITOR_TYPE(qzEditCompareTrigger, qzCompareTrigger)

 public:
  qzEditCompareTrigger();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditCreateCharacter : public qzEditNodeOf<qzEditCreateCharacter, qzCreateCharacter> {
  QZ_DECLARE_EDITOR_TYPE(qzEditCreateCharacter, qzCreateCharacter)

 public:
  static constexpr bool kPlaceable = true;

  qzEditCreateCharacter();
  void UpdateLabel();
  void SetOrientation(qzTriggerSendOrientation* payload);
  bool EditSettings(qzEditUi& ui) override;
};

// The value lists of these dialogs, filled by the first node that shows them.
extern std::vector<qzWideString> g_editorControls;
extern std::vector<qzWideString> g_editorControlActions;
extern std::vector<qzWideString> g_editorItems;
extern std::vector<qzWideString> g_editorWeapons;
