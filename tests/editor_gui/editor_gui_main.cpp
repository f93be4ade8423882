// The editor's window tests run inside its own event loop: the editor starts
// alone with a new document, the cases run once its windows are up, and the
// main frame's closing ends the program with their result.
#include <gtest/gtest.h>
#include <wx/docview.h>
#include <wx/wx.h>

#include "editor/editor_app.h"
#include "editor/editor_windows.h"

namespace {

int g_result = 1;

void RunCases() {
  g_result = RUN_ALL_TESTS();
  // The cases leave missions changed: the run ends without asking to save.
  if (wxDocManager* manager = wxDocManager::GetDocumentManager())
    for (wxDocument* doc : manager->GetDocumentsVector()) doc->Modify(false);
  if (wxTheApp->GetTopWindow()) wxTheApp->GetTopWindow()->Close(true);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  SetEditorStartedHook(&RunCases);
  const int editor = AfxWinMain(nullptr, nullptr, u"-ME", 1);
  if (editor != 0) {
    std::fprintf(stderr, "editor_gui_tests: the editor ended with %d\n", editor);
    return 1;
  }
  return g_result;
}
