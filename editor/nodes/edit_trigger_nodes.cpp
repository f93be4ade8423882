/*
 * Gives the count, reset, key, volume and dummy triggers their editor nodes: title, label,
 * colours, link lists and, where there are settings, a dialog. Each constructor sets the number of
 * label lines, writes the label and binds its id lists to link kinds. A dialog with bound controls
 * works on copies of the node's values, which are written back only after OK, followed by a fresh
 * label. The volume trigger also sorts its links itself, because its normal links are split over
 * two lists by the type of the target.
 */
#include "editor/nodes/edit_trigger_nodes.h"

#include "editor/nodes/node_common.h"

namespace {

using K = qzEditControlKind;

const qzEditDialogSpec kCountDialog = {169,
                                       u"Count Trigger",
                                       u"MS Shell Dlg",
                                       8,
                                       186,
                                       95,
                                       {
                                           {1, K::DefaultButton, u"OK"},
                                           {2, K::Button, u"Cancel"},
                                           {kNoControlId, K::GroupBox, u"Count Trigger Settings"},
                                           {1081, K::Edit, u"Mode"},
                                           {1012, K::Edit, u"Initial Count"},
                                           {1013, K::Edit, u"Max Count"},
                                       }};

const qzEditDialogSpec kKeyDialog = {212,
                                     u"Dialog",
                                     u"MS Sans Serif",
                                     8,
                                     186,
                                     150,
                                     {
                                         {1, K::DefaultButton, u"OK"},
                                         {2, K::Button, u"Cancel"},
                                         {kNoControlId, K::GroupBox, u"Type"},
                                         {1085, K::RadioButton, u"Up"},
                                         {1086, K::RadioButton, u"Down"},
                                         {1087, K::RadioButton, u"Pressed"},
                                         {1103, K::RadioButton, u"Radio4"},
                                         {1084, K::Edit, u""},
                                         {1088, K::ListBox, u""},
                                         {3, K::DefaultButton, u"DEL"},
                                     }};

// The ids 1104 to 1107 and 1033 are the ones CVolumeTriggerDlg exchanges, so a change to one here
// needs the same change there.
const qzEditDialogSpec kVolumeDialog = {170,
                                        u"Volume Trigger",
                                        u"MS Sans Serif",
                                        8,
                                        220,
                                        140,
                                        {
                                            {1, K::DefaultButton, u"OK"},
                                            {2, K::Button, u"Cancel"},
                                            {kNoControlId, K::Label, u"Volume Type :"},
                                            {kNoControlId, K::GroupBox, u"Sphere"},
                                            {1085, K::RadioButton, u"Radio1"},
                                            {1104, K::Edit, u""},
                                            {1105, K::Edit, u""},
                                            {1106, K::Edit, u""},
                                            {1107, K::Edit, u"Radius:"},
                                            {kNoControlId, K::GroupBox, u"Box"},
                                            {1086, K::RadioButton, u"Radio1"},
                                            {kNoControlId, K::GroupBox, u"Plane"},
                                            {1087, K::RadioButton, u"Radio1"},
                                            {1033, K::CheckBox, u"Auto Destroy"},
                                        }};

// Holds copies of the count trigger's values, so that a cancelled dialog leaves the node as it
// was.
class CCountTriggerDlg : public qzEditDialog {
 public:
  CCountTriggerDlg() : qzEditDialog(kCountDialog) {}
  int32_t initialCount = 0;
  int32_t maxCount = 0;
  // The operator travels as text: OperatorName writes it before the dialog opens and ParseOperator
  // reads it back after OK.
  qzWideString mode;

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    // One exchange serves both ways, since the fields are filled before DoModal and read after it.
    // The ids must match those in kCountDialog.
    DDX_Text(dx, 1081, mode);
    DDX_Text(dx, 1012, initialCount);
    DDX_Text(dx, 1013, maxCount);
  }
};

