/*
 * Builds, labels and edits the two pedestrian nodes of the editor canvas. EditSettings copies the
 * node's fields into a dialog object, runs it modally and copies the values back only when OK
 * closes it, then rebuilds the label. DoDataExchange pairs dialog members with controls by id, so
 * each dialog spec and its exchange must change together. Both nodes share one list of mode names,
 * which the constructors fill before the first UpdateLabel looks a name up in it.
 */
#include "editor/nodes/edit_ped_nodes.h"

#include "editor/editor_state.h"
#include "editor/nodes/node_common.h"

// A name's position is its mode number: the dialogs exchange the combo's index and the labels look
// the name up by it, so "Idle" is 0 and "Dead" is 3.
std::vector<qzWideString> g_editorPedModes;

namespace {

using K = qzEditControlKind;

// Both constructors call this, so it does not matter which kind of node is made first. Inserting
// or reordering names would give the mode numbers held by nodes another meaning; a new mode
// belongs at the end.
void FillPedModes() {
  FillOnce(g_editorPedModes, {u"Idle", u"Walk", u"Run", u"Dead", u"Stand Fire", u"Walk Fire", u"Run Fire", u"Fire",
                              u"Launch", u"Pray", u"AI Terrorist 1"});
}

// The id, not the row, ties a control to its value: HP is 1100 although it stands below the
// animation, 1104.
const qzEditDialogSpec kCreatePedDialog = {234,
                                           u"Create Pedestrian",
                                           u"MS Shell Dlg",
                                           8,
                                           193,
                                           137,
                                           {
                                               {1033, K::DropDownCombo, u"Type"},
                                               {1101, K::DropDownCombo, u"Mode"},
                                               {1104, K::Edit, u"Animation"},
                                               {1100, K::Edit, u"HP"},
                                               {1102, K::Edit, u"Max HP"},
                                               {1105, K::Edit, u"Priority"},
                                               {1, K::DefaultButton, u"OK"},
                                               {2, K::Button, u"Cancel"},
                                           }};

// Each property takes two rows, a tick box and an uncaptioned control for its value: 1035 ticks HP
// and 1100 holds the number. Id 1033 is a tick box here but the type combo in the create dialog,
// so ids have a meaning only within their own dialog.
const qzEditDialogSpec kModifyPedDialog = {257,
                                           u"Modify Ped",
                                           u"MS Sans Serif",
                                           8,
                                           227,
                                           118,
                                           {
                                               {1033, K::CheckBox, u"Mode"},
                                               {1101, K::DropDownCombo, u""},
                                               {1034, K::CheckBox, u"Animation"},
                                               {1104, K::Edit, u""},
                                               {1035, K::CheckBox, u"HP"},
                                               {1100, K::Edit, u""},
                                               {1036, K::CheckBox, u"MaxHP"},
                                               {1102, K::Edit, u""},
                                               {1037, K::CheckBox, u"Priority"},
                                               {1105, K::Edit, u""},
                                               {1, K::DefaultButton, u"OK"},
                                               {2, K::Button, u"Cancel"},
                                           }};

// Holds copies of the node's fields while the dialog is open. The type travels as text and the
// mode as an index, which decides how each combo may be filled.
class CCreatePedDlg : public qzEditDialog {
 public:
  CCreatePedDlg() : qzEditDialog(kCreatePedDialog) {}
  qzWideString type;
  int32_t mode = 0;
  qzWideString animation;
  float hp = 0.0f, maxHp = 0.0f, priority = 0.0f;

  bool OnInitDialog() override {
    qzEditDialog::OnInitDialog();
    // The type combo sorts its entries.
    std::vector<qzWideString> types = g_editorPedTypes;
    // Sorting a copy leaves the shared type list in its own order. It cannot change which type is
    // picked, since the type is exchanged by its text; the mode combo is exchanged by index and so
    // must stay unsorted.
    std::sort(types.begin(), types.end());
    FillCombo(Control(1033), types);
    FillCombo(Control(1101), g_editorPedModes);
    // Comes after both combos are filled, because a selection can only be made among entries that
    // are already there.
    UpdateData(false);
    return true;
  }

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_CBString(dx, 1033, type);
    DDX_CBIndex(dx, 1101, mode);
    DDX_Text(dx, 1104, animation);
    DDX_Text(dx, 1100, hp);
    DDX_Text(dx, 1102, maxHp);
    DDX_Text(dx, 1105, priority);
  }
};

class CModifyPedDlg : public qzEditDialog {
 public:
  CModifyPedDlg() : qzEditDialog(kModifyPedDialog) {}
  // The set members are tick box states, 0 or 1, each saying whether the value of the same name is
  // to be applied.
  int32_t setMode = 0, mode = 0, setAnimation = 0, setHp = 0, setMaxHp = 0, setPriority = 0;
  qzWideString animation;
  float hp = 0.0f, maxHp = 0.0f, priority = 0.0f;

