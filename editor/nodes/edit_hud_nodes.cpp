/*
 * Builds six kinds of editor node and lets the user change their settings in modal dialogs. A
 * constructor fills the shared choice lists its node needs, sizes and writes the label, then ties
 * link kinds to the lists or fields that keep the links. EditSettings loads a dialog object from
 * the node, runs it, and after OK takes the values back and refreshes the label; for the dialogs
 * defined here any other result leaves the node unchanged. The near event and the player-car
 * trigger run the shared enter/leave dialog instead. The player-car trigger also routes its own
 * links, because its normal links are split over two lists.
 */
#include "editor/nodes/edit_hud_nodes.h"

#include "editor/nodes/edit_flow_nodes.h"
#include "editor/nodes/edit_trigger_nodes.h"
#include "editor/nodes/node_common.h"

// Nodes keep the position of an entry rather than its text, so the order of the entries matters: a
// HUD link with kind 2 shows "Map", and moving that entry would change what existing values mean.
std::vector<qzWideString> g_editorHudKinds;
std::vector<qzWideString> g_editorHudModes;
std::vector<qzWideString> g_editorDamageTypes;

namespace {

using K = qzEditControlKind;

// Control ids need to be distinct only within one dialog: 1033 is the HUD kind here and the damage
// type in kHurtDialog. The four colour boxes must keep the consecutive ids 1103 to 1106, because
// the exchange code computes them.
const qzEditDialogSpec kHudDialog = {242,
                                     u"HUD Link",
                                     u"MS Shell Dlg",
                                     8,
                                     248,
                                     161,
                                     {
                                         {1033, K::DropDownCombo, u""},
                                         {1101, K::DropDownCombo, u""},
                                         {1103, K::Edit, u"Color:"},
                                         {1104, K::Edit, u""},
                                         {1105, K::Edit, u""},
                                         {1106, K::Edit, u""},
                                         {1111, K::Edit, u"Image"},
                                         {1, K::DefaultButton, u"OK"},
                                         {2, K::Button, u"Cancel"},
                                     }};

const qzEditDialogSpec kHurtDialog = {255,
                                      u"Hurt Entity",
                                      u"MS Sans Serif",
                                      8,
                                      187,
                                      94,
                                      {
                                          {1100, K::Edit, u"Damage"},
                                          {1033, K::DropDownCombo, u"Type"},
                                          {1, K::DefaultButton, u"OK"},
                                          {2, K::Button, u"Cancel"},
                                      }};

const qzEditDialogSpec kSkyDialog = {286,
                                     u"Load Sky",
                                     u"MS Sans Serif",
                                     8,
                                     180,
                                     73,
                                     {
                                         {1097, K::Edit, u""},
                                         {1, K::DefaultButton, u"OK"},
                                         {2, K::Button, u"Cancel"},
                                     }};

// Only the two closing buttons are listed, so there is no value to exchange.
const qzEditDialogSpec kModCharacterDialog = {256,
                                              u"Dialog",
                                              u"MS Sans Serif",
                                              8,
                                              186,
                                              95,
                                              {
                                                  {1, K::DefaultButton, u"OK"},
                                                  {2, K::Button, u"Cancel"},
                                              }};

// The float nearest 1/255: what a typed colour is multiplied by.
constexpr float kByteToUnit = 1.0f / 255.0f;

// Carries the HUD settings while the dialog is open. Its colour is on the 0 to 255 scale, unlike
// the node's; the initial values of 1 are overwritten by EditSettings before the dialog runs.
class CHUDLinkDlg : public qzEditDialog {
 public:
  CHUDLinkDlg() : qzEditDialog(kHudDialog) {}
  int32_t kind = 0, mode = 0;
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  qzWideString image;

  bool OnInitDialog() override {
    qzEditDialog::OnInitDialog();
    FillCombo(Control(1033), g_editorHudKinds);
    FillCombo(Control(1101), g_editorHudModes);
    // Must follow the two FillCombo calls: an index can only be selected in a combo that already
    // has its rows.
    UpdateData(false);
    return true;
  }

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_CBIndex(dx, 1033, kind);
    DDX_CBIndex(dx, 1101, mode);
    // i runs from 0 to 3 and reaches controls 1103, 1104, 1105 and 1106, which hold red, green,
    // blue and alpha in the order EditSettings loads them.
    for (int i = 0; i < 4; ++i) DDX_Text(dx, 1103 + i, colour[i]);
    DDX_Text(dx, 1111, image);
  }
};

