/*
 * Implements five canvas nodes: screen image, trigger target, script clean, time scalar and script
 * link. Four of them share one edit path: fields are copied into a dialog object, DoDataExchange
 * moves them to and from the controls by id, and after OK they are copied back and the label is
 * rebuilt. The trigger target has no dialog here; it takes its position and rotation from the
 * editor and limits which links it accepts. The screen image is the one node whose values change
 * scale on the way through the dialog.
 */
#include "editor/nodes/edit_screen_nodes.h"

#include "editor/nodes/node_common.h"

namespace {

using K = qzEditControlKind;

// Ids 1103 to 1106 are the four colour boxes and must stay consecutive, because the exchange
// reaches them by counting up from 1103. Only the first has a caption, which serves for all four.
const qzEditDialogSpec kScreenImageDialog = {235,
                                             u"Screen Image",
                                             u"MS Shell Dlg",
                                             8,
                                             248,
                                             142,
                                             {
                                                 {1100, K::Edit, u"Fade in:"},
                                                 {1101, K::Edit, u"Wait:"},
                                                 {1102, K::Edit, u"Fade out:"},
                                                 {1103, K::Edit, u"Color:"},
                                                 {1104, K::Edit, u""},
                                                 {1105, K::Edit, u""},
                                                 {1106, K::Edit, u""},
                                                 {1111, K::Edit, u"Image"},
                                                 {1112, K::Edit, u"Shader"},
                                                 {1033, K::CheckBox, u"Link FX Volume"},
                                                 {1, K::DefaultButton, u"OK"},
                                                 {2, K::Button, u"Cancel"},
                                             }};

const qzEditDialogSpec kScriptCleanDialog = {236,
                                             u"Script Clean",
                                             u"MS Shell Dlg",
                                             8,
                                             185,
                                             46,
                                             {
                                                 {1042, K::CheckBox, u"Clean World"},
                                                 {1, K::DefaultButton, u"OK"},
                                                 {2, K::Button, u"Cancel"},
                                             }};

// The times use the same ids as in the screen image dialog, but 1103 is the scalar here and the
// first colour box there.
const qzEditDialogSpec kTimeScalarDialog = {243,
                                            u"Time Scalar",
                                            u"MS Shell Dlg",
                                            8,
                                            248,
                                            130,
                                            {
                                                {1100, K::Edit, u"Fade in:"},
                                                {1101, K::Edit, u"Wait:"},
                                                {1102, K::Edit, u"Fade out:"},
                                                {1103, K::Edit, u"Scalar"},
                                                {1, K::DefaultButton, u"OK"},
                                                {2, K::Button, u"Cancel"},
                                            }};

// The box has no caption of its own; the dialog's title alone tells what is typed.
const qzEditDialogSpec kScriptLinkDialog = {237,
                                            u"Script Link",
                                            u"MS Shell Dlg",
                                            8,
                                            186,
                                            90,
                                            {
                                                {1100, K::Edit, u""},
                                                {1, K::DefaultButton, u"OK"},
                                                {2, K::Button, u"Cancel"},
                                            }};

// The colour is held on the 0 to 255 scale shown to the user, not on the node's 0 to 1 scale.
// EditSettings converts it both ways; the exchange moves it unchanged.
class CScreenImageDlg : public qzEditDialog {
 public:
  CScreenImageDlg() : qzEditDialog(kScreenImageDialog) {}
  float fadeIn = 0.0f, wait = 0.0f, fadeOut = 0.0f;
  float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  qzWideString image, shader;
  int32_t linkFx = 0;

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Text(dx, 1100, fadeIn);
    DDX_Text(dx, 1101, wait);
    DDX_Text(dx, 1102, fadeOut);
    // Index 0 goes to box 1103 and index 3 to box 1106, in the order red, green, blue, alpha that
    // EditSettings fills in.
    for (int i = 0; i < 4; ++i) DDX_Text(dx, 1103 + i, colour[i]);
    DDX_Text(dx, 1111, image);
    DDX_Text(dx, 1112, shader);
    DDX_Check(dx, 1033, linkFx);
  }
};

class CScriptCleanDlg : public qzEditDialog {
 public:
  CScriptCleanDlg() : qzEditDialog(kScriptCleanDialog) {}
  int32_t cleanWorld = 0;

 protected:
  void DoDataExchange(qzDataExchange& dx) override { DDX_Check(dx, 1042, cleanWorld); }
};

// The exchange moves the four values as they are; unlike the colour of the screen image, none is
// rescaled on the way.
class CTimeScalarDlg : public qzEditDialog {
 public:
  CTimeScalarDlg() : qzEditDialog(kTimeScalarDialog) {}
  float fadeIn = 0.0f, wait = 0.0f, fadeOut = 0.0f, scalar = 0.0f;

 protected:
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Text(dx, 1100, fadeIn);
    DDX_Text(dx, 1101, wait);
    DDX_Text(dx, 1102, fadeOut);
    DDX_Text(dx, 1103, scalar);
  }
};

class CScriptLinkDlg : public qzEditDialog {
 public:
  CScriptLinkDlg() : qzEditDialog(kScriptLinkDialog) {}
  qzWideString name;

 protected:
  void DoDataExchange(qzDataExchange& dx) override { DDX_Text(dx, 1100, name); }
};

}  // namespace

