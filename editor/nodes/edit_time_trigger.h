// The time trigger's editor node and its property dialog.
#pragma once

#include "editor/edit_dialog.h"
#include "editor/edit_node_class.h"
#include "script/logic_triggers.h"

class qzEditTimeTrigger : public qzEditNodeOf<qzEditTimeTrigger, qzTimeTrigger> {
  QZ_DECLARE_EDITOR_TYPE(qzEditTimeTrigger, qzTimeTrigger)

 public:
  qzEditTimeTrigger();
  // Run this after each change of duration: the label holds finished text, not the value.
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

class CTimeTriggerDlg : public qzEditDialog {
 public:
  CTimeTriggerDlg();
  // Filled by the caller before DoModal and read back only after OK.
  float time = 0.0f;

 protected:
  void DoDataExchange(qzDataExchange& dx) override;
};
