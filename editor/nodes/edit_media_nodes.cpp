/*
 * Implements the editor nodes for music, models, spawners and text notes, together with the
 * dialogs that edit them. Each EditSettings fills a dialog object from the node, runs it modally,
 * and copies the values back and rebuilds the label only after OK, so Cancel leaves the node as it
 * was. The dialogs are plain data: a spec lists the controls by id, and DoDataExchange ties those
 * ids to members. Both spawners go through one dialog helper that works on their shared settings
 * type. A node's label is set when it is constructed and has to be rebuilt whenever the fields it
 * shows change.
 */
#include "editor/nodes/edit_media_nodes.h"

#include "editor/nodes/node_common.h"

namespace {

using K = qzEditControlKind;

// The numeric ids are repeated in CPlayMusicDlg::DoDataExchange, so an id has to be changed in
// both places or the control loses its member.
const qzEditDialogSpec kMusicDialog = {287,
                                       u"Play Music",
                                       u"MS Sans Serif",
                                       8,
                                       186,
                                       95,
                                       {
                                           {1097, K::Edit, u""},
                                           {1113, K::Slider, u""},
                                           {1033, K::CheckBox, u"Immediate Stop"},
                                           {1, K::DefaultButton, u"OK"},
                                           {2, K::Button, u"Cancel"},
                                       }};

const qzEditDialogSpec kShowModelDialog = {241,
                                           u"Show Model",
                                           u"MS Shell Dlg",
                                           8,
                                           186,
                                           90,
                                           {
                                               {1100, K::Edit, u""},
                                               {1033, K::CheckBox, u"Collision"},
                                               {1, K::DefaultButton, u"OK"},
                                               {2, K::Button, u"Cancel"},
                                           }};

// Ids have a meaning only within one dialog: 1033 is the Type edit box here, but a check box in
// the music and model dialogs.
const qzEditDialogSpec kSpawnDialog = {284,
                                       u"Spawn Traffic",
                                       u"MS Sans Serif",
                                       8,
                                       209,
                                       153,
                                       {
                                           {1100, K::Edit, u"Spawn In"},
                                           {1101, K::Edit, u"Spawn Out"},
                                           {1102, K::Edit, u"Remove"},
                                           {1103, K::Edit, u"Count"},
                                           {1033, K::Edit, u"Type"},
                                           {1034, K::CheckBox, u"Full Start"},
                                           {1036, K::CheckBox, u"Instant Empty"},
                                           {1, K::DefaultButton, u"OK"},
                                           {2, K::Button, u"Cancel"},
                                       }};

// The caption carries kNoControlId because no data is exchanged with it.
const qzEditDialogSpec kTextNoteDialog = {133,
                                          u"Text note:",
                                          u"MS Sans Serif",
                                          8,
                                          263,
                                          86,
                                          {
                                              {kNoControlId, K::Label, u"Change the text of this note:"},
                                              {1000, K::MultiLineEdit, u""},
                                              {1, K::DefaultButton, u"OK"},
                                              {2, K::Button, u"Cancel"},
                                          }};

class CPlayMusicDlg : public qzEditDialog {
 public:
  CPlayMusicDlg() : qzEditDialog(kMusicDialog) {}
  qzWideString name;
  // position is a slider step from 0 to 100, not a volume; EditSettings converts in both
  // directions. The check state is an int because DDX_Check works on one here.
  int32_t position = 0, immediateStop = 0;

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Text(dx, 1097, name);
    DDX_Slider(dx, 1113, position);
    DDX_Check(dx, 1033, immediateStop);
  }
};

class CShowModelDlg : public qzEditDialog {
 public:
  CShowModelDlg() : qzEditDialog(kShowModelDialog) {}
  qzWideString model;
  int32_t collision = 0;

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Text(dx, 1100, model);
    DDX_Check(dx, 1033, collision);
  }
};