  bool OnInitDialog() override {
    qzEditDialog::OnInitDialog();
    // Kept in list order, since the selected index is stored as the mode itself.
    FillCombo(Control(1101), g_editorPedModes);
    UpdateData(false);
    return true;
  }

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Check(dx, 1033, setMode);
    DDX_CBIndex(dx, 1101, mode);
    DDX_Check(dx, 1034, setAnimation);
    DDX_Text(dx, 1104, animation);
    DDX_Check(dx, 1035, setHp);
    DDX_Text(dx, 1100, hp);
    DDX_Check(dx, 1036, setMaxHp);
    DDX_Text(dx, 1102, maxHp);
    DDX_Check(dx, 1037, setPriority);
    DDX_Text(dx, 1105, priority);
  }
};

}  // namespace

// ------------------------------------------------------------- create ped
qzEditCreatePed::qzEditCreatePed() {
  // Has to come before UpdateLabel, which turns the mode number into a name through this list.
  FillPedModes();
  label.SetLineCount(2);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  // The target is a single field while normal links collect in a list, which is why AcceptsLink
  // checks only the target for being taken.
  BindLinkField(&targetSource, kLinkTarget);
}

void qzEditCreatePed::UpdateLabel() {
  label.SetLine(qzWideString(u"Type: ") + typeName, 0);
  label.SetLine(qzWideString(u"Mode: ") + ListText(g_editorPedModes, mode), 1);
  SetBlueColours(*this);
}

// The walker faces the view it was placed from: the sent turn half round
// about the up axis.
void qzEditCreatePed::SetOrientation(qzTriggerSendOrientation* payload) {
  position = payload->position;
  rotation = payload->rotation;
  // The angle is pi radians: a level heading along +z becomes one along -z. Only the node's copy
  // is turned; the payload keeps the rotation that was sent.
  rotation.RotateAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), 3.14159265f);
}

bool qzEditCreatePed::AcceptsLink(int32_t kind) {
  return kind == kLinkNormal || (kind == kLinkTarget && !LinkFieldSet(kLinkTarget));
}

bool qzEditCreatePed::EditSettings(qzEditUi& ui) {
  CCreatePedDlg d;
  d.type = typeName;
  d.mode = mode;
  d.animation = animationName;
  d.hp = health;
  d.maxHp = maxHealth;
  d.priority = priority;
  // Any result but OK returns before a field is written, so the node keeps its former values.
  if (d.DoModal(ui) != kIdOk) return false;
  typeName = d.type;
  TakeIndex(d.mode, mode);
  animationName = d.animation;
  health = d.hp;
  maxHealth = d.maxHp;
  priority = d.priority;
  UpdateLabel();
  return true;
}

// ------------------------------------------------------------- modify ped
qzEditModifyPed::qzEditModifyPed() {
  FillPedModes();
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  // Subjects go to a list and can be many; the target below has room for one.
  BindLinkList(&subjects, kLinkSubject);
  BindLinkField(&targetSource, kLinkTarget);
  // It changes pedestrians wherever they are linked from.
  skipTargetCheck = 1;
}

void qzEditModifyPed::UpdateLabel() {
  label.SetLine(qzWideString(u"Mode: ") + ListText(g_editorPedModes, mode), 0);
  SetBlueColours(*this);
}

// An unticked property keeps the value typed beside it.
bool qzEditModifyPed::EditSettings(qzEditUi& ui) {
  CModifyPedDlg d;
  // The node's flags become 0 or 1 for the tick boxes, and Flag turns them back after OK.
  d.setMode = setMode ? 1 : 0;
  d.mode = mode;
  d.setAnimation = setAnimation ? 1 : 0;
  d.animation = animationName;
  d.setHp = setHealth ? 1 : 0;
  d.hp = health;
  d.setMaxHp = setMaxHealth ? 1 : 0;
  d.maxHp = maxHealth;
  d.setPriority = setPriority ? 1 : 0;
  d.priority = priority;
  if (d.DoModal(ui) != kIdOk) return false;
  setMode = Flag(d.setMode);
  TakeIndex(d.mode, mode);
  setAnimation = Flag(d.setAnimation);
  animationName = d.animation;
  setHealth = Flag(d.setHp);
  health = d.hp;
  setMaxHealth = Flag(d.setMaxHp);
  maxHealth = d.maxHp;
  setPriority = Flag(d.setPriority);
  priority = d.priority;
  UpdateLabel();
  return true;
}
