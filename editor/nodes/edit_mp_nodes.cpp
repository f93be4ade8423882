/*
 * Implements the editor nodes for network team missions: car creation, the score menu and the
 * score action. The car and action nodes copy their fields into a dialog and take them back only
 * after OK, then refresh the label; the score menu has no settings to edit. The action names live
 * in one global list that the first action node fills, and both the node labels and the action
 * combo read from it.
 */
#include "editor/nodes/edit_mp_nodes.h"

#include "editor/nodes/node_common.h"

// The dialog can rely on this list being filled, because it is run from the EditSettings of an
// action node, whose constructor fills it.
std::vector<qzWideString> g_editorMPActions;

namespace {

using K = qzEditControlKind;

// Every id except those of the two buttons is paired with a member in
// CMPCreateCarDlg::DoDataExchange; keep the two lists in step.
const qzEditDialogSpec kMPCreateCarDialog = {290,
                                             u"MP Create Car",
                                             u"MS Sans Serif",
                                             8,
                                             219,
                                             191,
                                             {
                                                 {1097, K::Edit, u"Velocity "},
                                                 {1100, K::Edit, u"HP"},
                                                 {1102, K::Edit, u"Max HP"},
                                                 {1036, K::CheckBox, u"Turn on horn"},
                                                 {1038, K::CheckBox, u"Turn on lights"},
                                                 {1103, K::Edit, u"Driver"},
                                                 {1104, K::Edit, u"Priority"},
                                                 {1039, K::CheckBox, u"Random Locations"},
                                                 {1, K::DefaultButton, u"OK"},
                                                 {2, K::Button, u"Cancel"},
                                             }};

// The combo 1033 has no entries in the spec. They are added in OnInitDialog, because the names are
// held in a list built at run time.
const qzEditDialogSpec kMPActionDialog = {292,
                                          u"MP Action",
                                          u"MS Shell Dlg",
                                          8,
                                          186,
                                          90,
                                          {
                                              {1033, K::DropDownCombo, u""},
                                              {1101, K::Edit, u""},
                                              {1, K::DefaultButton, u"OK"},
                                              {2, K::Button, u"Cancel"},
                                          }};

class CMPCreateCarDlg : public qzEditDialog {
 public:
  CMPCreateCarDlg() : qzEditDialog(kMPCreateCarDialog) {}
  // velocity is a single number here, the z component of the node's vector.
  float velocity = 0.0f, hp = 0.0f, maxHp = 0.0f, priority = 0.0f;
  int32_t horn = 0, lights = 0, randomLocations = 0;
  qzWideString driver;

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Text(dx, 1097, velocity);
    DDX_Text(dx, 1100, hp);
    DDX_Text(dx, 1102, maxHp);
    DDX_Check(dx, 1036, horn);
    DDX_Check(dx, 1038, lights);
    DDX_Text(dx, 1103, driver);
    DDX_Text(dx, 1104, priority);
    DDX_Check(dx, 1039, randomLocations);
  }
};

class CMPActionDlg : public qzEditDialog {
 public:
  CMPActionDlg() : qzEditDialog(kMPActionDialog) {}
  // action is an index into g_editorMPActions, which is also the value the node stores as its
  // kind.
  int32_t action = 0, amount = 0;

  bool OnInitDialog() override {
    qzEditDialog::OnInitDialog();
    FillCombo(Control(1033), g_editorMPActions);
    // The stored action can be shown only once the combo has entries, so the members are sent to
    // the controls again after filling.
    UpdateData(false);
    return true;
  }

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_CBIndex(dx, 1033, action);
    DDX_Text(dx, 1101, amount);
  }
};

}  // namespace

// ------------------------------------------------------------ create car
qzEditMPCreateCar::qzEditMPCreateCar() {
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  // Start locations are bound under the subject kind, apart from the nodes in targets.
  BindLinkList(&locations, kLinkSubject);
}

void qzEditMPCreateCar::UpdateLabel() {
  label.SetLine(qzWideString(u"RandomLocations = ") + BoolText(randomLocations), 0);
  SetBlueColours(*this);
}

// Only the speed along the car's own axis is edited: OK clears the others.
bool qzEditMPCreateCar::EditSettings(qzEditUi& ui) {
  CMPCreateCarDlg d;
  d.velocity = velocity.z;
  d.hp = health;
  d.maxHp = maxHealth;
  d.horn = horn ? 1 : 0;
  d.lights = lights ? 1 : 0;
  d.driver = driverModel;
  d.priority = priority;
  d.randomLocations = randomLocations ? 1 : 0;
  if (d.DoModal(ui) != kIdOk) return false;
  // A stored velocity of (1, 0, 5) opens as 5 and, confirmed without a change, is saved as (0, 0,
  // 5).
  velocity = qzVector3(0.0f, 0.0f, d.velocity);
  health = d.hp;
  maxHealth = d.maxHp;
  horn = Flag(d.horn);
  lights = Flag(d.lights);
  driverModel = d.driver;
  priority = d.priority;
  randomLocations = Flag(d.randomLocations);
  // The label shows randomLocations, which may just have changed.
  UpdateLabel();
  return true;
}

// ------------------------------------------------------------ score menu
qzEditMPScoreMenu::qzEditMPScoreMenu() {
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  // The teams are subject links, so they do not mix with the nodes in targets.
  BindLinkList(&teams, kLinkSubject);
}

// Writes no text, since the node has no setting to show; only the colours are applied.
void qzEditMPScoreMenu::UpdateLabel() { SetBlueColours(*this); }

// ---------------------------------------------------------------- action
qzEditMPAction::qzEditMPAction() {
  // Must come before UpdateLabel, which looks up the name of kind in this list. The order is the
  // stored action value, from 0 for Add score to 6 for End game, so new names belong at the end.
  FillOnce(g_editorMPActions,
           {u"Add score", u"Del score", u"Add death", u"Del death", u"Add kill", u"Del kill", u"End game"});
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  BindLinkList(&subjects, kLinkSubject);
  // The entity source is a single field rather than a list, which is why AcceptsLink allows just
  // one target link.
  BindLinkField(&entitySource, kLinkTarget);
  skipTargetCheck = 1;
}

// An action a file holds past the list shows as its number.
void qzEditMPAction::UpdateLabel() {
  label.SetLine(ListText(g_editorMPActions, kind), 0);
  SetBlueColours(*this);
}

// A target link is refused while the field already holds one, so an existing entity source is not
// replaced by a second link. Normal and subject links have no such limit, and other kinds are
// refused.
bool qzEditMPAction::AcceptsLink(int32_t kind) {
  if (kind == kLinkTarget) return !LinkFieldSet(kLinkTarget);
  return kind == kLinkNormal || kind == kLinkSubject;
}

// A typed action that names no entry keeps the stored one.
bool qzEditMPAction::EditSettings(qzEditUi& ui) {
  CMPActionDlg d;
  d.action = kind;
  d.amount = value;
  if (d.DoModal(ui) != kIdOk) return false;
  TakeIndex(d.action, kind);
  // The amount is taken on OK even when the action text matched no entry and kind stayed as it
  // was.
  value = d.amount;
  UpdateLabel();
  return true;
}