class CSpawnDlg : public qzEditDialog {
 public:
  CSpawnDlg() : qzEditDialog(kSpawnDialog) {}
  float spawnIn = 0.0f, spawnOut = 0.0f, remove = 0.0f;
  int32_t count = 0, type = 0, fullStart = 0, instantEmpty = 0;

  // From and To must cover the same fields. One missing from From would show the dialog's default
  // of 0, and To would then write that 0 over the stored value on OK.
  void From(const qzSpawnerSettings& s) {
    spawnIn = s.spawnIn;
    spawnOut = s.spawnOut;
    remove = s.remove;
    count = s.count;
    type = s.type;
    fullStart = s.fullStart ? 1 : 0;
    instantEmpty = s.instantEmpty ? 1 : 0;
  }
  void To(qzSpawnerSettings& s) const {
    s.spawnIn = spawnIn;
    s.spawnOut = spawnOut;
    s.remove = remove;
    s.count = count;
    s.type = type;
    // The check states go back through Flag, the reverse of the 1 or 0 that From sets.
    s.fullStart = Flag(fullStart);
    s.instantEmpty = Flag(instantEmpty);
  }

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Text(dx, 1100, spawnIn);
    DDX_Text(dx, 1101, spawnOut);
    DDX_Text(dx, 1102, remove);
    DDX_Text(dx, 1103, count);
    DDX_Text(dx, 1033, type);
    DDX_Check(dx, 1034, fullStart);
    DDX_Check(dx, 1036, instantEmpty);
  }
};

class CTextNoteDlg : public qzEditDialog {
 public:
  CTextNoteDlg() : qzEditDialog(kTextNoteDialog) {}
  qzWideString text;

 protected:
  void DoDataExchange(qzDataExchange& dx) override { DDX_Text(dx, 1000, text); }
};

// The dialog works on copies, and settings is written only after OK. A false result therefore
// means that nothing changed, and the callers skip the label update.
bool RunSpawnDialog(qzEditUi& ui, qzSpawnerSettings& settings) {
  CSpawnDlg d;
  d.From(settings);
  if (d.DoModal(ui) != kIdOk) return false;
  d.To(settings);
  return true;
}

}  // namespace

// The thousandth keeps a position the dialog stored from reading back one
// lower (20 is kept just under 0.2); a volume between positions still shows
// the one below. A volume outside 0 to 1 shows at the slider's end (NaN at
// 0): cast to an integer as it stood, it was undefined.
int32_t MusicSliderPosition(float volume) {
  // The negated test is deliberate: every ordered comparison with NaN is false, so NaN returns
  // here along with zero and negative volumes, while a plain "volume <= 0" would let it through to
  // the cast.
  if (!(volume > 0.0f)) return 0;
  if (volume >= 1.0f) return 100;
  // The cast drops the fraction: 0.555 becomes about 55.501 and gives 55. The two tests above keep
  // the product between 0 and about 100, so the cast is always in range.
  return static_cast<int32_t>(volume * 100.0f + 0.001f);
}
// Position 75 gives about 0.75. The result stays within 0 to 1 only for positions from 0 to 100,
// as nothing is clamped here.
float MusicSliderVolume(int32_t position) { return static_cast<float>(position) * 0.01f; }

// -------------------------------------------------------------- play music
qzEditPlayMusic::qzEditPlayMusic() {
  label.SetLineCount(1);
  UpdateLabel();
  // The list is bound by address, so the binding refers to this node's own targets member.
  BindLinkList(&targets, kLinkNormal);
}

// Has to run after each change of musicName; the constructor and EditSettings both do so.
void qzEditPlayMusic::UpdateLabel() {
  label.SetLine(musicName, 0);
  SetBlueColours(*this);
}