// Shown only: its controls are bound to nothing.
class CKeyTriggerDlg : public qzEditDialog {
 public:
  CKeyTriggerDlg() : qzEditDialog(kKeyDialog) {}
};

class CVolumeTriggerDlg : public qzEditDialog {
 public:
  CVolumeTriggerDlg() : qzEditDialog(kVolumeDialog) {}
  int32_t volumeType = 0;  // carried through; no control shows it
  float x = 0.0f, y = 0.0f, z = 0.0f, radius = 0.0f;
  // An integer for the check box exchange; EditSettings turns the node's flag into 0 or 1 on the
  // way in and uses Flag on the way out.
  int32_t autoDestroy = 0;

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Text(dx, 1104, x);
    DDX_Text(dx, 1105, y);
    DDX_Text(dx, 1106, z);
    DDX_Text(dx, 1107, radius);
    DDX_Check(dx, 1033, autoDestroy);
  }
};

}  // namespace

// Compares the type id of the target's game entity for equality with the two event types. The
// result points into one of the caller's own vectors, so it must not outlive them.
std::vector<int32_t>* EventListFor(qzEditNode* target, std::vector<int32_t>& enter, std::vector<int32_t>& leave) {
  const int32_t type = EntityTypeId(target);
  if (type == qzEnterEvent::kType.id) return &enter;
  if (type == qzLeaveEvent::kType.id) return &leave;
  return nullptr;
}

