/*
 * Implements the canvas nodes of a race's checkpoint and finish. The constructors bind each link
 * kind to a list of the game node itself, so links drawn in the editor land in the node's own
 * members. EditSettings works on a dialog object whose DoDataExchange pairs members with control
 * ids, and the node changes only after OK. The finish has one extra duty: it strikes itself from
 * the global list of finishes as soon as it is built.
 */
#include "editor/nodes/edit_race_nodes.h"

#include <algorithm>

#include "editor/nodes/node_common.h"

namespace {

using K = qzEditControlKind;

// Ids do not follow the rows: the sound is 1103 and the HUD below it 1102. Match a row to
// DoDataExchange by its number.
const qzEditDialogSpec kCheckpointDialog = {293,
                                            u"Checkpoint",
                                            u"MS Shell Dlg",
                                            8,
                                            300,
                                            185,
                                            {
                                                {1101, K::Edit, u"Mesh"},
                                                {1103, K::Edit, u"Sound"},
                                                {1102, K::Edit, u"HUD"},
                                                {1033, K::CheckBox, u"Always Visible"},
                                                {1120, K::Edit, u"Time"},
                                                {1034, K::CheckBox, u"Hidden"},
                                                {1035, K::CheckBox, u"Silent"},
                                                {1, K::DefaultButton, u"OK"},
                                                {2, K::Button, u"Cancel"},
                                            }};

// Id 1120 is the bonus name here but the time in the checkpoint dialog, so exchange lines cannot
// be copied from one class to the other.
const qzEditDialogSpec kFinishDialog = {295,
                                        u"Finish",
                                        u"MS Shell Dlg",
                                        8,
                                        275,
                                        89,
                                        {
                                            {1119, K::Edit, u"LapCount"},
                                            {1120, K::Edit, u"Bonus name"},
                                            {1121, K::Edit, u"Bonus text"},
                                            {1, K::DefaultButton, u"OK"},
                                            {2, K::Button, u"Cancel"},
                                        }};

// There is no combo to fill, so OnInitDialog is left to the base class, unlike in the pedestrian
// dialogs.
class CCheckpointDlg : public qzEditDialog {
 public:
  CCheckpointDlg() : qzEditDialog(kCheckpointDialog) {}
  qzWideString mesh, sound, hud;
  int32_t alwaysVisible = 0, hidden = 0, silent = 0;
  float time = 0.0f;

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Text(dx, 1101, mesh);
    DDX_Text(dx, 1103, sound);
    DDX_Text(dx, 1102, hud);
    DDX_Check(dx, 1033, alwaysVisible);
    DDX_Text(dx, 1120, time);
    DDX_Check(dx, 1034, hidden);
    DDX_Check(dx, 1035, silent);
  }
};

class CFinishDlg : public qzEditDialog {
 public:
  CFinishDlg() : qzEditDialog(kFinishDialog) {}
  // bonusText is a number, the key kept in bonusTextKey, and not the text itself; only the bonus
  // name is exchanged as a string.
  int32_t laps = 0, bonusText = 0;
  qzWideString bonusName;

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Text(dx, 1119, laps);
    DDX_Text(dx, 1120, bonusName);
    DDX_Text(dx, 1121, bonusText);
  }
};

}  // namespace

// ------------------------------------------------------------- checkpoint
qzEditCheckpoint::qzEditCheckpoint() {
  // Two lines, for the indexes 0 and 1 that UpdateLabel writes, so the count is set before the
  // first call.
  label.SetLineCount(2);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  BindLinkList(&alternates, kLinkAlternate);
  skipTargetCheck = 1;
}

void qzEditCheckpoint::UpdateLabel() {
  // Rounded for display only: a time of 12.5 reads "Time = 12.50", while the node keeps the value
  // as typed.
  label.FormatLine(0, "Time = %.2f", time);
  label.SetLine(qzWideString(u"Hidden = ") + BoolText(hidden), 1);
  SetBlueColours(*this);
}

// Position and rotation are taken as sent. The pedestrian node adds a half turn at this point; a
// checkpoint keeps the sender's heading.
void qzEditCheckpoint::SetOrientation(qzTriggerSendOrientation* payload) {
  position = payload->position;
  rotation = payload->rotation;
}

bool qzEditCheckpoint::EditSettings(qzEditUi& ui) {
  CCheckpointDlg d;
  d.mesh = modelName;
  d.sound = soundName;
  d.hud = hudName;
  d.alwaysVisible = alwaysVisible ? 1 : 0;
  d.time = time;
  d.hidden = hidden ? 1 : 0;
  d.silent = silent ? 1 : 0;
  if (d.DoModal(ui) != kIdOk) return false;
  modelName = d.mesh;
  soundName = d.sound;
  hudName = d.hud;
  alwaysVisible = Flag(d.alwaysVisible);
  hidden = Flag(d.hidden);
  time = d.time;
  silent = Flag(d.silent);
  // The label shows the time and the hidden flag, so it is rebuilt once both are stored.
  UpdateLabel();
  return true;
}

// ----------------------------------------------------------------- finish
// The racers come from the subject links, a lap fires the target links and a
// race no human won fires the alternate links.
qzEditFinish::qzEditFinish() {
  // The qzFinish part is fully built before this body runs, so an entry it made for itself is
  // already there to remove. std::remove moves the other entries down in their order and erase
  // cuts off the tail; a list without this node stays as it is.
  qzFinishList.erase(std::remove(qzFinishList.begin(), qzFinishList.end(), static_cast<qzFinish*>(this)),
                     qzFinishList.end());
  label.SetLineCount(2);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  BindLinkList(&racerSources, kLinkSubject);
  BindLinkList(&lapTargets, kLinkTarget);
  BindLinkList(&loseTargets, kLinkAlternate);
  skipTargetCheck = 1;
}

// Refreshes the colours only; no text is written into the two label lines.
void qzEditFinish::UpdateLabel() { SetBlueColours(*this); }

void qzEditFinish::Load(qzSerializeLoad* reader) {
  LoadFields(reader);
  // Follows the read, so that the node's look is refreshed with the loaded fields in place.
  UpdateLabel();
}

// Lap counts below 1 are kept as typed; the race drives one lap then.
bool qzEditFinish::EditSettings(qzEditUi& ui) {
  CFinishDlg d;
  d.laps = lapCount;
  d.bonusName = bonusModelName;
  d.bonusText = bonusTextKey;
  if (d.DoModal(ui) != kIdOk) return false;
  lapCount = d.laps;
  bonusModelName = d.bonusName;
  bonusTextKey = d.bonusText;
  UpdateLabel();
  return true;
}
