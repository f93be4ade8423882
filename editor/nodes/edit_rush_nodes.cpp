/*
 * Implements the canvas nodes of the rush player, the rush end game and the rush start. The player
 * and the start take themselves out of the game's global lists in their constructors, which run
 * after the game part of the node is built. Each Load hands over to the game node's own Load and
 * then sets the colours again. The player and the end game are edited through a dialog object that
 * is copied back only on OK; the start has nothing to edit.
 */
#include "editor/nodes/edit_rush_nodes.h"

#include <algorithm>

#include "editor/nodes/node_common.h"

namespace {

using K = qzEditControlKind;

const qzEditDialogSpec kRushCreatePlayerDialog = {296,
                                                  u"Create Rush Player",
                                                  u"MS Shell Dlg",
                                                  8,
                                                  246,
                                                  105,
                                                  {
                                                      {1097, K::Edit, u"Name"},
                                                      {1033, K::CheckBox, u"Allow AI"},
                                                      {1034, K::CheckBox, u"Allow Carselect"},
                                                      {1098, K::Edit, u"AI Name"},
                                                      {1, K::DefaultButton, u"OK"},
                                                      {2, K::Button, u"Cancel"},
                                                  }};

// The first three boxes hold whole numbers, the last two a car name each, although the node keeps
// a list of names for both.
const qzEditDialogSpec kRushEndGameDialog = {297,
                                             u"Rush end game",
                                             u"MS Shell Dlg",
                                             8,
                                             286,
                                             159,
                                             {
                                                 {1100, K::Edit, u"Respect"},
                                                 {1101, K::Edit, u"Money"},
                                                 {1102, K::Edit, u"Contacts"},
                                                 {1121, K::Edit, u"Earn car"},
                                                 {1122, K::Edit, u"Lose car"},
                                                 {1, K::DefaultButton, u"OK"},
                                                 {2, K::Button, u"Cancel"},
                                             }};

class CRushCreatePlayerDlg : public qzEditDialog {
 public:
  CRushCreatePlayerDlg() : qzEditDialog(kRushCreatePlayerDialog) {}
  qzWideString name;
  // aiName is an integer, the key stored in aiNameKey, whereas name is plain text, so the two name
  // boxes take different input.
  int32_t allowAI = 0, allowCarSelect = 0, aiName = 0;

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Text(dx, 1097, name);
    DDX_Check(dx, 1033, allowAI);
    DDX_Check(dx, 1034, allowCarSelect);
    DDX_Text(dx, 1098, aiName);
  }
};

// Carries a single name for each car list: LastName fills earnCar and loseCar before the dialog
// opens, and TakeLastName works them back into the lists after OK.
class CRushEndGameDlg : public qzEditDialog {
 public:
  CRushEndGameDlg() : qzEditDialog(kRushEndGameDialog) {}
  int32_t respect = 0, money = 0, contacts = 0;
  qzWideString earnCar, loseCar;

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Text(dx, 1100, respect);
    DDX_Text(dx, 1101, money);
    DDX_Text(dx, 1102, contacts);
    DDX_Text(dx, 1121, earnCar);
    DDX_Text(dx, 1122, loseCar);
  }
};

// Removes each entry equal to node and keeps the order of the rest; a node that is not listed
// changes nothing. Node is deduced from both arguments and must come out the same, so callers cast
// this to the game type: a qzEditRushStart pointer beside a list of qzRushStart pointers would not
// compile.
template <typename Node>
void LeaveList(std::vector<Node*>& list, Node* node) {
  list.erase(std::remove(list.begin(), list.end(), node), list.end());
}

