/*
 * Gives the boss, AI character, text message, cut-scene, destroy and end-game nodes their label
 * text, link slots and settings dialogs. Each constructor sizes the label before calling
 * UpdateLabel, which works on lines by index, and then binds the link kinds the node can hold.
 * EditSettings, where a node has one, copies the node's fields into a dialog object, runs it
 * modally and copies them back only on OK, then refreshes the label. Inside a dialog,
 * DoDataExchange ties each member to a control id from the spec at the top.
 */
#include "editor/nodes/edit_action_nodes.h"

#include "editor/nodes/node_common.h"

namespace {

using K = qzEditControlKind;

// CSpawnBossDlg exchanges edit box 1097, so renumbering it here means changing its DDX_Text call
// too. Ids 1 and 2 are the Windows values for OK and Cancel.
const qzEditDialogSpec kSpawnBossDialog = {288,
                                           u"Dialog",
                                           u"MS Sans Serif",
                                           8,
                                           186,
                                           95,
                                           {
                                               {1097, K::Edit, u""},
                                               {1, K::DefaultButton, u"OK"},
                                               {2, K::Button, u"Cancel"},
                                           }};

// No control here carries a value, so CCreateAICharacterDlg has no exchange to keep in step.
const qzEditDialogSpec kAICharacterDialog = {260,
                                             u"Dialog",
                                             u"MS Sans Serif",
                                             8,
                                             186,
                                             95,
                                             {
                                                 {1, K::DefaultButton, u"OK"},
                                                 {2, K::Button, u"Cancel"},
                                             }};

const qzEditDialogSpec kTextMessageDialog = {219,
                                             u"Create Text Message",
                                             u"MS Sans Serif",
                                             8,
                                             259,
                                             76,
                                             {
                                                 {1100, K::Edit, u"Icon Name"},
                                                 {1101, K::Edit, u"Key"},
                                                 {1033, K::CheckBox, u"Absolute"},
                                                 {1, K::DefaultButton, u"OK"},
                                                 {2, K::Button, u"Cancel"},
                                             }};

// Id 1033 is also Absolute in the text message dialog and Silent in the end-game one; ids have to
// be distinct only within one spec.
const qzEditDialogSpec kDestroyAIDriverDialog = {220,
                                                 u"Dialog",
                                                 u"MS Sans Serif",
                                                 8,
                                                 184,
                                                 46,
                                                 {
                                                     {1033, K::CheckBox, u"Keep Car"},
                                                     {1, K::DefaultButton, u"OK"},
                                                     {2, K::Button, u"Cancel"},
                                                 }};

// CEndGameDlg reads 1033 into silent and 1034 into success; swapping the ids on one side only
// would swap the two flags without any error.
const qzEditDialogSpec kEndGameDialog = {221,
                                         u"Dialog",
                                         u"MS Sans Serif",
                                         8,
                                         180,
                                         73,
                                         {
                                             {1033, K::CheckBox, u"Silent"},
                                             {1034, K::CheckBox, u"Succes"},
                                             {1, K::DefaultButton, u"OK"},
                                             {2, K::Button, u"Cancel"},
                                         }};

class CSpawnBossDlg : public qzEditDialog {
 public:
  CSpawnBossDlg() : qzEditDialog(kSpawnBossDialog) {}
  qzWideString kind;

 protected:
  void DoDataExchange(qzDataExchange& dx) override { DDX_Text(dx, 1097, kind); }
};

class CCreateAICharacterDlg : public qzEditDialog {
 public:
  CCreateAICharacterDlg() : qzEditDialog(kAICharacterDialog) {}
};

// Holds working copies while the dialog is open, so a cancelled edit never touches the node.
class CCreateTextMessageDlg : public qzEditDialog {
 public:
  CCreateTextMessageDlg() : qzEditDialog(kTextMessageDialog) {}
  qzWideString icon;
  // The check state travels as an integer; EditSettings loads it as 0 or 1 and turns it back with
  // Flag.
  int32_t key = 0, absolute = 0;

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Text(dx, 1100, icon);
    // The member's type decides how the box is read: key is a number here, while icon above goes
    // through as text.
    DDX_Text(dx, 1101, key);
    DDX_Check(dx, 1033, absolute);
  }
};

class CDestroyAIDriverDlg : public qzEditDialog {
 public:
  CDestroyAIDriverDlg() : qzEditDialog(kDestroyAIDriverDialog) {}
  int32_t keepCar = 0;

 protected:
  void DoDataExchange(qzDataExchange& dx) override { DDX_Check(dx, 1033, keepCar); }
};

class CEndGameDlg : public qzEditDialog {
 public:
  CEndGameDlg() : qzEditDialog(kEndGameDialog) {}
  int32_t silent = 0, success = 0;

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Check(dx, 1033, silent);
    DDX_Check(dx, 1034, success);
  }
};

}  // namespace

// ------------------------------------------------------------- spawn boss
qzEditSpawnBoss::qzEditSpawnBoss() {
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  // A single field rather than a list, so the node has one subject at most, beside any number of
  // normal and boss targets.
  BindLinkField(&subject, kLinkSubject);
  BindLinkList(&bossTargets, kLinkTarget);
}

void qzEditSpawnBoss::UpdateLabel() {
  label.SetLine(kind, 0);
  SetBlueColours(*this);
}