// ------------------------------------------------------------------ count
qzEditCountTrigger::qzEditCountTrigger() {
  title = u"Count Trigger";
  label.SetLineCount(3);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

void qzEditCountTrigger::UpdateLabel() {
  label.SetLine(qzWideString(u"Operation: ") + OperatorName(op), 0);
  label.FormatLine(1, "Initial Count: %d", initialCount);
  label.FormatLine(2, "Max Count: %d", limit);
  SetOrangeColours(*this);
}

// Neither count is checked: the game decides what a limit of 0 means.
bool qzEditCountTrigger::EditSettings(qzEditUi& ui) {
  CCountTriggerDlg dialog;
  dialog.initialCount = initialCount;
  dialog.maxCount = limit;
  dialog.mode = OperatorName(op);
  if (dialog.DoModal(ui) != kIdOk) return false;
  // Reached only after OK, so a cancelled dialog changes none of the three values. The operator
  // comes from the typed text, not from a list index.
  op = ParseOperator(dialog.mode);
  initialCount = dialog.initialCount;
  limit = dialog.maxCount;
  UpdateLabel();
  return true;
}

// ------------------------------------------------------------------ reset
qzEditResetTrigger::qzEditResetTrigger() {
  title = u"Reset Trigger";
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  // A reset reaches every node, events that take normal links only from
  // volume triggers included.
  skipTargetCheck = 1;
}

void qzEditResetTrigger::UpdateLabel() {
  // The same blue pair that SetBlueColours gives action and event nodes; the other triggers in
  // these nodes are orange.
  SetSelectedBodyColour(qzRGB(0, 155, 255));
  SetBodyColour(qzRGB(155, 155, 255));
}

// -------------------------------------------------------------------- key
qzEditKeyTrigger::qzEditKeyTrigger() {
  title = u"Key Trigger";
  label.SetLineCount(2);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

void qzEditKeyTrigger::UpdateLabel() {
  label.SetLine(u"Type: ToDo", 0);
  label.SetLine(u"KeyCount: ToDo", 1);
  SetOrangeColours(*this);
}

// The dialog is shown but bound to nothing: the mode and the keys keep what
// the game or the file gave them.
bool qzEditKeyTrigger::EditSettings(qzEditUi& ui) {
  CKeyTriggerDlg dialog;
  if (dialog.DoModal(ui) != kIdOk) return false;
  UpdateLabel();
  return true;
}

// ----------------------------------------------------------------- volume
qzEditVolumeTrigger::qzEditVolumeTrigger() {
  title = u"Volume Trigger";
  label.SetLineCount(2);
  UpdateLabel();
  // Two lists share the normal kind, so the kind alone does not tell where a link is stored.
  // AddLink and RemoveLink settle it by the target's type.
  BindLinkList(&enterEvents, kLinkNormal);
  BindLinkList(&leaveEvents, kLinkNormal);
  BindLinkList(&carriers, kLinkSubject);
  BindLinkList(&watchedSources, kLinkTarget);
}

void qzEditVolumeTrigger::UpdateLabel() {
  label.FormatLine(0, "Radius: %.2f", radius);
  label.SetLine(qzWideString(u"Auto destroy : ") + BoolText(autoDestroy), 1);
  SetOrangeColours(*this);
}

// The sphere's centre only; a sphere has no turn.
void qzEditVolumeTrigger::SetOrientation(qzTriggerSendOrientation* payload) { position = payload->position; }

// Depends on the numeric order of the link kinds: a new kind placed between these two would be
// accepted here, yet AddLink would drop it until it has a list of its own.
bool qzEditVolumeTrigger::AcceptsLink(int32_t kind) { return kind >= kLinkNormal && kind < kLinkAlternate; }

// Stores the target's entity id, not a pointer to the node. A null target, a kind without a list,
// or a normal link to a node that is neither an enter nor a leave event is dropped without a
// report. Duplicates are not looked for, so adding the same link twice stores the id twice.
void qzEditVolumeTrigger::AddLink(qzEditNode* target, int32_t kind) {
  if (!target) return;
  std::vector<int32_t>* list = kind == kLinkNormal    ? EventListFor(target, enterEvents, leaveEvents)
                               : kind == kLinkSubject ? &carriers
                               : kind == kLinkTarget  ? &watchedSources
                                                      : nullptr;
  if (list) list->push_back(target->EntityId());
}

// Takes out one entry per call: with 7, 9, 7 in the list, removing 7 leaves 9, 7. The choice of
// list must stay the same as in AddLink, or a stored link would be sought in the wrong list. An id
// that is not there changes nothing.
void qzEditVolumeTrigger::RemoveLink(qzEditNode* target, int32_t kind) {
  if (!target) return;
  std::vector<int32_t>* list = kind == kLinkNormal    ? EventListFor(target, enterEvents, leaveEvents)
                               : kind == kLinkSubject ? &carriers
                               : kind == kLinkTarget  ? &watchedSources
                                                      : nullptr;
  if (list) RemoveFirst(*list, target->EntityId());
}

// Asks EventListFor with two empty vectors that are thrown away, since only whether a list comes
// back matters. This way the test and AddLink share one rule for normal links. Other kinds pass
// for any target; AcceptsLink is what limits the kinds.
bool qzEditVolumeTrigger::CanLinkTo(qzEditNode* target, int32_t kind) {
  if (kind != kLinkNormal) return true;
  std::vector<int32_t> enter, leave;
  return EventListFor(target, enter, leave) != nullptr;
}

bool qzEditVolumeTrigger::EditSettings(qzEditUi& ui) {
  CVolumeTriggerDlg dialog;
  dialog.volumeType = volumeType;
  dialog.x = position.x;
  dialog.y = position.y;
  dialog.z = position.z;
  dialog.radius = radius;
  dialog.autoDestroy = autoDestroy ? 1 : 0;
  if (dialog.DoModal(ui) != kIdOk) return false;
  // Position and radius are taken as typed, with no range check, and replace the node's values
  // only after OK.
  position = qzVector3(dialog.x, dialog.y, dialog.z);
  radius = dialog.radius;
  autoDestroy = Flag(dialog.autoDestroy);
  volumeType = dialog.volumeType;
  UpdateLabel();
  return true;
}

// ------------------------------------------------------------------ dummy
qzEditDummyTrigger::qzEditDummyTrigger() {
  title = u"Dummy Trigger";
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

void qzEditDummyTrigger::UpdateLabel() { SetOrangeColours(*this); }
