/*
 * Implements the editor nodes for a script parameter and an entity cache. The parameter node edits
 * its name through a one-field dialog and shows it as its label, while the cache node opens a
 * dialog with only OK and Cancel. In both, Cancel returns false before anything is touched.
 */
#include "editor/nodes/edit_parameter_nodes.h"

#include "editor/nodes/node_common.h"

namespace {

using K = qzEditControlKind;

// The edit box 1097 is paired with name in CScriptParameterDlg; the two buttons carry no data.
const qzEditDialogSpec kParameterDialog = {291,
                                           u"Script Parameter",
                                           u"MS Shell Dlg",
                                           8,
                                           186,
                                           67,
                                           {
                                               {1097, K::Edit, u""},
                                               {1, K::DefaultButton, u"OK"},
                                               {2, K::Button, u"Cancel"},
                                           }};

const qzEditDialogSpec kEntityCacheDialog = {294,
                                             u"Dialog",
                                             u"MS Shell Dlg",
                                             8,
                                             186,
                                             90,
                                             {
                                                 {1, K::DefaultButton, u"OK"},
                                                 {2, K::Button, u"Cancel"},
                                             }};

class CScriptParameterDlg : public qzEditDialog {
 public:
  CScriptParameterDlg() : qzEditDialog(kParameterDialog) {}
  qzWideString name;

 protected:
  void DoDataExchange(qzDataExchange& dx) override { DDX_Text(dx, 1097, name); }
};

// Needs no DoDataExchange of its own, because its spec has no control that holds a value.
class CEntityCacheDlg : public qzEditDialog {
 public:
  CEntityCacheDlg() : qzEditDialog(kEntityCacheDialog) {}
};

}  // namespace

// -------------------------------------------------------- script parameter
qzEditScriptParameter::qzEditScriptParameter() {
  label.SetLineCount(1);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
}

// Has to run again after each change of name, or the canvas keeps the old one.
void qzEditScriptParameter::UpdateLabel() {
  label.SetLine(name, 0);
  SetBlueColours(*this);
}

bool qzEditScriptParameter::EditSettings(qzEditUi& ui) {
  CScriptParameterDlg d;
  d.name = name;
  // The box edits the dialog's copy, so on Cancel the node's name is still the old one.
  if (d.DoModal(ui) != kIdOk) return false;
  name = d.name;
  UpdateLabel();
  return true;
}

// ------------------------------------------------------------ entity cache
qzEditEntityCache::qzEditEntityCache() {
  label.SetLineCount(2);
  UpdateLabel();
  BindLinkList(&targets, kLinkNormal);
  skipTargetCheck = 1;
}

// Sets the colours only and leaves both label lines without text from here.
void qzEditEntityCache::UpdateLabel() { SetBlueColours(*this); }

// The dialog has nothing to set; OK only repaints.
bool qzEditEntityCache::EditSettings(qzEditUi& ui) {
  CEntityCacheDlg d;
  // OK returns true although no field changed, so the caller sees the same result as from a node
  // with real settings.
  if (d.DoModal(ui) != kIdOk) return false;
  UpdateLabel();
  return true;
}
