/*
 * Gives the enable, disable, delay, sound, enter and leave nodes their labels, link slots and link
 * rules, and the sound and enter/leave nodes their dialogs. The enter and leave events behave
 * alike: both use AcceptsFromVolume to decide who may link to them, RunEnterLeaveDialog to edit
 * their mode and ReferTargetLine to show it, so a change in one of those helpers reaches both. As
 * with the other editor nodes, values are written back only after OK, and UpdateLabel has to
 * follow.
 */
#include "editor/nodes/edit_flow_nodes.h"

#include "editor/nodes/node_common.h"
#include "script/entity_events.h"

namespace {

using K = qzEditControlKind;

// CCreateSoundDlg settles what each edit box holds: 1101 the name, 1104 to 1106 x, y and z, 1102
// the near distance and 1103 the far one.
const qzEditDialogSpec kSoundDialog = {217,
                                       u"Create Sound",
                                       u"MS Shell Dlg",
                                       8,
                                       230,
                                       130,
                                       {
                                           {1, K::DefaultButton, u"OK"},
                                           {2, K::Button, u"Cancel"},
                                           {1101, K::Edit, u""},
                                           {1042, K::CheckBox, u"Spatial"},
                                           {1104, K::Edit, u""},
                                           {1105, K::Edit, u""},
                                           {1106, K::Edit, u""},
                                           {1102, K::Edit, u""},
                                           {1103, K::Edit, u""},
                                           {1043, K::CheckBox, u"Looped"},
                                           {1044, K::CheckBox, u"Special Volume"},
                                       }};

// Id 1101 is a check box here but an edit box in the sound dialog, so the two exchanges cannot be
// shared.
const qzEditDialogSpec kEnterLeaveDialog = {218,
                                            u"Enter/Leave Event",
                                            u"MS Shell Dlg",
                                            8,
                                            186,
                                            50,
                                            {
                                                {1, K::DefaultButton, u"OK"},
                                                {2, K::Button, u"Cancel"},
                                                {1101, K::CheckBox, u"Refer to Target"},
                                            }};

class CCreateSoundDlg : public qzEditDialog {
 public:
  CCreateSoundDlg() : qzEditDialog(kSoundDialog) {}
  qzWideString name;
  int32_t spatial = 0;
  float x = 0.0f, y = 0.0f, z = 0.0f, nearDistance = 0.0f, farDistance = 0.0f;
  int32_t looped = 0, specialVolume = 0;

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Text(dx, 1101, name);
    DDX_Check(dx, 1042, spatial);
    DDX_Text(dx, 1104, x);
    DDX_Text(dx, 1105, y);
    DDX_Text(dx, 1106, z);
    DDX_Text(dx, 1102, nearDistance);
    DDX_Text(dx, 1103, farDistance);
    DDX_Check(dx, 1043, looped);
    DDX_Check(dx, 1044, specialVolume);
  }
};

// Serves both events through RunEnterLeaveDialog, so it knows nothing of which node is being
// edited.
class CEnterLeaveEventDlg : public qzEditDialog {
 public:
  CEnterLeaveEventDlg() : qzEditDialog(kEnterLeaveDialog) {}
  int32_t referTarget = 0;

 protected:
  void DoDataExchange(qzDataExchange& dx) override { DDX_Check(dx, 1101, referTarget); }
};

}  // namespace

// The player-car trigger passes the volume messages on to its events just as
// a volume trigger does, so its normal links are taken too: refusing them
// would leave it no way to reach an event at all.
bool AcceptsFromVolume(qzEditNode* source, int32_t kind) {
  // The source matters only for normal links; the other kinds are accepted from any node.
  if (kind != kLinkNormal) return true;
  const int32_t type = EntityTypeId(source);
  // Compares exact type ids, so a further trigger type that should drive these events has to be
  // added to this line.
  return type == qzVolumeTrigger::kType.id || type == qzPlayerCarTrigger::kType.id;
}

// Any non-zero value reads "True", so a stored 2 shows the same as a stored 1.
qzWideString ReferTargetLine(int32_t referToTarget) {
  return qzWideString(u"Refer target = ") + (referToTarget != 0 ? u"True" : u"False");
}

// Edits one flag in place and returns true only on OK. A null pointer is allowed: the box then
// starts clear and the answer is dropped, but the return value still tells how the dialog ended.
bool RunEnterLeaveDialog(qzEditUi& ui, int32_t* referToTarget) {
  CEnterLeaveEventDlg dialog;
  if (referToTarget) dialog.referTarget = *referToTarget;
  if (dialog.DoModal(ui) != kIdOk) return false;
  // Reached only after OK, so a cancelled dialog leaves the caller's value as it was.
  if (referToTarget) *referToTarget = dialog.referTarget;
  return true;
}

