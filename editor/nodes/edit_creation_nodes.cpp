/*
 * Builds the editor side of the car, AI driver, camera, random and human driver nodes: their
 * labels, link slots and settings dialogs. EditSettings loads a dialog object from the node, runs
 * it modally, and on OK copies the values back and calls UpdateLabel; a cancelled dialog changes
 * nothing. Some values change form on that trip: colour is shifted by one, fields of view go
 * between radians and degrees, and a car's velocity is reduced to its z part. The car and camera
 * nodes also take their place and turn from the view through SetOrientation.
 */
#include "editor/nodes/edit_creation_nodes.h"

#include "editor/nodes/node_common.h"
#include "engine/files/file_system.h"

namespace {

using K = qzEditControlKind;

// The ids pair with CCreateCarDlg::DoDataExchange. Combo 1099 has no entries in the spec;
// OnInitDialog fills it from the game's files.
const qzEditDialogSpec kCreateCarDialog = {210,
                                           u"Create Car",
                                           u"MS Sans Serif",
                                           8,
                                           219,
                                           220,
                                           {
                                               {1, K::DefaultButton, u"OK"},
                                               {2, K::Button, u"Cancel"},
                                               {1099, K::DropDownCombo, u"Type"},
                                               {1097, K::Edit, u"Velocity "},
                                               {1100, K::Edit, u"HP"},
                                               {1102, K::Edit, u"Max HP"},
                                               {1036, K::CheckBox, u"Turn on horn"},
                                               {1038, K::CheckBox, u"Turn on lights"},
                                               {1103, K::Edit, u"Driver"},
                                               {1104, K::Edit, u"Priority"},
                                               {1137, K::Edit, u"Color"},
                                               {1039, K::CheckBox, u"Allow spot"},
                                               {1139, K::Edit, u"Boost"},
                                           }};

// Ids do not carry over from the car dialog: there 1103 is the driver and 1102 the maximum HP,
// while here 1105 is the driver and 1102 and 1103 are the velocity and acceleration limits. The
// group boxes have no id because nothing is exchanged with them.
const qzEditDialogSpec kAIDriverDialog = {208,
                                          u"Create AI Driver",
                                          u"MS Sans Serif",
                                          8,
                                          260,
                                          230,
                                          {
                                              {1, K::DefaultButton, u"OK"},
                                              {2, K::Button, u"Cancel"},
                                              {kNoControlId, K::GroupBox, u""},
                                              {1100, K::Edit, u"Weapon Level"},
                                              {1101, K::Edit, u"First Path Node"},
                                              {1035, K::CheckBox, u"Follow Path"},
                                              {1033, K::CheckBox, u"Spawn near target"},
                                              {1037, K::CheckBox, u"Respawn near target"},
                                              {1034, K::CheckBox, u"Spawn Rockets"},
                                              {1036, K::CheckBox, u"Turn on horn"},
                                              {1038, K::CheckBox, u"Turn on lights"},
                                              {1039, K::CheckBox, u"Non agressive"},
                                              {kNoControlId, K::GroupBox, u""},
                                              {1102, K::Edit, u"Max Velocity"},
                                              {1103, K::Edit, u"Max Acceleration"},
                                              {1040, K::CheckBox, u"Allow weapon control"},
                                              {1041, K::CheckBox, u"Allow boost control"},
                                              {1042, K::CheckBox, u"Crush Traffic"},
                                              {1105, K::Edit, u"Driver"},
                                              {1104, K::Edit, u"Priority"},
                                          }};

// Three pairs of boxes share the captions Smooth start and Smooth end, so only the ids tell them
// apart: 1033 and 1036 follow the position blend, 1037 and 1038 the rotation blend, 1039 and 1040
// the field of view blend.
const qzEditDialogSpec kCameraDialog = {209,
                                        u"Create Camera",
                                        u"MS Sans Serif",
                                        8,
                                        240,
                                        150,
                                        {
                                            {1, K::DefaultButton, u"OK"},
                                            {2, K::Button, u"Cancel"},
                                            {1101, K::Edit, u"Mode"},
                                            {1106, K::Edit, u"Start FOV"},
                                            {1108, K::Edit, u"End FOV"},
                                            {1102, K::Edit, u"Pos Blend"},
                                            {1033, K::CheckBox, u"Smooth start"},
                                            {1036, K::CheckBox, u"Smooth end"},
                                            {1107, K::Edit, u"Rot Blend"},
                                            {1037, K::CheckBox, u"Smooth start"},
                                            {1038, K::CheckBox, u"Smooth end"},
                                            {1109, K::Edit, u"FOV Blend"},
                                            {1039, K::CheckBox, u"Smooth start"},
                                            {1040, K::CheckBox, u"Smooth end"},
                                            {kNoControlId, K::Label, u"Static"},
                                        }};

const qzEditDialogSpec kRandomDialog = {213,
                                        u"Dialog",
                                        u"MS Sans Serif",
                                        8,
                                        186,
                                        60,
                                        {
                                            {1, K::DefaultButton, u"OK"},
                                            {2, K::Button, u"Cancel"},
                                            {kNoControlId, K::GroupBox, u"Random Trigger Settings"},
                                            {1006, K::Edit, u"Count"},
                                        }};

// Carries the car node's settings in the form the person sees: colour counted from one and
// velocity as a single number.
class CCreateCarDlg : public qzEditDialog {
 public:
  CCreateCarDlg() : qzEditDialog(kCreateCarDialog) {}
  qzWideString type;
  float velocity = 0.0f, hp = 0.0f, maxHp = 0.0f;
  int32_t horn = 0, lights = 0;
  qzWideString driver;
  float priority = 0.0f;
  int32_t colour = 0;
  int32_t allowSpot = 0;
  float boost = 0.0f;

