#include "editor/editor_windows.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor/edit_canvas.h"
#include "editor/edit_dialog.h"
#include "editor/edit_ui.h"
#include "editor/editor_document.h"
#include "editor/nodes/edit_media_nodes.h"
#include "editor/tool_table.h"

namespace {

// Lets the editor handle what the X server sends until the condition holds;
// a generous bound of turns, never a time.
bool Until(const std::function<bool()>& condition, int turns = 4000) {
  for (int i = 0; i < turns; ++i) {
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

// Started under a German locale, the editor (and the game it runs) still
// reads and writes numbers with a point: "1,5" would be read as 1 by every
// float exchange and every file the game parses with the C library.
TEST(EditorWindows, NumbersKeepTheirPointUnderAGermanLocale) {
  const char* all = std::getenv("LC_ALL");
  ASSERT_TRUE(all && std::strcmp(all, "de_DE.UTF-8") == 0) << "run by run_in_x.sh with the German locale";
  const char* path = std::getenv("LOCPATH");
  ASSERT_TRUE(path && wxFileExists(wxString(path) + "/de_DE.UTF-8/LC_NUMERIC")) << "localedef made the locale";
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
  Until([] { return false; }, 100);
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

  // A chosen entry; those from "200" on change nothing.
  auto choose = [box](const char* entry) {
    box->SetStringSelection(entry);
    wxCommandEvent chosen(wxEVT_COMBOBOX, box->GetId());
    chosen.SetEventObject(box);
    chosen.SetInt(box->GetSelection());
    box->GetEventHandler()->ProcessEvent(chosen);
  };
  choose("75");
  EXPECT_EQ(canvas->Zoom(), 75);
  choose("400");
  EXPECT_EQ(canvas->Zoom(), 75);

  // Typed text goes by its leading digits, as each key changes it.
  wxUIActionSimulator sim;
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

// The palette's buttons showed a strip of their 16 x 16 icons: the theme's
// padding left less room than the picture. Each icon's dark outline must be
// on the screen whole, 16 pixels square, inside its button.
TEST(EditorWindows, ThePalettesButtonsShowTheirIconsWhole) {
  wxWindow* palette = TopLevel("Mission editor");
  ASSERT_NE(palette, nullptr);
  palette->Raise();
  Until([] { return false; }, 50);
  for (int32_t tool : {1, 2, 6, 8}) {
    wxBitmapToggleButton* button = ToolButton(tool);
    ASSERT_NE(button, nullptr) << tool;
    const wxRect on = button->GetScreenRect();
    wxBitmap shot(on.width, on.height);
    {
      wxScreenDC screen;
      wxMemoryDC memory(shot);
      memory.Blit(0, 0, on.width, on.height, &screen, on.x, on.y);
    }
    const wxImage image = shot.ConvertToImage();
    int left = on.width, top = on.height, right = -1, bottom = -1;
    for (int y = 0; y < on.height; ++y)
      for (int x = 0; x < on.width; ++x)
        if (image.GetRed(x, y) == 0x40 && image.GetGreen(x, y) == 0x40 && image.GetBlue(x, y) == 0x40) {
          left = std::min(left, x);
          top = std::min(top, y);
          right = std::max(right, x);
          bottom = std::max(bottom, y);
        }
    EXPECT_EQ(right - left + 1, 16) << "tool " << tool << ": the outline's width in a " << on.width << " x "
                                    << on.height << " button";
    EXPECT_EQ(bottom - top + 1, 16) << "tool " << tool << ": the outline's height";
  }
}

// File, Open started in the home folder, and GTK's chooser, larger than a
// 1024 x 768 screen, had its buttons off it. It starts in the game's
// "Scripts" folder and fits the screen (this one is 800 x 600).
class ChooserWatch {
 public:
  ChooserWatch()
      : getSize_(reinterpret_cast<Get>(dlsym(RTLD_DEFAULT, "gtk_window_get_size"))),
        getPlace_(reinterpret_cast<Get>(dlsym(RTLD_DEFAULT, "gtk_window_get_position"))) {}
  // Each idle turn of the chooser's loop looks at it until it fits (or a
  // generous bound of turns), then cancels it.
  void OnIdle(wxIdleEvent& e) {
    e.Skip();
    if (!chooser || !chooser->IsModal() || !getSize_ || !getPlace_) return e.RequestMore();
    getSize_(chooser->GetHandle(), &place.width, &place.height);
    getPlace_(chooser->GetHandle(), &place.x, &place.y);
    fits = wxGetClientDisplayRect().Contains(place);
    if (!fits && ++turns_ < 4000) {
      wxMilliSleep(2);
      return e.RequestMore();
    }
    folder = chooser->GetDirectory();
    wxFileDialog* done = chooser;
    chooser = nullptr;
    done->EndModal(wxID_CANCEL);
  }

  wxFileDialog* chooser = nullptr;
  wxString folder;
  wxRect place;
  bool fits = false;

 private:
  using Get = void (*)(GtkWidget*, int*, int*);
  Get getSize_;
  Get getPlace_;
  int turns_ = 0;
};

// Tells each modal dialog as it starts.
class ModalProbe : public wxModalDialogHook {
 public:
  explicit ModalProbe(std::function<void(wxDialog*)> onEnter) : onEnter_(std::move(onEnter)) { Register(); }
  ~ModalProbe() override { Unregister(); }

 protected:
  int Enter(wxDialog* dialog) override {
    onEnter_(dialog);
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

 private:
  std::function<void(wxDialog*)> onEnter_;
};

TEST(EditorWindows, FileOpenStartsInScriptsAndFitsTheScreen) {
  ASSERT_TRUE(wxDirExists("Scripts") || wxMkdir("Scripts"));
  ChooserWatch watch;
  bool seen = false;
  ModalProbe probe([&](wxDialog* dialog) {
    if (auto* chooser = dynamic_cast<wxFileDialog*>(dialog)) {
      watch.chooser = chooser;
      seen = true;
    }
  });
  wxTheApp->Bind(wxEVT_IDLE, &ChooserWatch::OnIdle, &watch);
  wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
  wxTheApp->GetTopWindow()->ProcessWindowEvent(open);
  wxTheApp->Unbind(wxEVT_IDLE, &ChooserWatch::OnIdle, &watch);
  ASSERT_TRUE(seen) << "no file chooser came up";
  EXPECT_EQ(watch.folder.ToStdString(), (wxGetCwd() + "/Scripts").ToStdString());
  EXPECT_TRUE(watch.fits) << watch.place.x << "," << watch.place.y << " " << watch.place.width << " x "
                          << watch.place.height;
}

template <class W>
std::vector<W*> ChildrenOf(wxWindow* w) {
  std::vector<W*> out;
  std::function<void(wxWindow*)> walk = [&](wxWindow* at) {
    if (auto* hit = dynamic_cast<W*>(at)) out.push_back(hit);
    for (wxWindow* child : at->GetChildren()) walk(child);
  };
  walk(w);
  return out;
}

// Enter in the Text Note's box inserted a line break, so a person who typed
// a note and pressed Enter was left in the dialog. Enter is OK; Ctrl+Enter
// breaks the line.
TEST(EditorWindows, EnterInATextNoteIsOkAndCtrlEnterBreaksTheLine) {
  qzEditTextNote note;
  bool typed = false;
  wxTheApp->CallAfter([&] {
    wxWindow* window = TopLevel("Text note:");
    auto boxes = window ? ChildrenOf<wxTextCtrl>(window) : std::vector<wxTextCtrl*>{};
    if (boxes.size() != 1) return;
    boxes[0]->SetFocus();
    boxes[0]->SelectAll();
    wxUIActionSimulator sim;
    sim.Text("one");
    sim.Char(WXK_RETURN, wxMOD_CONTROL);
    sim.Text("two");
    sim.Char(WXK_RETURN);
    typed = true;
    // A dialog Enter did not close is cancelled, so the case ends.
    if (!Until([window] { return !window->IsShown(); }, 1000)) {
      wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
      for (wxButton* b : ChildrenOf<wxButton>(window))
        if (b->GetId() == wxID_CANCEL) b->ProcessWindowEvent(cancel);
    }
  });
  EXPECT_TRUE(note.EditSettings(WindowEditUi())) << "Enter is OK";
  EXPECT_TRUE(typed);
  EXPECT_EQ(qzWideToUtf8(note.text), "one\r\ntwo");
}

// The music dialog's volume is a slider and the key dialog has radio buttons
// and a one-entry list: a window that left any of them out would show a
// dialog the person cannot set, and OK would store what was there before.
TEST(EditorWindows, SlidersListsAndRadioButtonsShowTheirValuesAndOkStoresWhatWasSet) {
  const qzEditDialogSpec spec = {900,
                                 u"Every kind",
                                 u"MS Sans Serif",
                                 8,
                                 200,
                                 120,
                                 {{1, qzEditControlKind::Slider, u"Volume"},
                                  {2, qzEditControlKind::ListBox, u"Keys", {u"A", u"B", u"C"}},
                                  {3, qzEditControlKind::RadioButton, u"Up"},
                                  {4, qzEditControlKind::RadioButton, u"Down"},
                                  {kIdOk, qzEditControlKind::DefaultButton, u"OK"},
                                  {kIdCancel, qzEditControlKind::Button, u"Cancel"}}};
  qzEditDialog dialog(spec);
  dialog.Control(1)->selection = 37;
  dialog.Control(2)->selection = 1;
  dialog.Control(4)->check = 1;
  std::string shown;
  wxTheApp->CallAfter([&] {
    wxWindow* window = TopLevel("Every kind");
    if (!window) return;
    auto sliders = ChildrenOf<wxSlider>(window);
    auto lists = ChildrenOf<wxListBox>(window);
    auto radios = ChildrenOf<wxRadioButton>(window);
    if (sliders.size() != 1 || lists.size() != 1 || radios.size() != 2) {
      shown = "controls missing";
    } else {
      shown = std::to_string(sliders[0]->GetValue()) + " " + std::to_string(lists[0]->GetSelection()) + " " +
              std::to_string(radios[0]->GetValue()) + std::to_string(radios[1]->GetValue());
      sliders[0]->SetValue(62);
      lists[0]->SetSelection(2);
      radios[0]->SetValue(true);
    }
    for (wxButton* b : ChildrenOf<wxButton>(window))
      if (b->GetId() == wxID_OK) {
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        press.SetEventObject(b);
        b->ProcessWindowEvent(press);
      }
  });
  EXPECT_EQ(WindowEditUi().RunDialog(dialog), kIdOk);
  EXPECT_EQ(shown, "37 1 01");
  EXPECT_EQ(dialog.Control(1)->selection, 62);
  EXPECT_EQ(dialog.Control(2)->selection, 2);
  EXPECT_EQ(dialog.Control(3)->check, 1);
  EXPECT_EQ(dialog.Control(4)->check, 0) << "one group: choosing Up clears Down";
}

}  // namespace
