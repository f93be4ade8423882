#include "editor/editor_windows.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/docview.h>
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
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "editor/edit_canvas.h"
#include "editor/edit_dialog.h"
#include "editor/edit_ui.h"
#include "editor/editor_document.h"
#include "editor/nodes/edit_media_nodes.h"
#include "editor/nodes/edit_time_trigger.h"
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

// GTK's calls for looking at a message box on the screen and pressing its
// buttons, from the GTK 3 that wx runs on.
struct GtkCalls {
  template <class F>
  static F Find(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
  }
  bool Found() const { return mapped && forResponse && click && close && get && timeoutAdd; }

  int (*mapped)(GtkWidget*) = Find<int (*)(GtkWidget*)>("gtk_widget_get_mapped");
  GtkWidget* (*forResponse)(GtkWidget*,
                            int) = Find<GtkWidget* (*)(GtkWidget*, int)>("gtk_dialog_get_widget_for_response");
  void (*click)(GtkWidget*) = Find<void (*)(GtkWidget*)>("gtk_button_clicked");
  void (*close)(GtkWidget*) = Find<void (*)(GtkWidget*)>("gtk_window_close");
  void (*get)(void*, const char*, ...) = Find<void (*)(void*, const char*, ...)>("g_object_get");
  unsigned (*timeoutAdd)(unsigned, int (*)(void*),
                         void*) = Find<unsigned (*)(unsigned, int (*)(void*), void*)>("g_timeout_add");
};

// GTK's numbers for a box's buttons and the kinds of its icon.
constexpr int kGtkOk = -5;
constexpr int kGtkCancel = -6;
constexpr int kGtkYes = -8;
constexpr int kGtkNo = -9;
constexpr int kGtkInfo = 0;
constexpr int kGtkWarning = 1;
constexpr int kGtkError = 3;
constexpr int kGtkNoIcon = 4;
// Not a button: the box closed as by its close box or Escape.
constexpr int kCloseBox = 0;

// Plays the person at the screen for message boxes: each box, once GTK shows
// it, is noted (its text, the buttons GTK built for it as "Yes No", its kind
// of icon) and answered with the next press, its button clicked. A box
// without the button to press, or one with no press left, is closed as by
// its close box and the fault noted.
class BoxPresser : public wxModalDialogHook {
 public:
  struct Seen {
    std::string text;
    std::string buttons;
    int icon = -1;
  };

  explicit BoxPresser(std::deque<int> presses) : presses_(std::move(presses)) { Register(); }
  ~BoxPresser() override { Unregister(); }

  std::vector<Seen> seen;
  std::vector<std::string> faults;

 protected:
  int Enter(wxDialog* dialog) override {
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
      if (!gtk_.Found()) {
        faults.push_back("GTK's calls were not found");
        return wxID_CANCEL;
      }
      // GTK makes the box in ShowModal, after this: it is looked for from
      // GTK's own loop, every few milliseconds until it shows.
      box_ = box;
      looks_ = 0;
      gtk_.timeoutAdd(2, &BoxPresser::Look, this);
    }
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

 private:
  static int Look(void* self) { return static_cast<BoxPresser*>(self)->LookOnce() ? 1 : 0; }
  // True to look again.
  bool LookOnce() {
    GtkWidget* window = box_ ? static_cast<GtkWidget*>(box_->GetHandle()) : nullptr;
    if (!window || !gtk_.mapped(window)) {
      // A generous bound of looks, never a time.
      if (++looks_ < 100000) return true;
      faults.push_back("a box never showed");
      if (window) gtk_.close(window);
      box_ = nullptr;
      return false;
    }
    Seen box{std::string(box_->GetMessage().utf8_str()), "", -1};
    box_ = nullptr;
    const std::pair<int, const char*> buttons[] = {
        {kGtkOk, "OK"}, {kGtkYes, "Yes"}, {kGtkNo, "No"}, {kGtkCancel, "Cancel"}};
    for (const auto& [response, name] : buttons)
      if (gtk_.forResponse(window, response)) box.buttons += (box.buttons.empty() ? "" : " ") + std::string(name);
    gtk_.get(window, "message-type", &box.icon, nullptr);
    seen.push_back(box);
    if (presses_.empty()) {
      faults.push_back("a box no press was left for: " + box.text);
      gtk_.close(window);
      return false;
    }
    const int press = presses_.front();
    presses_.pop_front();
    GtkWidget* button = press == kCloseBox ? nullptr : gtk_.forResponse(window, press);
    if (press != kCloseBox && !button) faults.push_back("no button " + std::to_string(press) + " in: " + box.text);
    if (button) gtk_.click(button);
    else gtk_.close(window);
    return false;
  }

