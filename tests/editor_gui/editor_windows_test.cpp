#include "editor/editor_windows.h"

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "editor/edit_canvas.h"
#include "editor/editor_document.h"
#include "editor/tool_table.h"

namespace {

// Lets the editor handle what the X server sends until the condition holds;
// a generous bound of turns, never a time.
bool Until(const std::function<bool()>& condition) {
  for (int i = 0; i < 4000; ++i) {
    if (condition()) return true;
    wxTheApp->Yield(true);
    wxMilliSleep(2);
  }
  return condition();
}

wxWindow* TopLevel(const wxString& title) {
  for (wxWindow* w : wxTopLevelWindows)
    if (w->GetLabel() == title) return w;
  return nullptr;
}

wxBitmapToggleButton* ToolButton(int32_t tool) {
  wxWindow* palette = TopLevel("Mission editor");
  return palette ? dynamic_cast<wxBitmapToggleButton*>(palette->FindWindow(ToolEntry(tool).buttonId)) : nullptr;
}

// The tools whose buttons are checked, as "1 8 ".
std::string Checked() {
  std::string out;
  for (int32_t t = 1; t < kToolCount; ++t)
    if (wxBitmapToggleButton* b = ToolButton(t); b && b->GetValue()) out += std::to_string(t) + " ";
  return out;
}

void Click(wxWindow* window, wxPoint at = wxDefaultPosition) {
  wxUIActionSimulator sim;
  const wxSize size = window->GetClientSize();
  if (at == wxDefaultPosition) at = wxPoint(size.x / 2, size.y / 2);
  sim.MouseMove(window->ClientToScreen(at));
  sim.MouseClick();
}

wxWindow* Canvas() {
  std::function<wxWindow*(wxWindow*)> find = [&](wxWindow* w) -> wxWindow* {
    if (dynamic_cast<wxScrolledWindow*>(w)) return w;
    for (wxWindow* child : w->GetChildren())
      if (wxWindow* found = find(child)) return found;
    return nullptr;
  };
  return find(wxTheApp->GetTopWindow());
}

// GTK sets the whole locale from the environment when it starts; a German
// one would make the game's numbers (and every dialog's floats) read "1,5".
TEST(EditorWindows, NumbersKeepTheirPointUnderAGermanLocale) {
  const char* all = std::getenv("LC_ALL");
  ASSERT_TRUE(all && std::strcmp(all, "de_DE.UTF-8") == 0) << "run by run_in_x.sh with the German locale";
  EXPECT_NE(std::string(std::setlocale(LC_CTYPE, nullptr)).find("de_DE"), std::string::npos)
      << "GTK took the environment's locale";
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_EQ(std::strtod("1.5", nullptr), 1.5);
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

TEST(EditorWindows, ThePaletteChecksOneToolAndItsViewButtonsChooseNone) {
  ASSERT_NE(TopLevel("Mission editor"), nullptr);
  ASSERT_NE(TopLevel("VantoralEditor"), nullptr);
  EXPECT_EQ(Checked(), "1 ") << "the select arrow at start";
  EXPECT_EQ(ToolButton(8)->GetToolTipText(), "Time Trigger");

  Click(ToolButton(8));
  ASSERT_TRUE(Until([] { return Checked() == "8 "; })) << Checked();
  // Hovering over the others changes nothing.
  wxUIActionSimulator sim;
  sim.MouseMove(ToolButton(9)->GetScreenPosition() + wxPoint(3, 3));
  sim.MouseMove(ToolButton(16)->GetScreenPosition() + wxPoint(3, 3));
  Until([] { return false; });
  EXPECT_EQ(Checked(), "8 ");

  // The spare button unchecks itself, and like the zoom buttons leaves no
  // tool chosen.
  wxWindow* spare = TopLevel("Mission editor")->FindWindow(1067);
  ASSERT_NE(spare, nullptr);
  Click(spare);
  ASSERT_TRUE(Until([] { return Checked().empty(); })) << Checked();
  EXPECT_FALSE(static_cast<wxBitmapToggleButton*>(spare)->GetValue());
}

TEST(EditorWindows, TheZoomBoxTakesValuesBelow200AndTypedTextByItsLeadingDigits) {
  wxWindow* palette = TopLevel("Mission editor");
  auto* box = dynamic_cast<wxComboBox*>(palette->FindWindow(1060));
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(Until([] { return ActiveEditorCanvas() != nullptr; })) << "the new document's view is the palette's";
  qzEditCanvas* canvas = ActiveEditorCanvas();
  EXPECT_EQ(canvas->Zoom(), 80);

  wxUIActionSimulator sim;
  box->SetFocus();
  ASSERT_TRUE(sim.Select("75"));
  ASSERT_TRUE(Until([&] { return canvas->Zoom() == 75; })) << canvas->Zoom();
  ASSERT_TRUE(sim.Select("400"));
  Until([&] { return box->GetValue() == "400"; });
  EXPECT_EQ(canvas->Zoom(), 75) << "400 is beyond the zoom's range";

  box->SetFocus();
  box->SelectAll();
  sim.Text("150%");
  ASSERT_TRUE(Until([&] { return canvas->Zoom() == 150; })) << canvas->Zoom();
}

TEST(EditorWindows, ANodeToolPlacesANodeWhereTheCanvasIsClickedAndTheRightButtonReturnsToSelect) {
  ASSERT_TRUE(Until([] { return ActiveEditorCanvas() != nullptr; }));
  qzEditCanvas* canvas = ActiveEditorCanvas();
  canvas->SetZoom(80);
  const size_t before = canvas->Document()->nodes.size();
  Click(ToolButton(8));
  ASSERT_TRUE(Until([] { return Checked() == "8 "; }));
  wxWindow* view = Canvas();
  ASSERT_NE(view, nullptr);
  Click(view, wxPoint(240, 160));
  ASSERT_TRUE(Until([&] { return canvas->Document()->nodes.size() == before + 1; }));
  EXPECT_EQ(canvas->Document()->nodes.back()->GetRect().left, 300) << "window pixels at 80 %";
  EXPECT_EQ(canvas->Document()->nodes.back()->GetRect().top, 200);

  wxUIActionSimulator sim;
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(Until([] { return Checked() == "1 "; })) << Checked();
}

}  // namespace
