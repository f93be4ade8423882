/*
 * Gives the time trigger its node in the mission editor and the dialog that edits its one setting,
 * the duration. EditSettings copies the duration into the dialog, whose exchange ties it to edit
 * control 1011. The value returns to the node only on OK, and the label is then written again.
 */
#include "editor/nodes/edit_time_trigger.h"

namespace {

const qzEditDialogSpec kTimeTriggerDialog = {166,
                                             u"Time Trigger",
                                             u"MS Shell Dlg",
                                             8,
                                             186,
                                             78,
                                             {
                                                 {1, qzEditControlKind::DefaultButton, u"OK"},
                                                 {2, qzEditControlKind::Button, u"Cancel"},
                                                 {kNoControlId, qzEditControlKind::GroupBox, u"Time Trigger Settings:"},
                                                 {1011, qzEditControlKind::Edit, u"Time in seconds:"},
                                             }};

}  // namespace

qzEditTimeTrigger::qzEditTimeTrigger() {
  title = u"Time Trigger";
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

void qzEditTimeTrigger::UpdateLabel() {
  // Rounds for display only: a duration of 1.239 shows as 1.24, while the stored value keeps its
  // precision.
  label.FormatLine(0, "Time: %.2f", duration);
  SetSelectedBodyColour(qzRGB(255, 155, 0));
  SetBodyColour(qzRGB(255, 155, 155));
}

// Any time is taken as typed, negative and zero alike.
bool qzEditTimeTrigger::EditSettings(qzEditUi& ui) {
  CTimeTriggerDlg dialog;
  dialog.time = duration;
  // Leaving with any result but OK keeps the old duration and label.
  if (dialog.DoModal(ui) != kIdOk) return false;
  duration = dialog.time;
  UpdateLabel();
  return true;
}

CTimeTriggerDlg::CTimeTriggerDlg() : qzEditDialog(kTimeTriggerDialog) {}

void CTimeTriggerDlg::DoDataExchange(qzDataExchange& dx) { DDX_Text(dx, 1011, time); }