// ----------------------------------------------------------- screen image
qzEditScreenImage::qzEditScreenImage() {
  label.SetLineCount(2);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

void qzEditScreenImage::UpdateLabel() {
  label.SetLine(qzWideString(u"Image: ") + imageName, 0);
  // Only the wait is shown, so a change to the fade times alone leaves the label text as it was.
  label.FormatLine(1, "Wait: %.2f", wait);
  SetBlueColours(*this);
}

// The colour is typed as 0 to 255 and kept as 0 to 1.
bool qzEditScreenImage::EditSettings(qzEditUi& ui) {
  CScreenImageDlg d;
  d.fadeIn = fadeIn;
  d.wait = wait;
  d.fadeOut = fadeOut;
  // Gathered in an array so that one loop can scale the four parts. The order must match the
  // indexes used when the colour is stored again below.
  const float stored[4] = {colour.r, colour.g, colour.b, colour.a};
  // A stored 1 shows as 255 and 0.5 as 127.5; the dialog's members are floats, so the half is not
  // cut off before it reaches the box.
  for (int i = 0; i < 4; ++i) d.colour[i] = stored[i] * 255.0f;
  d.image = imageName;
  d.shader = shaderName;
  d.linkFx = linkEffectsVolume ? 1 : 0;
  if (d.DoModal(ui) != kIdOk) return false;
  fadeIn = d.fadeIn;
  wait = d.wait;
  fadeOut = d.fadeOut;
  // Undoes the scaling above: 255 typed is stored as 1, and 51 as 0.2. The divisor is a float, as
  // an integer colour scale would lose the fraction.
  colour.r = d.colour[0] / 255.0f;
  colour.g = d.colour[1] / 255.0f;
  colour.b = d.colour[2] / 255.0f;
  colour.a = d.colour[3] / 255.0f;
  imageName = d.image;
  shaderName = d.shader;
  linkEffectsVolume = Flag(d.linkFx);
  UpdateLabel();
  return true;
}

// --------------------------------------------------------- trigger target
qzEditTriggerTarget::qzEditTriggerTarget() {
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  // The parent is one field, not a list, so AcceptsLink has to refuse a second subject link while
  // it is set.
  BindLinkField(&parent, kLinkSubject);
}

// The node has no values to show, so its one label line gets no text and only the colours are set.
void qzEditTriggerTarget::UpdateLabel() { SetBlueColours(*this); }

// Taken as sent, without the half turn that the pedestrian node adds.
void qzEditTriggerTarget::SetOrientation(qzTriggerSendOrientation* payload) {
  position = payload->position;
  rotation = payload->rotation;
}

// Normal links pass at any time. A subject link passes while the parent field is empty and is
// refused once it is set; the target and alternate kinds have no member bound to them and are
// refused outright.
bool qzEditTriggerTarget::AcceptsLink(int32_t kind) {
  return kind == kLinkNormal || (kind == kLinkSubject && !LinkFieldSet(kLinkSubject));
}

// ----------------------------------------------------------- script clean
qzEditScriptClean::qzEditScriptClean() {
  // Set by hand in this constructor; the other four nodes here leave the title as their base
  // classes made it.
  title = u"Script Clean";
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  skipTargetCheck = 1;
}

void qzEditScriptClean::UpdateLabel() {
  label.SetLine(qzWideString(u"CleanWorld = ") + BoolText(cleanWorld), 0);
  SetBlueColours(*this);
}

bool qzEditScriptClean::EditSettings(qzEditUi& ui) {
  CScriptCleanDlg d;
  // The flag becomes 0 or 1 for the tick box and goes back through Flag after OK.
  d.cleanWorld = cleanWorld ? 1 : 0;
  if (d.DoModal(ui) != kIdOk) return false;
  cleanWorld = Flag(d.cleanWorld);
  UpdateLabel();
  return true;
}

// ------------------------------------------------------------ time scalar
qzEditTimeScalar::qzEditTimeScalar() {
  label.SetLineCount(2);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  skipTargetCheck = 1;
}

void qzEditTimeScalar::UpdateLabel() {
  // Two decimals for display: a scalar of 0.5 reads "Scalar = 0.50".
  label.FormatLine(0, "Scalar = %.2f", scalar);
  label.FormatLine(1, "Wait = %.2f", wait);
  SetBlueColours(*this);
}

// The game works out the whole time from the three when it loads.
bool qzEditTimeScalar::EditSettings(qzEditUi& ui) {
  CTimeScalarDlg d;
  d.fadeIn = fadeIn;
  d.wait = wait;
  d.fadeOut = fadeOut;
  d.scalar = scalar;
  // Until OK the typed values live in the dialog object alone, so leaving it another way needs no
  // undoing.
  if (d.DoModal(ui) != kIdOk) return false;
  fadeIn = d.fadeIn;
  wait = d.wait;
  fadeOut = d.fadeOut;
  scalar = d.scalar;
  UpdateLabel();
  return true;
}

// ------------------------------------------------------------ script link
qzEditScriptLink::qzEditScriptLink() {
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  skipTargetCheck = 1;
}

void qzEditScriptLink::UpdateLabel() {
  // The bare name without a caption, so a node with no script name shows an empty line.
  label.SetLine(scriptName, 0);
  SetBlueColours(*this);
}

bool qzEditScriptLink::EditSettings(qzEditUi& ui) {
  CScriptLinkDlg d;
  d.name = scriptName;
  if (d.DoModal(ui) != kIdOk) return false;
  scriptName = d.name;
  // The name is the whole label, so it must be stored before this call.
  UpdateLabel();
  return true;
}