class CHurtEntityDlg : public qzEditDialog {
 public:
  CHurtEntityDlg() : qzEditDialog(kHurtDialog) {}
  float damage = 0.0f;
  int32_t type = 0;

  bool OnInitDialog() override {
    qzEditDialog::OnInitDialog();
    FillCombo(Control(1033), g_editorDamageTypes);
    // Sent again after the fill, so that the stored damage type finds its row in the combo.
    UpdateData(false);
    return true;
  }

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Text(dx, 1100, damage);
    DDX_CBIndex(dx, 1033, type);
  }
};

// There is no combo to fill, so the inherited OnInitDialog is enough.
class CLoadSkyDlg : public qzEditDialog {
 public:
  CLoadSkyDlg() : qzEditDialog(kSkyDialog) {}
  qzWideString sky;

 protected:
  void DoDataExchange(qzDataExchange& dx) override { DDX_Text(dx, 1097, sky); }
};

class CModifyCharacterDlg : public qzEditDialog {
 public:
  CModifyCharacterDlg() : qzEditDialog(kModCharacterDialog) {}
};

}  // namespace

// ---------------------------------------------------------------- HUD link
qzEditHUDLink::qzEditHUDLink() {
  // Both lists must be filled before UpdateLabel runs below, since it looks up its texts in them.
  FillOnce(g_editorHudKinds, {u"Space 1", u"Space 2", u"Map", u"Weapon", u"Arrow"});
  FillOnce(g_editorHudModes, {u"Increment", u"Decrement", u"Inc/Max"});
  label.SetLineCount(3);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  // The subject kind feeds the sources list, while normal links go to targets.
  BindLinkList(&sources, kLinkSubject);
}

// Writes three lines: with kind 1 and textMode 2 the label reads the image name, "Space 2" and
// "Inc/Max".
void qzEditHUDLink::UpdateLabel() {
  label.SetLine(imageName, 0);
  label.SetLine(ListText(g_editorHudKinds, kind), 1);
  label.SetLine(ListText(g_editorHudModes, textMode), 2);
  SetBlueColours(*this);
}

bool qzEditHUDLink::EditSettings(qzEditUi& ui) {
  CHUDLinkDlg d;
  d.image = imageName;
  // The channels are separate members, so they are put in an array in the same order as the
  // dialog's boxes before scaling; a stored 1.0 appears as 255.
  const float stored[4] = {colour.r, colour.g, colour.b, colour.a};
  for (int i = 0; i < 4; ++i) d.colour[i] = stored[i] * 255.0f;
  d.kind = kind;
  d.mode = textMode;
  if (d.DoModal(ui) != kIdOk) return false;
  imageName = d.image;
  // Back to the node's scale, where 255 becomes about 1.0 and a typed 51 becomes about 0.2.
  colour.r = d.colour[0] * kByteToUnit;
  colour.g = d.colour[1] * kByteToUnit;
  colour.b = d.colour[2] * kByteToUnit;
  colour.a = d.colour[3] * kByteToUnit;
  TakeIndex(d.kind, kind);
  TakeIndex(d.mode, textMode);
  UpdateLabel();
  return true;
}

// ------------------------------------------------------------ hurt entity
qzEditHurtEntity::qzEditHurtEntity() {
  // The label shows only the amount of damage; this list is for the type combo of the dialog.
  FillOnce(g_editorDamageTypes, {u"Fire", u"Explosion", u"Bullet", u"Hit"});
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  // The names cross over here: a subject link sets the single damageSource, while the subjects
  // list is filled by links of the target kind.
  BindLinkField(&damageSource, kLinkSubject);
  BindLinkList(&subjects, kLinkTarget);
  skipTargetCheck = 1;
}

void qzEditHurtEntity::UpdateLabel() {
  // Rounded for display only: a damage of 12.345 keeps its value in the node and in the dialog's
  // field.
  label.FormatLine(0, "Damage = %.2f", damage);
  SetBlueColours(*this);
}

bool qzEditHurtEntity::EditSettings(qzEditUi& ui) {
  CHurtEntityDlg d;
  d.type = damageType;
  d.damage = damage;
  if (d.DoModal(ui) != kIdOk) return false;
  TakeIndex(d.type, damageType);
  damage = d.damage;
  UpdateLabel();
  return true;
}