  GtkCalls gtk_;
  std::deque<int> presses_;
  wxMessageDialog* box_ = nullptr;
  int looks_ = 0;
};

std::string Buttons(const BoxPresser& boxes) {
  std::string out;
  for (const BoxPresser::Seen& box : boxes.seen) out += "[" + box.buttons + "]";
  return out;
}

// Every box showed OK alone, whatever its style asked, and answered OK,
// which a question counts as No. A box shows the buttons its style names
// and the icon it names (none without one) and answers the button pressed;
// closed, it answers Cancel where it has one, No for a question without it
// and OK for a box with OK alone.
TEST(EditorWindows, ABoxShowsTheButtonsItsStyleNamesAndAnswersTheOnePressed) {
  const struct {
    const char* what;
    uint32_t style;
    const char* buttons;
    int icon;
    std::vector<std::pair<int, int32_t>> presses;  // the button pressed, the answer
  } cases[] = {
      {"OK", kBoxOk, "OK", kGtkNoIcon, {{kGtkOk, kIdOk}, {kCloseBox, kIdOk}}},
      {"OK with an error", kBoxOk | kBoxIconError, "OK", kGtkError, {{kGtkOk, kIdOk}}},
      {"OK with a warning", kBoxOk | kBoxIconWarning, "OK", kGtkWarning, {{kGtkOk, kIdOk}}},
      {"OK with information", kBoxOk | kBoxIconInformation, "OK", kGtkInfo, {{kGtkOk, kIdOk}}},
      {"OK and Cancel",
       kBoxOkCancel,
       "OK Cancel",
       kGtkNoIcon,
       {{kGtkOk, kIdOk}, {kGtkCancel, kIdCancel}, {kCloseBox, kIdCancel}}},
      {"a question with a warning",
       kBoxYesNo | kBoxIconWarning,
       "Yes No",
       kGtkWarning,
       {{kGtkYes, kIdYes}, {kGtkNo, kIdNo}, {kCloseBox, kIdNo}}},
      {"a question with Cancel",
       kBoxYesNoCancel,
       "Yes No Cancel",
       kGtkNoIcon,
       {{kGtkYes, kIdYes}, {kGtkNo, kIdNo}, {kGtkCancel, kIdCancel}, {kCloseBox, kIdCancel}}},
  };
  for (const auto& c : cases) {
    for (const auto& [press, answer] : c.presses) {
      SCOPED_TRACE(std::string(c.what) + ", pressed " + std::to_string(press));
      BoxPresser boxes({press});
      EXPECT_EQ(WindowEditUi().ShowMessage(u"Go on?", u"Ostravel", c.style), answer);
      EXPECT_TRUE(boxes.faults.empty()) << boxes.faults.front();
      ASSERT_EQ(boxes.seen.size(), 1u);
      EXPECT_EQ(boxes.seen[0].text, "Go on?");
      EXPECT_EQ(boxes.seen[0].buttons, c.buttons);
      EXPECT_EQ(boxes.seen[0].icon, c.icon);
    }
  }
}

wxDocManager& Manager() { return *wxDocManager::GetDocumentManager(); }