// The dialog shows a list's last name; OK acts on that name only: a changed
// text replaces it, an empty one removes it, and the names before it stay.
// A list with no name gets the typed one.
void TakeLastName(std::vector<qzWideString>& list, const qzWideString& typed) {
  // With {A, B} in the list, typing C gives {A, C}, an empty box gives {A}, and leaving B alone
  // gives {A, B}. An empty list becomes {D} when D is typed and stays empty otherwise.
  if (list.empty()) {
    if (!typed.empty()) list.push_back(typed);
  } else if (typed.empty()) {
    // Uncovers the name before it, which the dialog shows next time: emptying a list of two names
    // takes two rounds of clearing the box and pressing OK.
    list.pop_back();
  } else {
    list.back() = typed;
  }
}

// The empty test must come first, as back() on an empty vector is undefined. The empty string it
// gives then shows as an empty box, and TakeLastName adds nothing if it stays so.
qzWideString LastName(const std::vector<qzWideString>& list) { return list.empty() ? qzWideString() : list.back(); }

}  // namespace

// ------------------------------------------------------------ rush player
qzEditRushCreatePlayer::qzEditRushCreatePlayer() {
  // Done here because the game part of the node, with whatever entry it made, exists by now.
  LeaveList(qzRushCreatePlayerList, static_cast<qzRushCreatePlayer*>(this));
  label.SetLineCount(2);
  SetBlueColours(*this);
  BindLinkList(&targets, kLinkNormal);
  skipTargetCheck = 1;
}

void qzEditRushCreatePlayer::Load(qzSerializeLoad* reader) {
  // Runs the game node's whole Load, unlike the finish node, which reads the fields only.
  qzRushCreatePlayer::Load(reader);
  SetBlueColours(*this);
}

bool qzEditRushCreatePlayer::EditSettings(qzEditUi& ui) {
  CRushCreatePlayerDlg d;
  d.name = name;
  d.allowAI = allowAI ? 1 : 0;
  d.allowCarSelect = allowCarSelect ? 1 : 0;
  d.aiName = aiNameKey;
  if (d.DoModal(ui) != kIdOk) return false;
  name = d.name;
  aiNameKey = d.aiName;
  allowAI = Flag(d.allowAI);
  allowCarSelect = Flag(d.allowCarSelect);
  SetBlueColours(*this);
  return true;
}

// -------------------------------------------------------- rush end game
qzEditRushEndGame::qzEditRushEndGame() {
  // There is no LeaveList call here, as this node is not struck from a game list like the other
  // two.
  label.SetLineCount(2);
  SetBlueColours(*this);
  BindLinkList(&targets, kLinkNormal);
  skipTargetCheck = 1;
}

void qzEditRushEndGame::Load(qzSerializeLoad* reader) {
  qzRushEndGame::Load(reader);
  SetBlueColours(*this);
}

bool qzEditRushEndGame::EditSettings(qzEditUi& ui) {
  CRushEndGameDlg d;
  d.respect = respect;
  d.money = money;
  d.contacts = contacts;
  d.earnCar = LastName(earnCars);
  d.loseCar = LastName(loseCars);
  if (d.DoModal(ui) != kIdOk) return false;
  respect = d.respect;
  money = d.money;
  contacts = d.contacts;
  // Reached only after OK, so a cancelled dialog neither replaces nor removes a name. The two
  // lists are handled apart: clearing the earned car leaves the lost ones as they are.
  TakeLastName(earnCars, d.earnCar);
  TakeLastName(loseCars, d.loseCar);
  SetBlueColours(*this);
  return true;
}

// ------------------------------------------------------------ rush start
qzEditRushStart::qzEditRushStart() {
  LeaveList(qzRushStartList, static_cast<qzRushStart*>(this));
  label.SetLineCount(3);
  SetBlueColours(*this);
  BindLinkList(&targets, kLinkNormal);
  // The target kind holds a list of players here, where the pedestrian nodes bind it to a single
  // field.
  BindLinkList(&players, kLinkTarget);
}

void qzEditRushStart::Load(qzSerializeLoad* reader) {
  qzRushStart::Load(reader);
  SetBlueColours(*this);
}

// Gives the same false as a cancelled dialog, since nothing was changed.
bool qzEditRushStart::EditSettings(qzEditUi&) { return false; }
