/*
 * Implements the mission root node and the dialog that edits the mission header. EditSettings
 * copies the header into CMissionDlg, spreading the team records over four fixed slots, and after
 * OK gathers the slots back into the teams list. Inside the dialog, OnInitDialog fills the car
 * lists and the AI mode combo, DoDataExchange carries the simple fields, and OnOK collects the
 * selected cars, which the data exchange leaves out. Links from the root are kept as entity ids in
 * targets.
 */
#include "editor/nodes/edit_mission.h"

#include <algorithm>

#include "engine/files/file_system.h"

namespace {

using K = qzEditControlKind;

// The ids of the four team blocks are not consecutive: the fourth team's name is 1104, because
// 1103 is the mission description. The code therefore reaches them through the id tables in the
// header, which must list the teams in the same order, red, blue, green, gold.
const qzEditDialogSpec kMissionDialog = {289,
                                         u"Mission",
                                         u"MS Sans Serif",
                                         8,
                                         313,
                                         457,
                                         {
                                             {1097, K::Edit, u"Name"},
                                             {1103, K::Edit, u"Description"},
                                             {1116, K::Edit, u"Internal Name"},
                                             {1111, K::Edit, u"Image Name"},
                                             {1115, K::CheckBox, u"Allow Start"},
                                             {1119, K::CheckBox, u"Pause On Start"},
                                             {kNoControlId, K::GroupBox, u"Multiplay"},
                                             {1117, K::CheckBox, u"Multiplay"},
                                             {1033, K::CheckBox, u"Red Team"},
                                             {1100, K::Edit, u"Name"},
                                             {1118, K::MultiSelectList, u""},
                                             {1034, K::CheckBox, u"Blue Team"},
                                             {1101, K::Edit, u"Name"},
                                             {1090, K::MultiSelectList, u""},
                                             {1035, K::CheckBox, u"Green Team"},
                                             {1102, K::Edit, u"Name"},
                                             {1089, K::MultiSelectList, u""},
                                             {1036, K::CheckBox, u"Gold Team"},
                                             {1104, K::Edit, u"Name"},
                                             {1091, K::MultiSelectList, u""},
                                             {kNoControlId, K::GroupBox, u"Rush"},
                                             {1105, K::Edit, u"Respect"},
                                             {1106, K::Edit, u"Money"},
                                             {1107, K::Edit, u"Contacts"},
                                             {1138, K::DropDownCombo, u"AI Mode"},
                                             {1120, K::CheckBox, u"Play once"},
                                             {kNoControlId, K::Label, u"Forced cars:"},
                                             {1108, K::Edit, u""},
                                             {1110, K::Edit, u""},
                                             {1121, K::Edit, u""},
                                             {1123, K::Edit, u""},
                                             {kNoControlId, K::Label, u"Forced colors"},
                                             {1109, K::Edit, u""},
                                             {1112, K::Edit, u""},
                                             {1122, K::Edit, u""},
                                             {1124, K::Edit, u""},
                                             {1, K::DefaultButton, u"OK"},
                                             {2, K::Button, u"Cancel"},
                                         }};

// The place in this list is the stored aiMode: 0 is Equal Type and 4 is Lower Class. Append new
// modes at the end, since an insertion would change what existing missions mean.
const char16_t* const kAiModes[] = {u"Equal Type", u"Equal Color", u"Equal Class", u"Higher Class", u"Lower Class"};

// The forced colours are shown one higher than stored; the sums wrap so that
// any stored value, one from a file included, comes back unchanged.
int32_t Shifted(int32_t value, int32_t by) {
  // Unsigned sums wrap, where signed overflow would be undefined. A stored -1 is shown as 0; a
  // stored 2147483647 is shown as -2147483648, and adding -1 on the way back restores it.
  return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(by));
}

}  // namespace

qzEditMission::qzEditMission() {
  // CanLinkTo accepts only targets whose nodeKind is 0, so this value is what keeps one root from
  // linking to another.
  nodeKind = kMissionNodeKind;
  title = u"Mission";
  SetSelectedBodyColour(qzRGB(255, 0, 0));
  SetBodyColour(qzRGB(128, 0, 0));
  SetLabelColour(qzRGB(255, 255, 255));
  SetTitleColour(qzRGB(255, 255, 255));
  BindLinkList(&targets, kLinkNormal);
}

// Duplicates are not filtered: linking the same node twice stores its id twice, and each
// RemoveLink takes out one of them. A null target is ignored.
void qzEditMission::AddLink(qzEditNode* target, int32_t) {
  if (target) targets.push_back(target->EntityId());
}

void qzEditMission::RemoveLink(qzEditNode* target, int32_t) {
  if (!target) return;
  auto it = std::find(targets.begin(), targets.end(), target->EntityId());
  // Only the first match goes. The test is needed because erasing the end iterator is undefined
  // when the node was never linked.
  if (it != targets.end()) targets.erase(it);
}

bool qzEditMission::CanLinkTo(qzEditNode* target, int32_t kind) {
  // The cast gives null for a null target as well as for a node that is not a label node, so both
  // are refused below.
  const auto* node = dynamic_cast<qzEditLabelNode*>(target);
  return kind == kLinkNormal && node && node->nodeKind == 0;
}