std::string FileBytes(const wxString& path) {
  std::ifstream in(path.ToStdString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A mission of the mission node linked to a time trigger, less its last four
// bytes: the editor reads it in part. Its bytes, or empty.
std::string WriteCutMission(const wxString& path) {
  {
    CVantoralEditorDoc mission;
    mission.OnNewDocument();
    auto* trigger = new qzEditTimeTrigger;
    trigger->SetRect({400, 100, 550, 137});
    mission.AddNode(trigger);
    mission.root->AddLink(trigger, kLinkNormal);
    if (!mission.SaveMission(qzWideFromUtf8(std::string(path.utf8_str())))) return "";
  }
  std::string bytes = FileBytes(path);
  if (bytes.size() < 20) return "";
  bytes.resize(bytes.size() - 4);
  std::ofstream(path.ToStdString(), std::ios::binary | std::ios::trunc) << bytes;
  return bytes;
}

// Ctrl+S over a file the mission was read from in part asked "Save over it
// anyway?" in a box with OK alone, and OK counted as No: the file could never
// be saved over, and nothing said it was not. Yes writes the mission over
// it; No leaves it as it was.
TEST(EditorWindows, SavingOverAFileReadInPartAsksYesOrNoAndDoesWhatWasPressed) {
  const wxString path = wxGetCwd() + "/Cut a.qzScript";
  const std::string question = std::string(path.utf8_str()) +
                               " was read only in part. Saving writes what was read over the whole file.\n"
                               "Save over it anyway?";
  for (const int press : {kGtkYes, kGtkNo}) {
    SCOPED_TRACE(press == kGtkYes ? "Yes" : "No");
    const std::string cut = WriteCutMission(path);
    ASSERT_FALSE(cut.empty());
    // The box that says reading stopped, the question, and after Yes the box
    // that says the mission was saved.
    BoxPresser boxes(press == kGtkYes ? std::deque<int>{kGtkOk, kGtkYes, kGtkOk} : std::deque<int>{kGtkOk, kGtkNo});
    wxDocument* doc = Manager().CreateDocument(path, wxDOC_SILENT);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Manager().GetCurrentDocument(), doc);
    wxCommandEvent save(wxEVT_MENU, wxID_SAVE);
    wxTheApp->GetTopWindow()->ProcessWindowEvent(save);
    EXPECT_TRUE(boxes.faults.empty()) << boxes.faults.front();
    ASSERT_EQ(boxes.seen.size(), press == kGtkYes ? 3u : 2u) << Buttons(boxes);
    EXPECT_EQ(boxes.seen[1].text, question);
    EXPECT_EQ(boxes.seen[1].buttons, "Yes No");
    if (press == kGtkYes) {
      EXPECT_EQ(boxes.seen[2].text, "Mission saved");
      EXPECT_NE(FileBytes(path), cut);
      // The file now reads whole: no box, both nodes.
      qzSetEditorUi(nullptr);
      CVantoralEditorDoc reread;
      reread.OnOpenDocument(qzWideFromUtf8(std::string(path.utf8_str())));
      qzSetEditorUi(&WindowEditUi());
      EXPECT_TRUE(reread.ReadInPart().empty());
      EXPECT_EQ(reread.nodes.size(), 2u);
    } else {
      EXPECT_EQ(FileBytes(path), cut) << "No writes nothing";
    }
    BoxPresser none({});
    EXPECT_TRUE(Manager().CloseDocument(doc));
    EXPECT_TRUE(none.seen.empty()) << "an unchanged mission closes without a question";
  }
}

bool IsOpen(const wxDocument* doc) {
  const wxDocVector docs = Manager().GetDocumentsVector();
  return std::find(docs.begin(), docs.end(), doc) != docs.end();
}

wxWindow* CanvasOf(wxDocument* doc) {
  std::vector<wxScrolledWindow*> canvases;
  if (wxView* view = doc->GetFirstView())
    if (wxWindow* frame = view->GetFrame()) canvases = ChildrenOf<wxScrolledWindow>(frame);
  return canvases.size() == 1 ? canvases[0] : nullptr;
}

// Chooses a palette tool as its button's press does.
void ChooseTool(int32_t tool) {
  wxBitmapToggleButton* button = ToolButton(tool);
  if (!button) return;
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  press.SetEventObject(button);
  button->ProcessWindowEvent(press);
}

// A new mission with a Time Trigger placed by a click on its canvas; null
// when that did not come about.
wxDocument* ChangedMission() {
  wxDocument* doc = Manager().CreateDocument(wxString(), wxDOC_NEW);
  wxWindow* canvas = doc ? CanvasOf(doc) : nullptr;
  if (!canvas || !Until([canvas] { return canvas->IsShownOnScreen(); })) return nullptr;
  // The new mission's view is the one the palette acts on.
  CVantoralEditorDoc* mission = ActiveEditorCanvas() ? ActiveEditorCanvas()->Document() : nullptr;
  if (!mission || mission->nodes.size() != 1) return nullptr;
  ChooseTool(8);
  Click(canvas, wxPoint(240, 160));
  const bool placed = Until([mission] { return mission->nodes.size() == 2; });
  ChooseTool(kToolSelect);
  return placed ? doc : nullptr;
}

// Closing a mission's window threw its unsaved work away without a word:
// the document never counted as changed. After a node is placed, closing
// asks the framework's question (save, discard or cancel); Cancel keeps the
// mission open and changed, discarding closes it. An unchanged mission
// closes without a question.
TEST(EditorWindows, ClosingAChangedMissionsWindowAsksFirstAndCancelKeepsIt) {
  auto closeWindow = [](wxDocument* doc) { doc->GetFirstView()->GetFrame()->Close(); };
  {
    wxDocument* unchanged = Manager().CreateDocument(wxString(), wxDOC_NEW);
    ASSERT_NE(unchanged, nullptr);
    BoxPresser none({});
    closeWindow(unchanged);
    EXPECT_FALSE(IsOpen(unchanged));
    EXPECT_TRUE(none.seen.empty()) << none.seen[0].text;
  }
  const size_t fileMenus = Manager().GetFileHistory()->GetMenus().GetCount();
  wxDocument* doc = ChangedMission();
  ASSERT_NE(doc, nullptr) << "no node placed";
  const std::string question =
      "Do you want to save changes to " + std::string(doc->GetUserReadableName().utf8_str()) + "?";
  {
    BoxPresser cancel({kGtkCancel});
    closeWindow(doc);
    ASSERT_EQ(cancel.seen.size(), 1u);
    EXPECT_EQ(cancel.seen[0].text, question);
    EXPECT_EQ(cancel.seen[0].buttons, "Yes No Cancel");
    EXPECT_TRUE(cancel.faults.empty()) << cancel.faults.front();
    ASSERT_TRUE(IsOpen(doc)) << "Cancel keeps the mission";
    EXPECT_TRUE(doc->IsModified());
    EXPECT_NE(CanvasOf(doc), nullptr) << "and its window";
  }
  BoxPresser discard({kGtkNo});
  closeWindow(doc);
  EXPECT_EQ(discard.seen.size(), 1u) << "asked once";
  EXPECT_TRUE(discard.faults.empty()) << discard.faults.front();
  EXPECT_FALSE(IsOpen(doc));
  // The closed window's File menu left the recent files, which the next
  // file opened or saved wrote into, freed.
  EXPECT_EQ(Manager().GetFileHistory()->GetMenus().GetCount(), fileMenus);
}

// File, Exit ended the editor with changed missions open and no question.
// It asks about the first changed one, and Cancel keeps the editor running
// with that mission open.
TEST(EditorWindows, FileExitAsksAboutAChangedMissionAndCancelKeepsTheEditor) {
  wxDocument* mine = ChangedMission();
  ASSERT_NE(mine, nullptr) << "no node placed";
  const wxDocVector docs = Manager().GetDocumentsVector();
  const auto first = std::find_if(docs.begin(), docs.end(), [](wxDocument* d) { return d->IsModified(); });
  ASSERT_NE(first, docs.end());
  wxDocument* asked = *first;
  const std::string question =
      "Do you want to save changes to " + std::string(asked->GetUserReadableName().utf8_str()) + "?";
  wxWindow* frame = wxTheApp->GetTopWindow();
  BoxPresser cancel({kGtkCancel});
  wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
  frame->ProcessWindowEvent(exit);
  ASSERT_EQ(cancel.seen.size(), 1u);
  EXPECT_EQ(cancel.seen[0].text, question);
  EXPECT_EQ(cancel.seen[0].buttons, "Yes No Cancel");
  EXPECT_EQ(wxTheApp->GetTopWindow(), frame);
  EXPECT_FALSE(frame->IsBeingDeleted()) << "the editor runs on";
  EXPECT_TRUE(IsOpen(asked) && asked->IsModified());
  EXPECT_TRUE(IsOpen(mine));
  // Discarded, the mission closes without a question.
  mine->Modify(false);
  BoxPresser none({});
  EXPECT_TRUE(Manager().CloseDocument(mine));
  EXPECT_TRUE(none.seen.empty());
}

}  // namespace
