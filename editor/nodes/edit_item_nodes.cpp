/*
 * Builds five kinds of editor node, each with its own modal dialog: control item, give item,
 * entity-killed event, compare trigger and character creator. Constructors fill the choice lists
 * they need, set up the label and bind link kinds to the node's lists or field. EditSettings
 * copies node fields into a dialog object, and only after OK writes them back, refreshes the label
 * and returns true. Choices travel as zero-based indexes into the global lists, which labels and
 * combos both read, so each list must be filled before either is used.
 */
#include "editor/nodes/edit_item_nodes.h"

#include "editor/nodes/node_common.h"

// Entries are found by position, so inserting or moving one changes the meaning of the indexes
// nodes already hold. New entries belong at the end.
std::vector<qzWideString> g_editorControls;
std::vector<qzWideString> g_editorControlActions;
std::vector<qzWideString> g_editorItems;
std::vector<qzWideString> g_editorWeapons;

namespace {

using K = qzEditControlKind;

// Ids 1083 and 1084 are the control and the action. kGiveItemDialog uses 1083 again for its item,
// which is no conflict, since each dialog looks up its own controls.
const qzEditDialogSpec kControlItemDialog = {172,
                                             u"Control Item",
                                             u"MS Shell Dlg",
                                             8,
                                             185,
                                             73,
                                             {
                                                 {1083, K::DropDownCombo, u""},
                                                 {1084, K::DropDownCombo, u""},
                                                 {1, K::DefaultButton, u"OK"},
                                                 {2, K::Button, u"Cancel"},
                                             }};

const qzEditDialogSpec kGiveItemDialog = {240,
                                          u"Give Item",
                                          u"MS Shell Dlg",
                                          8,
                                          185,
                                          73,
                                          {
                                              {1083, K::DropDownCombo, u""},
                                              {1, K::DefaultButton, u"OK"},
                                              {2, K::Button, u"Cancel"},
                                          }};

const qzEditDialogSpec kKilledDialog = {261,
                                        u"Entity Killed Event",
                                        u"MS Shell Dlg",
                                        8,
                                        186,
                                        62,
                                        {
                                            {1110, K::CheckBox, u"Refer to Killer"},
                                            {1101, K::CheckBox, u"Check for all entities"},
                                            {1, K::DefaultButton, u"OK"},
                                            {2, K::Button, u"Cancel"},
                                        }};

// The group box is a frame with no value, so it has no id to exchange. The mode is an edit box,
// which is why EditSettings has to turn text into a number.
const qzEditDialogSpec kCompareDialog = {262,
                                         u"Compare Trigger",
                                         u"MS Shell Dlg",
                                         8,
                                         267,
                                         73,
                                         {
                                             {kNoControlId, K::GroupBox, u"Compare Trigger Settings"},
                                             {1081, K::Edit, u"Mode"},
                                             {1, K::DefaultButton, u"OK"},
                                             {2, K::Button, u"Cancel"},
                                         }};

// Id 1111 is a combo here but the image text box in the HUD link dialog, so exchange code can't be
// copied between dialogs by id alone.
const qzEditDialogSpec kCharacterDialog = {254,
                                           u"Create Character",
                                           u"MS Sans Serif",
                                           8,
                                           225,
                                           115,
                                           {
                                               {1097, K::Edit, u"Name"},
                                               {1111, K::DropDownCombo, u"Weapon type"},
                                               {1100, K::Edit, u"HP"},
                                               {1102, K::Edit, u"Max HP"},
                                               {1112, K::CheckBox, u"Spawn"},
                                               {1, K::DefaultButton, u"OK"},
                                               {2, K::Button, u"Cancel"},
                                           }};

// Filled as a pair, since the label and the dialog of the control item need both lists. Index 0 of
// the actions is "Stop" and 1 is "Start".
void FillControlLists() {
  FillOnce(g_editorControls, {u"Boost", u"Special", u"Weapon", u"Horn"});
  FillOnce(g_editorControlActions, {u"Stop", u"Start"});
}

// Separate from the control list, although both contain "Boost": it is index 3 here and index 0
// there.
void FillItems() {
  FillOnce(g_editorItems, {u"Nothing", u"No special", u"No weapon", u"Boost", u"Rock", u"Airstrike", u"Flamer",
                           u"Mines", u"Minigun", u"Missile", u"Rocket"});
}

class CControlItemDlg : public qzEditDialog {
 public:
  CControlItemDlg() : qzEditDialog(kControlItemDialog) {}
  int32_t control = 0, action = 0;