  // Fills the type list before the members are shown. The base call comes first so that its own
  // set-up is done when the combo is fetched.
  bool OnInitDialog() override {
    qzEditDialog::OnInitDialog();
    qzEditControl* combo = Control(1099);
    std::vector<qzWideString> files;
    qzFileSystem::List(files, u"Vehicles\\*.QZC", false, true);
    for (const qzWideString& file : files) {
      // Four characters are cut off below for the ".QZC" ending. A shorter name would make size()
      // - 4 wrap round to a huge unsigned count, so it is skipped.
      if (file.size() < 4) continue;
      // "BUS.QZC" has seven characters and is listed as "BUS". AddString returns the entry's
      // index, which the next line uses to read the text back.
      const int32_t index = combo->AddString(file.substr(0, file.size() - 4));
      // Selects the entry equal to the node's current type. If no file matches, for instance
      // because the vehicle was removed, no entry is selected in this loop.
      if (combo->items[static_cast<size_t>(index)] == type) combo->SetCurSel(index);
    }
    // Sends the members to the controls again now that the list has its entries; the type could
    // not be matched against the list while it was still empty.
    UpdateData(false);
    return true;
  }

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    // The type goes through the combo's text, not an index, so the stored name does not depend on
    // the order in which the files were listed.
    DDX_CBString(dx, 1099, type);
    DDX_Text(dx, 1097, velocity);
    DDX_Text(dx, 1100, hp);
    DDX_Text(dx, 1102, maxHp);
    DDX_Check(dx, 1036, horn);
    DDX_Check(dx, 1038, lights);
    DDX_Text(dx, 1103, driver);
    DDX_Text(dx, 1104, priority);
    DDX_Text(dx, 1137, colour);
    DDX_Check(dx, 1039, allowSpot);
    DDX_Text(dx, 1139, boost);
  }
};

// Its defaults are only placeholders, as EditSettings overwrites every member from the node before
// the dialog opens.
class CCreateAIDriverDlg : public qzEditDialog {
 public:
  CCreateAIDriverDlg() : qzEditDialog(kAIDriverDialog) {}
  int32_t weaponLevel = 0;
  qzWideString firstPathNode;
  int32_t followPath = 0, spawnNear = 0, respawnNear = 0, rockets = 0, horn = 0, lights = 0, nonAggressive = 0;
  float maxVelocity = 0.0f, maxAcceleration = 0.0f;
  int32_t allowWeapons = 0, allowBoost = 0, crushTraffic = 0;
  qzWideString driver;
  float priority = 0.0f;

