// The editor nodes of the enable, disable and delay triggers, the sound
// creator and the two volume events.
#pragma once

#include "editor/edit_dialog.h"
#include "editor/edit_node_class.h"
#include "script/logic_triggers.h"
#include "script/sound_nodes.h"
#include "script/volume_trigger.h"

class qzEditEnableTrigger : public qzEditNodeOf<qzEditEnableTrigger, qzEnableTrigger> {
  QZ_DECLARE_EDITOR_TYPE(qzEditEnableTrigger, qzEnableTrigger)

 public:
  qzEditEnableTrigger();
  void UpdateLabel();
};

class qzEditDisableTrigger : public qzEditNodeOf<qzEditDisableTrigger, qzDisableTrigger> {
  QZ_DECLARE_EDITOR_TYPE(qzEditDisableTrigger, qzDisableTrigger)

 public:
  qzEditDisableTrigger();
  void UpdateLabel();
};

class qzEditDelayTrigger : public qzEditNodeOf<qzEditDelayTrigger, qzDelayTrigger> {
  QZ_DECLARE_EDITOR_TYPE(qzEditDelayTrigger, qzDelayTrigger)

 public:
  qzEditDelayTrigger();
  void UpdateLabel();
};

class qzEditCreateSound : public qzEditNodeOf<qzEditCreateSound, qzCreateSound> {
  QZ_DECLARE_EDITOR_TYPE(qzEditCreateSound, qzCreateSound)

 public:
  static constexpr bool kPlaceable = true;

  qzEditCreateSound();
  void UpdateLabel();
  void SetOrientation(qzTriggerSendOrientation* payload);
  // One attach link at a time.
  bool AcceptsLink(int32_t kind) override;
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditEnterEvent : public qzEditNodeOf<qzEditEnterEvent, qzEnterEvent> {
  QZ_DECLARE_EDITOR_TYPE(qzEditEnterEvent, qzEnterEvent)

 public:
  qzEditEnterEvent();
  void UpdateLabel();
  bool AcceptsLinkFrom(qzEditNode* source, int32_t kind) override;
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditLeaveEvent : public qzEditNodeOf<qzEditLeaveEvent, qzLeaveEvent> {
  QZ_DECLARE_EDITOR_TYPE(qzEditLeaveEvent, qzLeaveEvent)

 public:
  qzEditLeaveEvent();
  void UpdateLabel();
  bool AcceptsLinkFrom(qzEditNode* source, int32_t kind) override;
  bool EditSettings(qzEditUi& ui) override;
};

// What the volume events take: any kind but normal from anyone, a normal link
// only from a volume trigger or a player-car trigger.
bool AcceptsFromVolume(qzEditNode* source, int32_t kind);
// The "Refer target" line of an event.
qzWideString ReferTargetLine(int32_t referToTarget);
// The enter/leave dialog over a refer-to-target value; with none, the box
// starts unticked and what it shows is dropped. True after OK.
bool RunEnterLeaveDialog(qzEditUi& ui, int32_t* referToTarget);