bool qzEditPlayMusic::EditSettings(qzEditUi& ui) {
  CPlayMusicDlg d;
  d.name = musicName;
  d.position = MusicSliderPosition(volume);
  d.immediateStop = immediateStop ? 1 : 0;
  if (d.DoModal(ui) != kIdOk) return false;
  musicName = d.name;
  immediateStop = Flag(d.immediateStop);
  // The slider has whole steps only, so OK rounds the volume down even if the slider was not
  // touched: 0.555 opens at 55 and is stored as about 0.55.
  volume = MusicSliderVolume(d.position);
  UpdateLabel();
  return true;
}

// -------------------------------------------------------------- show model
qzEditShowModel::qzEditShowModel() {
  title = u"Show Model";
  // One line for the model name and one for the collision state, the indices 0 and 1 that
  // UpdateLabel writes.
  label.SetLineCount(2);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  // Subject links have a list of their own, which keeps them apart from the normal links in
  // targets.
  BindLinkList(&subjects, kLinkSubject);
  skipTargetCheck = 1;
}

void qzEditShowModel::UpdateLabel() {
  label.SetLine(modelName, 0);
  label.SetLine(qzWideString(u"Collision = ") + BoolText(collision), 1);
  SetBlueColours(*this);
}

// Takes over the whole placement carried by the message, position and rotation together. The
// payload is read at once and must not be null.
void qzEditShowModel::SetOrientation(qzTriggerSendOrientation* payload) {
  position = payload->position;
  rotation = payload->rotation;
}

// The dialog covers the model name and collision only. The position and rotation set through
// SetOrientation are not part of it and stay unchanged on OK.
bool qzEditShowModel::EditSettings(qzEditUi& ui) {
  CShowModelDlg d;
  d.model = modelName;
  d.collision = collision ? 1 : 0;
  if (d.DoModal(ui) != kIdOk) return false;
  modelName = d.model;
  collision = Flag(d.collision);
  UpdateLabel();
  return true;
}

// --------------------------------------------------------------- spawners
qzEditSpawnPedestrians::qzEditSpawnPedestrians() {
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

void qzEditSpawnPedestrians::UpdateLabel() {
  // The %d needs an int argument, so a change to the type of count has to be matched in this
  // format.
  label.FormatLine(0, "Count = %d", settings.count);
  SetBlueColours(*this);
}

// The constructor built the label from the default settings, before anything was read. The fields
// must therefore be loaded first and the label rebuilt afterwards, or the canvas would go on
// showing the default count.
void qzEditSpawnPedestrians::Load(qzSerializeLoad* reader) {
  LoadFields(reader);
  UpdateLabel();
}

bool qzEditSpawnPedestrians::EditSettings(qzEditUi& ui) {
  if (!RunSpawnDialog(ui, settings)) return false;
  UpdateLabel();
  return true;
}

qzEditSpawnTraffic::qzEditSpawnTraffic() {
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

// Shows the count only; the other spawner settings are visible in the dialog alone.
void qzEditSpawnTraffic::UpdateLabel() {
  label.FormatLine(0, "Count = %d", settings.count);
  SetBlueColours(*this);
}

// Same order as for pedestrians: the count shown must be the one just read, not the constructor's
// default.
void qzEditSpawnTraffic::Load(qzSerializeLoad* reader) {
  LoadFields(reader);
  UpdateLabel();
}

// Shares RunSpawnDialog with the pedestrian spawner, so a setting added to that dialog appears for
// both.
bool qzEditSpawnTraffic::EditSettings(qzEditUi& ui) {
  if (!RunSpawnDialog(ui, settings)) return false;
  UpdateLabel();
  return true;
}

// --------------------------------------------------------------- text note
qzEditTextNote::qzEditTextNote() {
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

void qzEditTextNote::UpdateLabel() {
  label.SetLine(text, 0);
  SetOrangeColours(*this);
}

bool qzEditTextNote::EditSettings(qzEditUi& ui) {
  CTextNoteDlg d;
  d.text = text;
  if (d.DoModal(ui) != kIdOk) return false;
  text = d.text;
  UpdateLabel();
  return true;
}
