#include "editor/edit_ui.h"

#include "editor/edit_dialog.h"

namespace {

// No one at the screen: every box is read and closed, every dialog closed
// unchanged.
class qzSilentUi : public qzEditUi {
 public:
  int32_t RunDialog(qzEditDialog& dialog) override {
    dialog.OnInitDialog();
    if (!dialog.Ended()) dialog.OnCancel();
    return dialog.Result();
  }
  int32_t ShowMessage(const qzWideString&, const qzWideString&, uint32_t style) override {
    switch (style & kBoxButtons) {
      case kBoxYesNo: return kIdNo;
      case kBoxOkCancel:
      case kBoxYesNoCancel: return kIdCancel;
      default: return kIdOk;
    }
  }
  void Beep(uint32_t) override {}
};

qzSilentUi g_silentUi;
qzEditUi* g_ui = &g_silentUi;

}  // namespace

qzEditUi& qzEditorUi() { return *g_ui; }

void qzSetEditorUi(qzEditUi* ui) { g_ui = ui ? ui : &g_silentUi; }