// Takes the view's rotation as it comes and ignores payload->flag; the camera node, by contrast,
// reads the flag and stores the conjugate.
void qzEditSpawnBoss::SetOrientation(qzTriggerSendOrientation* payload) {
  position = payload->position;
  rotation = payload->rotation;
}

// Any text is kept; the game spawns only the kinds it knows.
bool qzEditSpawnBoss::EditSettings(qzEditUi& ui) {
  CSpawnBossDlg d;
  // Loading the current kind makes the dialog open on it. Without this, OK on an untouched dialog
  // would write back the dialog's own empty default and lose the kind.
  d.kind = kind;
  if (d.DoModal(ui) != kIdOk) return false;
  kind = d.kind;
  UpdateLabel();
  return true;
}

// ----------------------------------------------------------- AI character
qzEditCreateCharacterAI::qzEditCreateCharacterAI() {
  title = u"Create AI Character";
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  // The cut-scene bars and the entity destroyer set this as well; the other constructors in the
  // file leave it alone.
  skipTargetCheck = 1;
}

void qzEditCreateCharacterAI::UpdateLabel() { SetBlueColours(*this); }

// There is no value to copy back: OK only blanks the label line and recolours it, yet it returns
// true just as the nodes with values do.
bool qzEditCreateCharacterAI::EditSettings(qzEditUi& ui) {
  CCreateAICharacterDlg d;
  if (d.DoModal(ui) != kIdOk) return false;
  // UpdateLabel sets only colours for this node, so the text has to be cleared here.
  label.SetLine(qzWideString(), 0);
  UpdateLabel();
  return true;
}

// ----------------------------------------------------------- text message
qzEditCreateTextMessage::qzEditCreateTextMessage() {
  label.SetLineCount(3);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

void qzEditCreateTextMessage::UpdateLabel() {
  label.SetLine(qzWideString(u"Icon: ") + iconName, 0);
  label.FormatLine(1, "Key: %d", key);
  label.SetLine(qzWideString(u"Absolute: ") + BoolText(absolute), 2);
  SetBlueColours(*this);
}

bool qzEditCreateTextMessage::EditSettings(qzEditUi& ui) {
  CCreateTextMessageDlg d;
  d.icon = iconName;
  d.key = key;
  // Any non-zero stored value opens as a ticked box: a stored 4 becomes 1.
  d.absolute = absolute ? 1 : 0;
  // Leaving by anything but OK returns here, before the first write to the node.
  if (d.DoModal(ui) != kIdOk) return false;
  iconName = d.icon;
  key = d.key;
  absolute = Flag(d.absolute);
  UpdateLabel();
  return true;
}

// ------------------------------------------------------------ cut scenes
qzEditCutSceneBars::qzEditCutSceneBars() {
  title = u"Cutscene Bars";
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  skipTargetCheck = 1;
}

// Colours only; the line reserved by the constructor gets no text from here.
void qzEditCutSceneBars::UpdateLabel() { SetBlueColours(*this); }

// ------------------------------------------------------ destroy AI driver
qzEditDestroyAIDriver::qzEditDestroyAIDriver() {
  title = u"Destroy AIDriver";
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

void qzEditDestroyAIDriver::UpdateLabel() {
  label.SetLine(qzWideString(u"Keep Car : ") + BoolText(keepCar), 0);
  SetBlueColours(*this);
}

// False means the node was not written to; true means OK was pressed, even if the box was left as
// it was.
bool qzEditDestroyAIDriver::EditSettings(qzEditUi& ui) {
  CDestroyAIDriverDlg d;
  d.keepCar = keepCar ? 1 : 0;
  if (d.DoModal(ui) != kIdOk) return false;
  keepCar = Flag(d.keepCar);
  UpdateLabel();
  return true;
}

// ------------------------------------------------ destroy entity and sound
qzEditDestroyEntity::qzEditDestroyEntity() {
  title = u"Destroy Entity";
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  skipTargetCheck = 1;
}

void qzEditDestroyEntity::UpdateLabel() { SetBlueColours(*this); }

qzEditDestroySound::qzEditDestroySound() {
  title = u"Destroy Sound";
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

void qzEditDestroySound::UpdateLabel() { SetBlueColours(*this); }

// --------------------------------------------------------------- end game
qzEditEndGame::qzEditEndGame() {
  title = u"End Game Message";
  // One line per flag. UpdateLabel writes indices 0 and 1, so a further line there needs a higher
  // count here.
  label.SetLineCount(2);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

void qzEditEndGame::UpdateLabel() {
  label.SetLine(qzWideString(u"Silent : ") + BoolText(silent), 0);
  label.SetLine(qzWideString(u"Success : ") + BoolText(success), 1);
  SetBlueColours(*this);
}

// Both flags are written together after OK and UpdateLabel follows, or the label would go on
// showing the earlier pair.
bool qzEditEndGame::EditSettings(qzEditUi& ui) {
  CEndGameDlg d;
  d.silent = silent ? 1 : 0;
  d.success = success ? 1 : 0;
  if (d.DoModal(ui) != kIdOk) return false;
  silent = Flag(d.silent);
  success = Flag(d.success);
  UpdateLabel();
  return true;
}