// --------------------------------------------------------- enable, disable
qzEditEnableTrigger::qzEditEnableTrigger() {
  title = u"Enable Trigger";
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  // Enabling reaches event nodes too.
  skipTargetCheck = 1;
}

void qzEditEnableTrigger::UpdateLabel() { SetBlueColours(*this); }

qzEditDisableTrigger::qzEditDisableTrigger() {
  title = u"Disable Trigger";
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  skipTargetCheck = 1;
}

void qzEditDisableTrigger::UpdateLabel() { SetBlueColours(*this); }

// ------------------------------------------------------------------- delay
qzEditDelayTrigger::qzEditDelayTrigger() {
  title = u"Delay Trigger";
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

// Orange like the random trigger, where the enable, disable and sound nodes are blue.
void qzEditDelayTrigger::UpdateLabel() { SetOrangeColours(*this); }

// ------------------------------------------------------------------- sound
qzEditCreateSound::qzEditCreateSound() {
  title = u"Create Sound";
  label.SetLineCount(3);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  // A single field, so the sound can be attached to one node at most; AcceptsLink guards it.
  BindLinkField(&attachSource, kLinkSubject);
}

void qzEditCreateSound::UpdateLabel() {
  label.SetLine(soundName, 0);
  label.SetLine(qzWideString(u"Spatial = ") + BoolText(spatial), 1);
  label.SetLine(qzWideString(u"Looped = ") + BoolText(looped), 2);
  SetBlueColours(*this);
}

// Only the place is taken; the payload's rotation is ignored.
void qzEditCreateSound::SetOrientation(qzTriggerSendOrientation* payload) { position = payload->position; }

// Normal links pass freely and a subject link passes only while the field is free. Every other
// kind is refused, which is stricter than the camera node's rule.
bool qzEditCreateSound::AcceptsLink(int32_t kind) {
  return kind == kLinkNormal || (kind == kLinkSubject && !LinkFieldSet(kLinkSubject));
}

// The position can be typed here as well as set by SetOrientation, and whichever ran last wins.
bool qzEditCreateSound::EditSettings(qzEditUi& ui) {
  CCreateSoundDlg d;
  d.name = soundName;
  d.spatial = spatial ? 1 : 0;
  d.x = position.x;
  d.y = position.y;
  d.z = position.z;
  d.nearDistance = nearDistance;
  d.farDistance = farDistance;
  d.looped = looped ? 1 : 0;
  d.specialVolume = specialVolume ? 1 : 0;
  if (d.DoModal(ui) != kIdOk) return false;
  soundName = d.name;
  spatial = Flag(d.spatial);
  // All three coordinates are replaced together, whether or not the Spatial box is ticked.
  position = qzVector3(d.x, d.y, d.z);
  nearDistance = d.nearDistance;
  farDistance = d.farDistance;
  looped = Flag(d.looped);
  specialVolume = Flag(d.specialVolume);
  UpdateLabel();
  return true;
}

// ------------------------------------------------------------ enter, leave
qzEditEnterEvent::qzEditEnterEvent() {
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

// Reads mode through the shared helper, so the enter and leave labels keep the same wording.
void qzEditEnterEvent::UpdateLabel() {
  label.SetLine(ReferTargetLine(mode), 0);
  SetBlueColours(*this);
}

bool qzEditEnterEvent::AcceptsLinkFrom(qzEditNode* source, int32_t kind) { return AcceptsFromVolume(source, kind); }

bool qzEditEnterEvent::EditSettings(qzEditUi& ui) {
  // The helper writes straight into mode, so after OK only the label is left to bring up to date.
  if (!RunEnterLeaveDialog(ui, &mode)) return false;
  UpdateLabel();
  return true;
}

qzEditLeaveEvent::qzEditLeaveEvent() {
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

void qzEditLeaveEvent::UpdateLabel() {
  label.SetLine(ReferTargetLine(mode), 0);
  SetBlueColours(*this);
}

bool qzEditLeaveEvent::AcceptsLinkFrom(qzEditNode* source, int32_t kind) { return AcceptsFromVolume(source, kind); }

// Same steps as the enter event, acting on this node's own mode.
bool qzEditLeaveEvent::EditSettings(qzEditUi& ui) {
  if (!RunEnterLeaveDialog(ui, &mode)) return false;
  UpdateLabel();
  return true;
}