  bool OnInitDialog() override {
    qzEditDialog::OnInitDialog();
    FillCombo(Control(1083), g_editorControls);
    FillCombo(Control(1084), g_editorControlActions);
    // Comes after both fills, because selecting control 2 needs the "Weapon" row to exist.
    UpdateData(false);
    return true;
  }

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_CBIndex(dx, 1083, control);
    DDX_CBIndex(dx, 1084, action);
  }
};

class CGiveItemDlg : public qzEditDialog {
 public:
  CGiveItemDlg() : qzEditDialog(kGiveItemDialog) {}
  int32_t item = 0;

  bool OnInitDialog() override {
    qzEditDialog::OnInitDialog();
    FillCombo(Control(1083), g_editorItems);
    // The item combo has just received its rows, so the stored index can now be shown.
    UpdateData(false);
    return true;
  }

 protected:
  void DoDataExchange(qzDataExchange& dx) override { DDX_CBIndex(dx, 1083, item); }
};

// Check boxes need no rows, so this dialog keeps the inherited OnInitDialog. Both values are
// integers, as the node's fields are handled, with nonzero meaning ticked.
class CEntityKilledEventDlg : public qzEditDialog {
 public:
  CEntityKilledEventDlg() : qzEditDialog(kKilledDialog) {}
  int32_t referKiller = 0, checkAll = 0;

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Check(dx, 1110, referKiller);
    DDX_Check(dx, 1101, checkAll);
  }
};

class CCompareTriggerDlg : public qzEditDialog {
 public:
  CCompareTriggerDlg() : qzEditDialog(kCompareDialog) {}
  qzWideString mode;

 protected:
  void DoDataExchange(qzDataExchange& dx) override { DDX_Text(dx, 1081, mode); }
};

// Mixes text, a list index, two numbers and a check box. Only the weapon combo needs preparing,
// which is the reason for the override of OnInitDialog.
class CCreateCharacterDlg : public qzEditDialog {
 public:
  CCreateCharacterDlg() : qzEditDialog(kCharacterDialog) {}
  qzWideString name;
  int32_t weapon = 0;
  float hp = 0.0f, maxHp = 0.0f;
  int32_t spawn = 0;

  bool OnInitDialog() override {
    qzEditDialog::OnInitDialog();
    FillCombo(Control(1111), g_editorWeapons);
    UpdateData(false);
    return true;
  }

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Text(dx, 1097, name);
    DDX_CBIndex(dx, 1111, weapon);
    DDX_Text(dx, 1100, hp);
    DDX_Text(dx, 1102, maxHp);
    DDX_Check(dx, 1112, spawn);
  }
};

}  // namespace

// ----------------------------------------------------------- control item
qzEditControlItem::qzEditControlItem() {
  // Has to come before UpdateLabel, which reads both lists.
  FillControlLists();
  label.SetLineCount(2);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  BindLinkList(&subjects, kLinkSubject);
  // A single reference, not a list, so it holds one link at a time; AcceptsLink guards it.
  BindLinkField(&driverTargetSource, kLinkTarget);
  skipTargetCheck = 1;
}

void qzEditControlItem::UpdateLabel() {
  // The field called item is an index into the controls: item 2 with action 1 gives "Weapon" over
  // "Start".
  label.SetLine(ListText(g_editorControls, item), 0);
  label.SetLine(ListText(g_editorControlActions, action), 1);
  SetBlueColours(*this);
}

bool qzEditControlItem::AcceptsLink(int32_t kind) {
  // Refusing a second target link while the reference is set keeps the first from being replaced;
  // it has to be removed before another is accepted.
  if (kind == kLinkTarget) return !LinkFieldSet(kLinkTarget);
  return kind == kLinkNormal || kind == kLinkSubject;
}

bool qzEditControlItem::EditSettings(qzEditUi& ui) {
  CControlItemDlg d;
  // The dialog's control is the node's item; the same pairing is used on the way back.
  d.control = item;
  d.action = action;
  if (d.DoModal(ui) != kIdOk) return false;
  TakeIndex(d.control, item);
  TakeIndex(d.action, action);
  UpdateLabel();
  return true;
}

// -------------------------------------------------------------- give item
qzEditGiveItem::qzEditGiveItem() {
  FillItems();
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  BindLinkList(&subjects, kLinkSubject);
  skipTargetCheck = 1;
}