 protected:
  // A new setting needs four matching changes: a control in the spec, a member, a line here, and a
  // copy in each direction in EditSettings.
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Text(dx, 1100, weaponLevel);
    DDX_Text(dx, 1101, firstPathNode);
    DDX_Check(dx, 1035, followPath);
    DDX_Check(dx, 1033, spawnNear);
    DDX_Check(dx, 1037, respawnNear);
    DDX_Check(dx, 1034, rockets);
    DDX_Check(dx, 1036, horn);
    DDX_Check(dx, 1038, lights);
    DDX_Check(dx, 1039, nonAggressive);
    DDX_Text(dx, 1102, maxVelocity);
    DDX_Text(dx, 1103, maxAcceleration);
    DDX_Check(dx, 1040, allowWeapons);
    DDX_Check(dx, 1041, allowBoost);
    DDX_Check(dx, 1042, crushTraffic);
    DDX_Text(dx, 1105, driver);
    DDX_Text(dx, 1104, priority);
  }
};

class CCreateCameraDlg : public qzEditDialog {
 public:
  CCreateCameraDlg() : qzEditDialog(kCameraDialog) {}
  int32_t mode = 0;
  float startFov = 0.0f, endFov = 0.0f, posBlend = 0.0f, rotBlend = 0.0f, fovBlend = 0.0f;
  // Index 0 is the position blend, 1 the rotation blend and 2 the field of view blend, the same
  // order as the node's own arrays.
  int32_t smoothStart[3] = {0, 0, 0};
  int32_t smoothEnd[3] = {0, 0, 0};

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Text(dx, 1101, mode);
    DDX_Text(dx, 1106, startFov);
    DDX_Text(dx, 1108, endFov);
    DDX_Text(dx, 1102, posBlend);
    DDX_Text(dx, 1107, rotBlend);
    DDX_Text(dx, 1109, fovBlend);
    // The ids do not rise evenly: 1033 is followed by 1036, as 1034 and 1035 are not in this
    // dialog. Computing an id from the index would therefore miss controls.
    DDX_Check(dx, 1033, smoothStart[0]);
    DDX_Check(dx, 1036, smoothEnd[0]);
    DDX_Check(dx, 1037, smoothStart[1]);
    DDX_Check(dx, 1038, smoothEnd[1]);
    DDX_Check(dx, 1039, smoothStart[2]);
    DDX_Check(dx, 1040, smoothEnd[2]);
  }
};

class CRandomTriggerDlg : public qzEditDialog {
 public:
  CRandomTriggerDlg() : qzEditDialog(kRandomDialog) {}
  int32_t count = 0;

 protected:
  void DoDataExchange(qzDataExchange& dx) override { DDX_Text(dx, 1006, count); }
};

}  // namespace

// Half a turn, pi radians, is 180 degrees, so a stored 1.0472 is shown as about 60.
float FovDegrees(float radians) { return radians * (180.0f / kPi); }
// The constant is 1/180 as a float, so 60 degrees becomes about 1.0472 radians. Both directions
// round, so a value that goes to degrees and back may differ in its last digits.
float FovRadians(float degrees) { return degrees * (kPi * 0.0055555557f); }