// --------------------------------------------------------------- load sky
qzEditLoadSky::qzEditLoadSky() {
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

void qzEditLoadSky::UpdateLabel() {
  label.SetLine(skyName, 0);
  SetBlueColours(*this);
}

bool qzEditLoadSky::EditSettings(qzEditUi& ui) {
  CLoadSkyDlg d;
  d.sky = skyName;
  if (d.DoModal(ui) != kIdOk) return false;
  skyName = d.sky;
  UpdateLabel();
  return true;
}

// ------------------------------------------------------- modify character
qzEditModCharacter::qzEditModCharacter() {
  title = u"Modify Character";
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  skipTargetCheck = 1;
}

// Sets no text, only colours. The one line of this label is written in EditSettings.
void qzEditModCharacter::UpdateLabel() { SetBlueColours(*this); }

bool qzEditModCharacter::EditSettings(qzEditUi& ui) {
  CModifyCharacterDlg d;
  if (d.DoModal(ui) != kIdOk) return false;
  // An empty text blanks the single label line; no other field of the node changes on OK.
  label.SetLine(qzWideString(), 0);
  UpdateLabel();
  return true;
}

// ------------------------------------------------------------- near event
qzEditNearEvent::qzEditNearEvent() {
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

void qzEditNearEvent::UpdateLabel() {
  label.SetLine(ReferTargetLine(referToTarget), 0);
  SetBlueColours(*this);
}

// Follows the same rule as the enter and leave events, so a change to AcceptsFromVolume changes
// this node too.
bool qzEditNearEvent::AcceptsLinkFrom(qzEditNode* source, int32_t kind) { return AcceptsFromVolume(source, kind); }

bool qzEditNearEvent::EditSettings(qzEditUi& ui) {
  // The dialog works on the node's own field through the pointer, so there is nothing to copy back
  // here.
  if (!RunEnterLeaveDialog(ui, &referToTarget)) return false;
  UpdateLabel();
  return true;
}

// ----------------------------------------------------- player-car trigger
// Its lists are bound as well as its own link code kept, so its links are
// drawn, picked and deleted like any other node's.
qzEditPlayerCarTrigger::qzEditPlayerCarTrigger() {
  label.SetLineCount(1);
  UpdateLabel();
  // Two lists share the normal kind, so the kind alone can't tell where a new link belongs;
  // AddLink and RemoveLink ask EventListFor.
  BindLinkList(&enterList, kLinkNormal);
  BindLinkList(&leaveList, kLinkNormal);
  // Unlike the other nodes here, targets holds the subject links, not the normal ones.
  BindLinkList(&targets, kLinkSubject);
}

void qzEditPlayerCarTrigger::UpdateLabel() { SetBlueColours(*this); }

// Stores the target's entity id in the list picked by kind and, for normal links, by the target
// itself. A null target, another kind or a normal target without a list adds nothing. Duplicates
// are not checked: adding the same link twice stores the id twice.
void qzEditPlayerCarTrigger::AddLink(qzEditNode* target, int32_t kind) {
  if (!target) return;
  std::vector<int32_t>* list = kind == kLinkNormal    ? EventListFor(target, enterList, leaveList)
                               : kind == kLinkSubject ? &targets
                                                      : nullptr;
  if (list) list->push_back(target->EntityId());
}

void qzEditPlayerCarTrigger::RemoveLink(qzEditNode* target, int32_t kind) {
  if (!target) return;
  // The choice has to match the one in AddLink, or a link would be searched for in a list that
  // never received it.
  std::vector<int32_t>* list = kind == kLinkNormal    ? EventListFor(target, enterList, leaveList)
                               : kind == kLinkSubject ? &targets
                                                      : nullptr;
  if (list) RemoveFirst(*list, target->EntityId());
}

bool qzEditPlayerCarTrigger::CanLinkTo(qzEditNode* target, int32_t kind) {
  if (kind != kLinkNormal) return true;
  std::vector<int32_t> enter, leave;
  return EventListFor(target, enter, leave) != nullptr;
}

// The dialog's box belongs to no field here: it starts unticked and OK only
// repaints.
bool qzEditPlayerCarTrigger::EditSettings(qzEditUi& ui) {
  if (!RunEnterLeaveDialog(ui, nullptr)) return false;
  UpdateLabel();
  return true;
}