void qzEditGiveItem::UpdateLabel() {
  // kind is the index of the item, so kind 4 shows "Rock" and kind 0 shows "Nothing".
  label.SetLine(ListText(g_editorItems, kind), 0);
  SetBlueColours(*this);
}

bool qzEditGiveItem::EditSettings(qzEditUi& ui) {
  CGiveItemDlg d;
  d.item = kind;
  if (d.DoModal(ui) != kIdOk) return false;
  // Taken only after OK, so cancelling keeps the old item and its label.
  TakeIndex(d.item, kind);
  UpdateLabel();
  return true;
}

// ---------------------------------------------------------- entity killed
qzEditEntityKilledEvent::qzEditEntityKilledEvent() {
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

void qzEditEntityKilledEvent::UpdateLabel() {
  // The first literal is wrapped in a qzWideString because two plain literals can't be joined with
  // +. The parentheses are needed too, since + binds tighter than the conditional. Only the killer
  // setting is shown; checkForAll is visible in the dialog alone.
  label.SetLine(qzWideString(u"Refer killer = ") + (referToKiller != 0 ? u"True" : u"False"), 0);
  SetBlueColours(*this);
}

bool qzEditEntityKilledEvent::EditSettings(qzEditUi& ui) {
  CEntityKilledEventDlg d;
  d.referKiller = referToKiller;
  d.checkAll = checkForAll;
  if (d.DoModal(ui) != kIdOk) return false;
  referToKiller = d.referKiller;
  checkForAll = d.checkAll;
  UpdateLabel();
  return true;
}

// ---------------------------------------------------------------- compare
qzEditCompareTrigger::qzEditCompareTrigger() {
  title = u"Compare Trigger";
  label.SetLineCount(3);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  // Subject links supply the first side of the comparison and target links the second, so swapping
  // the kinds swaps the sides. Normal and alternate links lead to two separate target lists.
  BindLinkList(&firstSources, kLinkSubject);
  BindLinkList(&secondSources, kLinkTarget);
  BindLinkList(&alternateTargets, kLinkAlternate);
}

void qzEditCompareTrigger::UpdateLabel() {
  // Only 1 means "!="; 0 or another number is shown as "==".
  label.SetLine(qzWideString(u"Operation: ") + (mode == 1 ? u"!=" : u"=="), 0);
  SetOrangeColours(*this);
}

// "!=" is the one other comparison; any other text compares for equal.
bool qzEditCompareTrigger::EditSettings(qzEditUi& ui) {
  CCompareTriggerDlg d;
  d.mode = mode == 1 ? u"!=" : u"==";
  if (d.DoModal(ui) != kIdOk) return false;
  // The text must match exactly: "!=" gives 1, while "<" or an empty box gives 0. A stored mode
  // other than 0 or 1 therefore becomes 0 after OK, unless "!=" is typed.
  mode = d.mode == u"!=" ? 1 : 0;
  UpdateLabel();
  return true;
}

// ------------------------------------------------------- create character
qzEditCreateCharacter::qzEditCreateCharacter() {
  // Needed by the weapon combo, not by the label, which shows only the name.
  FillOnce(g_editorWeapons, {u"None", u"Rifle-Sniper", u"Rifle-Grenade"});
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  skipTargetCheck = 1;
}

void qzEditCreateCharacter::UpdateLabel() {
  label.SetLine(name, 0);
  SetBlueColours(*this);
}

// Copies the placement from the message. payload must not be null, as it is read at once. The
// label needs no refresh, because it shows neither position nor rotation.
void qzEditCreateCharacter::SetOrientation(qzTriggerSendOrientation* payload) {
  position = payload->position;
  rotation = payload->rotation;
}

bool qzEditCreateCharacter::EditSettings(qzEditUi& ui) {
  CCreateCharacterDlg d;
  d.name = name;
  d.weapon = weaponType;
  d.hp = health;
  d.maxHp = maxHealth;
  // Reduced to 1 or 0 for the check box; Flag turns the answer back into the node's own form after
  // OK.
  d.spawn = spawn ? 1 : 0;
  if (d.DoModal(ui) != kIdOk) return false;
  name = d.name;
  // The weapon is an index, so "Rifle-Grenade" is held as 2; the name and the two health values
  // are copied directly.
  TakeIndex(d.weapon, weaponType);
  health = d.hp;
  maxHealth = d.maxHp;
  spawn = Flag(d.spawn);
  UpdateLabel();
  return true;
}