// -------------------------------------------------------------- create car
qzEditCreateCarTrigger::qzEditCreateCarTrigger() {
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

void qzEditCreateCarTrigger::UpdateLabel() {
  label.SetLine(qzWideString(u"Type: ") + typeName, 0);
  SetBlueColours(*this);
}

// Both values are replaced outright and payload->flag is not looked at, since a car has one place
// and not a start and an end. The label shows neither, so it needs no refresh.
void qzEditCreateCarTrigger::SetOrientation(qzTriggerSendOrientation* payload) {
  position = payload->position;
  rotation = payload->rotation;
}

bool qzEditCreateCarTrigger::EditSettings(qzEditUi& ui) {
  CCreateCarDlg dialog;
  dialog.type = typeName;
  // The dialog has room for one speed, so the x and y parts of the stored velocity are not shown.
  dialog.velocity = velocity.z;
  dialog.hp = health;
  dialog.maxHp = maxHealth;
  dialog.horn = horn ? 1 : 0;
  dialog.lights = lights ? 1 : 0;
  dialog.driver = driverBody;
  dialog.priority = priority;
  // Colours count from one for the person; wrapping keeps any stored value.
  dialog.colour = static_cast<int32_t>(static_cast<uint32_t>(colour) + 1u);
  dialog.allowSpot = allowSpot ? 1 : 0;
  dialog.boost = boost;
  if (dialog.DoModal(ui) != kIdOk) return false;
  // The node is written only from here on, after OK. A member left out of this block would be
  // editable on screen but lose its new value.
  typeName = dialog.type;
  // Only the forward speed can be typed; a new start always goes straight.
  velocity = qzVector3(0.0f, 0.0f, dialog.velocity);
  // Health and maximum are taken as typed; nothing here keeps the first below the second.
  health = dialog.hp;
  maxHealth = dialog.maxHp;
  horn = Flag(dialog.horn);
  lights = Flag(dialog.lights);
  driverBody = dialog.driver;
  priority = dialog.priority;
  // Undoes the shift made on loading: a typed 1 is stored as 0, and a typed 0 as -1. Unsigned
  // arithmetic lets the largest int32_t, shown as the smallest, come back unchanged instead of
  // overflowing.
  colour = static_cast<int32_t>(static_cast<uint32_t>(dialog.colour) - 1u);
  allowSpot = Flag(dialog.allowSpot);
  boost = dialog.boost;
  UpdateLabel();
  return true;
}

// --------------------------------------------------------------- AI driver
qzEditCreateAIDriverTrigger::qzEditCreateAIDriverTrigger() {
  label.SetLineCount(3);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  // Cars to drive come in as subject links and the nodes to go after as target links, each kind in
  // its own list, so several of each can be attached.
  BindLinkList(&carSources, kLinkSubject);
  BindLinkList(&aiTargets, kLinkTarget);
}

// The two "Random" lines report spawnNearTarget and respawnNearTarget, which the dialog calls
// "Spawn near target" and "Respawn near target".
void qzEditCreateAIDriverTrigger::UpdateLabel() {
  label.SetLine(qzWideString(u"Random spawn: ") + BoolText(spawnNearTarget), 0);
  label.SetLine(qzWideString(u"Random respawn: ") + BoolText(respawnNearTarget), 1);
  label.SetLine(qzWideString(u"Follow path: ") + BoolText(followPath), 2);
  SetBlueColours(*this);
}

// Twenty controls but one pattern: copy out, run, copy in. The flags go out as 0 or 1 and return
// through Flag, while numbers and names pass unchanged.
bool qzEditCreateAIDriverTrigger::EditSettings(qzEditUi& ui) {
  CCreateAIDriverDlg d;
  d.weaponLevel = weaponLevel;
  d.firstPathNode = firstPathNode;
  d.followPath = followPath ? 1 : 0;
  d.spawnNear = spawnNearTarget ? 1 : 0;
  d.respawnNear = respawnNearTarget ? 1 : 0;
  d.rockets = spawnRockets ? 1 : 0;
  d.horn = horn ? 1 : 0;
  d.lights = lights ? 1 : 0;
  d.nonAggressive = nonAggressive ? 1 : 0;
  d.maxVelocity = maxVelocity;
  d.maxAcceleration = maxAcceleration;
  d.allowWeapons = allowWeapons ? 1 : 0;
  d.allowBoost = allowBoost ? 1 : 0;
  d.crushTraffic = crushTraffic ? 1 : 0;
  d.driver = driverModel;
  d.priority = priority;
  // Up to here only the local copy has been filled, so returning early needs no undo.
  if (d.DoModal(ui) != kIdOk) return false;
  weaponLevel = d.weaponLevel;
  firstPathNode = d.firstPathNode;
  followPath = Flag(d.followPath);
  spawnNearTarget = Flag(d.spawnNear);
  respawnNearTarget = Flag(d.respawnNear);
  spawnRockets = Flag(d.rockets);
  horn = Flag(d.horn);
  lights = Flag(d.lights);
  nonAggressive = Flag(d.nonAggressive);
  maxVelocity = d.maxVelocity;
  maxAcceleration = d.maxAcceleration;
  allowWeapons = Flag(d.allowWeapons);
  allowBoost = Flag(d.allowBoost);
  crushTraffic = Flag(d.crushTraffic);
  driverModel = d.driver;
  priority = d.priority;
  UpdateLabel();
  return true;
}

// ------------------------------------------------------------------ camera
qzEditCreateCameraTrigger::qzEditCreateCameraTrigger() {
  label.SetLineCount(3);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  // Bound as a single field, which is why AcceptsLink turns down a second subject.
  BindLinkField(&targetSource, kLinkSubject);
}

void qzEditCreateCameraTrigger::UpdateLabel() {
  label.FormatLine(0, "Mode: %d", mode);
  SetBlueColours(*this);
}

// Refuses a subject link while the field already names a node, so the present one has to be
// removed before another can be attached. Other kinds pass without a check.
bool qzEditCreateCameraTrigger::AcceptsLink(int32_t kind) {
  if (kind == kLinkSubject) return !LinkFieldSet(kLinkSubject);
  return true;
}

// The flag byte says which key the view sets; the camera looks the other way
// round from the view it was placed with, so the turn is stored conjugated.
void qzEditCreateCameraTrigger::SetOrientation(qzTriggerSendOrientation* payload) {
  const qzQuaternion& q = payload->rotation;
  // For a unit quaternion the conjugate is the inverse turn: a quarter turn about y, (0, 0.707, 0,
  // 0.707), is stored as (0, -0.707, 0, 0.707).
  const qzQuaternion conjugate(-q.x, -q.y, -q.z, q.w);
  // Zero sets the start key and any other value the end key; the other key is left as it was, so
  // the two can be placed one after the other.
  if (payload->flag == 0) {
    startPosition = payload->position;
    startRotation = conjugate;
  } else {
    endPosition = payload->position;
    endRotation = conjugate;
  }
}

// Covers mode, blend times, fields of view and smoothing. The start and end places are not in the
// dialog; SetOrientation sets them.
bool qzEditCreateCameraTrigger::EditSettings(qzEditUi& ui) {
  CCreateCameraDlg d;
  d.mode = mode;
  d.startFov = FovDegrees(startFov);
  d.endFov = FovDegrees(endFov);
  d.posBlend = positionTime;
  d.rotBlend = rotationTime;
  d.fovBlend = fovTime;
  // The smooth flags are copied as they are in both directions, without the 0 or 1 step and the
  // Flag call used for the other nodes' check boxes.
  for (int i = 0; i < 3; ++i) {
    d.smoothStart[i] = smoothStart[i];
    d.smoothEnd[i] = smoothEnd[i];
  }
  if (d.DoModal(ui) != kIdOk) return false;
  mode = d.mode;
  // Has to mirror the FovDegrees calls above; storing the dialog's number directly would turn 60
  // degrees into 60 radians.
  startFov = FovRadians(d.startFov);
  endFov = FovRadians(d.endFov);
  positionTime = d.posBlend;
  rotationTime = d.rotBlend;
  fovTime = d.fovBlend;
  for (int i = 0; i < 3; ++i) {
    smoothStart[i] = d.smoothStart[i];
    smoothEnd[i] = d.smoothEnd[i];
  }
  UpdateLabel();
  return true;
}

// ------------------------------------------------------------------ random
qzEditRandomTrigger::qzEditRandomTrigger() {
  title = u"Random Trigger";
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

// A count of 3 reads "Count = 3". The orange scheme sets this node apart from the blue creation
// nodes in the file.
void qzEditRandomTrigger::UpdateLabel() {
  label.FormatLine(0, "Count = %d", pickCount);
  SetOrangeColours(*this);
}

// Zero and negative counts are taken as typed; the game picks none for them.
bool qzEditRandomTrigger::EditSettings(qzEditUi& ui) {
  CRandomTriggerDlg d;
  d.count = pickCount;
  if (d.DoModal(ui) != kIdOk) return false;
  pickCount = d.count;
  UpdateLabel();
  return true;
}

// ------------------------------------------------------------ human driver
qzEditCreateDriverTrigger::qzEditCreateDriverTrigger() {
  title = u"Create Driver Trigger";
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  // Subjects are a list here, where the camera node allows only one. AcceptsLink in the header
  // lets in just the two kinds bound in this constructor.
  BindLinkList(&subjects, kLinkSubject);
}

void qzEditCreateDriverTrigger::UpdateLabel() { SetBlueColours(*this); }