bool qzEditMission::EditSettings(qzEditUi& ui) {
  CMissionDlg dialog;
  dialog.pauseOnStart = pauseOnStart;
  dialog.allowStart = allowStart;
  dialog.missionName = missionName;
  dialog.missionDescription = missionDescription;
  dialog.internalName = internalName;
  dialog.imageName = imageName;
  dialog.multiplay = multiplayer;
  // A later record of a team stands for it.
  for (const qzStartTeam& team : teams) {
    // The index subscripts four-element arrays in the next lines, so records outside 0 to 3 have
    // to be skipped first.
    if (team.index < 0 || team.index > 3) continue;
    dialog.teamOn[team.index] = 1;
    dialog.teamName[team.index] = team.name;
    dialog.teamCars[team.index] = team.names;
  }
  dialog.respect = respect;
  dialog.money = money;
  dialog.contacts = contacts;
  dialog.aiMode = aiMode;
  dialog.playOnce = playOnce;
  for (int i = 0; i < 4; ++i) {
    dialog.forcedName[i] = forcedCars[i].name;
    dialog.forcedColour[i] = Shifted(forcedCars[i].colour, 1);
  }
  // Nothing in the node has been written up to here, so Cancel needs no undo.
  if (dialog.DoModal(ui) != kIdOk) return false;

  // Check states are reduced to exactly 0 or 1 before they are stored.
  pauseOnStart = dialog.pauseOnStart ? 1 : 0;
  allowStart = dialog.allowStart ? 1 : 0;
  missionName = dialog.missionName;
  missionDescription = dialog.missionDescription;
  internalName = dialog.internalName;
  imageName = dialog.imageName;
  multiplayer = dialog.multiplay ? 1 : 0;
  // The four team blocks in team order; records of teams the dialog has no
  // block for stay after them as they were.
  std::vector<qzStartTeam> kept;
  // These records must be set aside before the clear below, which would destroy them.
  for (const qzStartTeam& team : teams)
    if (team.index < 0 || team.index > 3) kept.push_back(team);
  teams.clear();
  // The result has one record per ticked team. Stored indices 2, 7, 0, 2 come out as 0, 2, 7, with
  // the data of the second 2. Unticking a team drops its name and cars with it.
  for (int32_t t = 0; t < 4; ++t)
    if (dialog.teamOn[t]) teams.push_back(qzStartTeam{t, dialog.teamName[t], dialog.teamCars[t]});
  teams.insert(teams.end(), kept.begin(), kept.end());
  respect = dialog.respect;
  money = dialog.money;
  contacts = dialog.contacts;
  // A typed mode that names no entry keeps the stored one.
  if (dialog.aiMode >= 0) aiMode = dialog.aiMode;
  playOnce = dialog.playOnce ? 1 : 0;
  for (int i = 0; i < 4; ++i) {
    forcedCars[i].name = dialog.forcedName[i];
    // Takes off the 1 that was added for display, so an untouched colour returns to its stored
    // value.
    forcedCars[i].colour = Shifted(dialog.forcedColour[i], -1);
  }
  return true;
}

CMissionDlg::CMissionDlg() : qzEditDialog(kMissionDialog) {}

// One list of pairings serves both directions, filling the controls and reading them back. The
// team car lists are absent: OnInitDialog selects their entries and OnOK reads them.
void CMissionDlg::DoDataExchange(qzDataExchange& dx) {
  DDX_Text(dx, 1097, missionName);
  DDX_Text(dx, 1103, missionDescription);
  DDX_Text(dx, 1116, internalName);
  DDX_Text(dx, 1111, imageName);
  DDX_Check(dx, 1115, allowStart);
  DDX_Check(dx, 1119, pauseOnStart);
  DDX_Check(dx, 1117, multiplay);
  for (int t = 0; t < 4; ++t) DDX_Check(dx, kTeamCheckIds[t], teamOn[t]);
  for (int t = 0; t < 4; ++t) DDX_Text(dx, kTeamNameIds[t], teamName[t]);
  DDX_Text(dx, 1105, respect);
  DDX_Text(dx, 1106, money);
  DDX_Text(dx, 1107, contacts);
  DDX_CBIndex(dx, kAiModeId, aiMode);
  DDX_Check(dx, 1120, playOnce);
  for (int i = 0; i < 4; ++i) DDX_Text(dx, kForcedNameIds[i], forcedName[i]);
  for (int i = 0; i < 4; ++i) DDX_Text(dx, kForcedColourIds[i], forcedColour[i]);
}

bool CMissionDlg::OnInitDialog() {
  qzEditDialog::OnInitDialog();
  std::vector<qzWideString> files;
  qzFileSystem::List(files, u"Vehicles\\*.QZC", false, true);
  for (const qzWideString& file : files) {
    // size() is unsigned, so without this test a name shorter than four characters would wrap the
    // subtraction below to a huge length.
    if (file.size() < 4) continue;
    // Cuts off the four characters of the extension: ABC.QZC becomes ABC, the form in which
    // teamCars holds its names.
    const qzWideString car = file.substr(0, file.size() - 4);
    for (int t = 0; t < 4; ++t) {
      qzEditControl* list = Control(kTeamListIds[t]);
      // The selection uses the index AddString returns rather than a running count, so it does not
      // depend on where the list places the entry.
      const int32_t index = list->AddString(car);
      if (std::find(teamCars[t].begin(), teamCars[t].end(), car) != teamCars[t].end()) list->SetSel(index, true);
    }
  }
  qzEditControl* modes = Control(kAiModeId);
  for (const char16_t* mode : kAiModes) modes->AddString(mode);
  // Again, now that the combo has entries to show the stored mode with.
  UpdateData(false);
  return true;
}

// Rebuilds each team's cars from its list selection before the base class takes over. The old
// names are cleared first, so deselected cars go and the rest are not doubled. Cars are gathered
// for unticked teams too, but EditSettings then ignores them.
void CMissionDlg::OnOK() {
  for (int t = 0; t < 4; ++t) {
    const qzEditControl* list = Control(kTeamListIds[t]);
    teamCars[t].clear();
    for (int32_t index : list->GetSelItems()) teamCars[t].push_back(list->items[static_cast<size_t>(index)]);
  }
  qzEditDialog::OnOK();
}
