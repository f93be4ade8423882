// The editor nodes of the count, reset, key, volume and dummy triggers.
#pragma once

#include "editor/edit_dialog.h"
#include "editor/edit_node_class.h"
#include "script/entity_actions.h"
#include "script/logic_triggers.h"
#include "script/volume_trigger.h"

class qzEditCountTrigger : public qzEditNodeOf<qzEditCountTrigger, qzCountTrigger> {
  QZ_DECLARE_EDITOR_TYPE(qzEditCountTrigger, qzCountTrigger)

 public:
  qzEditCountTrigger();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditResetTrigger : public qzEditNodeOf<qzEditResetTrigger, qzResetTrigger> {
  QZ_DECLARE_EDITOR_TYPE(qzEditResetTrigger, qzResetTrigger)

 public:
  qzEditResetTrigger();
  void UpdateLabel();
};

class qzEditKeyTrigger : public qzEditNodeOf<qzEditKeyTrigger, qzKeyTrigger> {
  QZ_DECLARE_EDITOR_TYPE(qzEditKeyTrigger, qzKeyTrigger)

 public:
  qzEditKeyTrigger();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditVolumeTrigger : public qzEditNodeOf<qzEditVolumeTrigger, qzVolumeTrigger> {
  QZ_DECLARE_EDITOR_TYPE(qzEditVolumeTrigger, qzVolumeTrigger)

 public:
  static constexpr bool kPlaceable = true;

  qzEditVolumeTrigger();
  void UpdateLabel();
  void SetOrientation(qzTriggerSendOrientation* payload);
  bool AcceptsLink(int32_t kind) override;
  void AddLink(qzEditNode* target, int32_t kind) override;
  void RemoveLink(qzEditNode* target, int32_t kind) override;
  bool CanLinkTo(qzEditNode* target, int32_t kind) override;
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditDummyTrigger : public qzEditNodeOf<qzEditDummyTrigger, qzDummyTrigger> {
  QZ_DECLARE_EDITOR_TYPE(qzEditDummyTrigger, qzDummyTrigger)

 public:
  qzEditDummyTrigger();
  void UpdateLabel();
};

// The list a normal link from a volume trigger or a player-car trigger lands
// in: the enter list for an enter event, the leave list for a leave event,
// none for any other node.
std::vector<int32_t>* EventListFor(qzEditNode* target, std::vector<int32_t>& enter, std::vector<int32_t>& leave);
