// The mission editor's windows on wxWidgets: the application with its idle
// turn that runs the game, the main and child frames with their menus,
// toolbar and status bar, the document and canvas view, and the tool
// palette with its buttons.
#include "editor/editor_windows.h"

#include <dlfcn.h>
#include <wx/combobox.h>
#include <wx/config.h>
#include <wx/docmdi.h>
#include <wx/docview.h>
#include <wx/fileconf.h>
#include <wx/filedlg.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/tglbtn.h>
#include <wx/wx.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "editor/edit_canvas.h"
#include "editor/edit_node.h"
#include "editor/edit_painter.h"
#include "editor/edit_ui.h"
#include "editor/editor_app.h"
#include "editor/editor_document.h"
#include "editor/editor_state.h"
#include "editor/tool_table.h"
#include "editor/wx_painter.h"
#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "sys/files.h"
#include "world/session/game_session.h"

namespace {

wxString Wx(const qzWideString& text) { return wxString::FromUTF8(qzWideToUtf8(text)); }
qzWideString Wide(const wxString& text) { return qzWideFromUtf8(std::string(text.utf8_str())); }

// The editor's own commands; the document manager's (New, Open, Save,
// Print...) keep wx's numbers.
enum : int {
  kCmdRunMission = wxID_HIGHEST + 1,
  kCmdRunSelection,
  kCmdCarSettings,
  kCmdCut,
  kCmdCopy,
  kCmdPaste,
  kCmdUndo,
  kCmdNewWindow,
  kCmdArrangeIcons,
  kCmdCascade,
  kCmdTile,
  kCmdNextPane,
  kCmdPreviousPane,
  kCmdViewToolbar,
  kCmdViewStatusBar,
};

wxBitmap LoadPicture(const qzWideString& path, int width, int height) {
  wxImage image;
  if (!wxFileExists(Wx(path)) || !image.LoadFile(Wx(path), wxBITMAP_TYPE_PNG)) {
    // A missing picture leaves a grey square: the control still works.
    image.Create(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 192, 192, 192);
  }
  if (image.GetWidth() != width || image.GetHeight() != height) image.Rescale(width, height);
  return wxBitmap(image);
}

// GTK's own calls for a window's place and size, from the GTK 3 that wx
// runs on: wx has no way to size its file chooser (its SetSize does nothing
// there).
void PlaceNativeWindow(GtkWidget* window, const wxRect& place) {
  using Call = void (*)(GtkWidget*, int, int);
  static const auto resize = reinterpret_cast<Call>(dlsym(RTLD_DEFAULT, "gtk_window_resize"));
  static const auto move = reinterpret_cast<Call>(dlsym(RTLD_DEFAULT, "gtk_window_move"));
  if (!window || !resize || !move) return;
  resize(window, place.width, place.height);
  move(window, place.x, place.y);
}

// The file chooser for a mission, fitted to the screen: GTK's own size for
// it (over 1,000 by 800 pixels) put its buttons off a 1024 x 768 screen. The
// chosen path, or empty.
wxString ChooseMissionFile(const wxString& title, const wxString& folder, const wxString& name, long style) {
  wxFileDialog dialog(wxTheApp->GetTopWindow(), title, folder, name, "Mission files (*.qzScript)|*.qzScript", style);
  // GTK gives the chooser its size as it comes up; the fitting follows,
  // centred on the screen.
  dialog.CallAfter([&dialog] {
    const wxRect screen = wxGetClientDisplayRect();
    wxRect place(0, 0, std::min(screen.width * 9 / 10, 900), std::min(screen.height * 9 / 10, 640));
    place = place.CentreIn(screen);
    PlaceNativeWindow(dialog.GetHandle(), place);
  });
  return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

}  // namespace

class CVantoralEditorView;
class CToolPalette;

// The palette's buttons: an icon, a tooltip, and the tool a press chooses.
class CToolButton : public wxBitmapToggleButton {
 public:
  CToolButton(CToolPalette* palette, int32_t tool, int id, const wxPoint& pos, const wxSize& size);
  void SetIcon(int32_t icon, int width, int height) { SetBitmap(LoadPicture(EditorIconPath(icon), width, height)); }
  void SetTooltip(const wxString& text) {
    tooltip = text;
    SetToolTip(text);
  }

  int32_t tool;
  wxString tooltip;
};

// The modeless palette: the zoom of the active view and the current tool.
class CToolPalette : public wxDialog, public qzEditPalette {
 public:
  CToolPalette();
  int32_t GetTool() const override { return currentTool; }
  void SelectTool(int32_t tool) override {
    currentTool = tool;
    UpdateToolButtons();
  }
  void UpdateToolButtons() {
    for (int32_t t = 0; t < kToolCount; ++t) {
      qzEditToolEntry& entry = ToolEntry(t);
      if (entry.button) entry.button->SetValue(t == currentTool);
    }
  }
  void SetView(CVantoralEditorView* v) { view = v; }

  CToolButton* spare = nullptr;
  CToolButton* zoomMore = nullptr;
  CToolButton* zoomLess = nullptr;
  wxComboBox* zoomBox = nullptr;
  CVantoralEditorView* view = nullptr;
  int32_t currentTool = kToolSelect;

 private:
  void ZoomText(const wxString& text);
};

namespace {

CToolPalette* g_palette = nullptr;

}  // namespace

// Made once, by the first view, and kept until the program ends.
static CToolPalette& Palette() {
  if (!g_palette) {
    g_palette = new CToolPalette;
    g_palette->Show();
    g_palette->Move(10, 60);
  }
  return *g_palette;
}

CToolButton::CToolButton(CToolPalette* palette, int32_t tool, int id, const wxPoint& pos, const wxSize& size)
    : wxBitmapToggleButton(palette, id, wxBitmap(16, 16), pos, size), tool(tool) {
#ifdef __WXGTK3__
  // The theme's padding left a strip of the 16 x 16 icon in a button of the
  // palette's size: the button keeps a pixel around its picture.
  GTKApplyCssStyle("button { padding: 1px; min-width: 0; min-height: 0; }");
#endif
  Bind(wxEVT_MOTION, [palette](wxMouseEvent& event) {
    palette->UpdateToolButtons();
    event.Skip();
  });
  Bind(wxEVT_LEFT_DOWN, [this, palette](wxMouseEvent& event) {
    event.Skip();
    palette->SelectTool(this->tool);
  });
  // The toggle flips the button itself; the palette's choice decides.
  Bind(wxEVT_TOGGLEBUTTON, [palette](wxCommandEvent&) { palette->UpdateToolButtons(); });
}

namespace {

// "25" -> 25, "75%" -> 75, "x" -> 0: the leading digits, as the zoom box
// has always read typed text.
int32_t LeadingNumber(const wxString& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

class qzMissionDocument;

// The canvas window: a scrolled window that forwards its input to the canvas.
class qzCanvasWindow : public wxScrolledWindow {
 public:
  // Made at its frame's size, which it fills (see CChildFrame).
  qzCanvasWindow(wxWindow* parent, CVantoralEditorView* view);

 private:
  CVantoralEditorView* view_;
};

}  // namespace

class CVantoralEditorView : public wxView, public qzEditCanvasWindow {
 public:
  CVantoralEditorView() : canvas(Palette(), this) {}
  ~CVantoralEditorView() override {
    if (g_palette && g_palette->view == this) g_palette->SetView(nullptr);
  }

  bool OnCreate(wxDocument* doc, long flags) override;
  void OnDraw(wxDC* dc) override {
    qzWxPainter painter(*dc);
    canvas.OnDraw(painter);
  }
  // The document's mission is made after its first view (a new one, or
  // one read from a file): the canvas takes it when it comes.
  void OnUpdate(wxView*, wxObject*) override;
  bool OnClose(bool deleteWindow) override;
  void OnActivateView(bool, wxView*, wxView*) override { Palette().SetView(this); }

  void Repaint() override {
    if (window) window->Refresh();
  }
  void SetScrollSizes(int32_t width, int32_t height) override {
    if (window) window->SetVirtualSize(width, height);
  }
  qzEditPoint ScrollPosition() const override {
    if (!window) return {};
    int x = 0, y = 0;
    window->CalcUnscrolledPosition(0, 0, &x, &y);
    return {x, y};
  }

  qzEditCanvas canvas;
  qzCanvasWindow* window = nullptr;
};

void CToolPalette::ZoomText(const wxString& text) {
  if (view) view->canvas.SetZoom(LeadingNumber(text));
}

namespace {

qzCanvasWindow::qzCanvasWindow(wxWindow* parent, CVantoralEditorView* view)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, parent->GetClientSize(),
                       wxHSCROLL | wxVSCROLL | wxWANTS_CHARS),
      view_(view) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetScrollRate(1, 1);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    DoPrepareDC(dc);
    view_->OnDraw(&dc);
  });
  auto point = [](const wxMouseEvent& e) { return qzEditPoint{e.GetX(), e.GetY()}; };
  Bind(wxEVT_LEFT_DOWN, [this, point](wxMouseEvent& e) {
    SetFocus();
    if (!HasCapture()) CaptureMouse();
    view_->canvas.OnLButtonDown(point(e), e.ControlDown());
  });
  Bind(wxEVT_LEFT_UP, [this, point](wxMouseEvent& e) {
    if (HasCapture()) ReleaseMouse();
    view_->canvas.OnLButtonUp(point(e), e.ControlDown());
  });
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
  Bind(wxEVT_MOTION, [this, point](wxMouseEvent& e) { view_->canvas.OnMouseMove(point(e), e.LeftIsDown()); });
  Bind(wxEVT_LEFT_DCLICK, [this, point](wxMouseEvent& e) { view_->canvas.OnLButtonDblClk(point(e)); });
  Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) {
    view_->canvas.OnRButtonDown();
    e.Skip();
  });
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
    view_->canvas.OnMouseWheel(static_cast<int16_t>(e.GetWheelRotation()));
    e.Skip();
  });
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_DELETE) view_->canvas.OnKeyDown(kKeyDelete);
    e.Skip();
  });
}

// The document: the display-free mission, opened and saved by the document
// manager's file commands. It counts as changed while the mission is marked
// changed, so closing its last window or the editor asks the framework's
// question (save, discard or cancel) first.
class qzMissionDocument : public wxDocument {
 public:
  bool OnNewDocument() override {
    if (!wxDocument::OnNewDocument()) return false;
    mission = std::make_unique<CVantoralEditorDoc>();
    if (!mission->OnNewDocument()) return false;
    UpdateAllViews();
    return true;
  }
  bool OnOpenDocument(const wxString& file) override {
    DeleteContents();
    mission = std::make_unique<CVantoralEditorDoc>();
    mission->OnOpenDocument(Wide(file));
    SetFilename(file, true);
    Modify(false);
    hasFile_ = true;
    UpdateAllViews();
    return true;
  }
  bool OnSaveDocument(const wxString& file) override {
    if (!mission || !mission->OnSaveDocument(Wide(file))) return false;
    SetFilename(file, true);
    Modify(false);
    hasFile_ = true;
    return true;
  }
  // The name asked for in a chooser that fits the screen, starting in the
  // document's folder (a new one's: the last folder chosen).
  bool SaveAs() override {
    wxString folder = wxPathOnly(GetFilename());
    if (folder.empty()) folder = GetDocumentManager()->GetLastDirectory();
    wxString file =
        ChooseMissionFile("Save As", folder, wxFileNameFromPath(GetFilename()), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (file.empty()) return false;
    if (wxFileName(file).GetExt().empty()) file += ".qzScript";
    if (!OnSaveDocument(file)) return false;
    SetTitle(wxFileNameFromPath(file));
    GetDocumentManager()->AddFileToHistory(file);
    return true;
  }
  // Save always writes (and says so), changed or not; a new document asks
  // for its name first. The manager's own Save skips a document it thinks
  // unchanged and greys the command: the document never tells it it was
  // saved.
  bool Save() override { return hasFile_ ? OnSaveDocument(GetFilename()) : SaveAs(); }
  bool IsModified() const override { return mission && mission->IsModified(); }
  // The framework clears the mark when the person discards the changes: the
  // close that follows must not ask again.
  void Modify(bool modified) override {
    wxDocument::Modify(modified);
    if (mission) mission->SetModifiedFlag(modified);
  }
  bool DeleteContents() override {
    // The views' selections let go of the nodes before the document goes.
    for (wxView* view : GetViewsVector())
      if (auto* canvasView = dynamic_cast<CVantoralEditorView*>(view)) canvasView->canvas.OnInitialUpdate(nullptr);
    mission.reset();
    return true;
  }
  ~qzMissionDocument() override { DeleteContents(); }

  std::unique_ptr<CVantoralEditorDoc> mission;

 private:
  bool hasFile_ = false;
};

// When the editor ends whatever the answer (the game quit, or a close that
// cannot be refused), each changed mission is asked about once with Yes
// (save) and No (discard) alone: a Cancel could keep nothing open. A save
// that does not happen (its file chooser cancelled) discards.
void SaveOrDiscardChangedMissions(wxDocManager* manager) {
  for (wxDocument* doc : manager->GetDocumentsVector()) {
    if (!doc->IsModified()) continue;
    const int answer = wxMessageBox(wxString::Format("Do you want to save changes to %s?", doc->GetUserReadableName()),
                                    wxTheApp->GetAppDisplayName(), wxYES_NO | wxICON_QUESTION);
    if (answer != wxYES || !doc->Save()) doc->Modify(false);
  }
}

wxMenu* FileMenu(bool withDocument) {
  auto* file = new wxMenu;
  file->Append(wxID_NEW, "&New\tCtrl+N", "Create a new document");
  file->Append(wxID_OPEN, "&Open...\tCtrl+O", "Open an existing document");
  if (withDocument) {
    file->Append(wxID_SAVE, "&Save\tCtrl+S", "Save the active document");
    file->Append(wxID_SAVEAS, "Save &As...", "Save the active document with a new name");
    file->AppendSeparator();
    file->Append(wxID_PRINT, "&Print...\tCtrl+P", "Run the active script");
    file->Append(wxID_PREVIEW, "Print Pre&view", "Display full pages");
  }
  file->Append(wxID_PRINT_SETUP, "P&rint Setup...", "Change the printer and printing options");
  file->AppendSeparator();
  file->Append(wxID_EXIT, "E&xit", "Quit the application");
  return file;
}

wxMenu* ViewMenu() {
  auto* view = new wxMenu;
  view->AppendCheckItem(kCmdViewToolbar, "&Toolbar", "Show or hide the toolbar");
  view->AppendCheckItem(kCmdViewStatusBar, "&Status Bar", "Show or hide the status bar");
  return view;
}

wxMenu* HelpMenu() {
  auto* help = new wxMenu;
  help->Append(wxID_ABOUT, "&About VantoralEditor...", "Display program information, version number and copyright");
  return help;
}

// Menu 128 with no document open, 129 with one.
wxMenuBar* MenuBar(bool withDocument, wxDocManager* manager) {
  auto* bar = new wxMenuBar;
  wxMenu* file = FileMenu(withDocument);
  bar->Append(file, "&File");
  if (withDocument) {
    auto* edit = new wxMenu;
    edit->Append(kCmdUndo, "&Undo\tCtrl+Z", "Undo the last action");
    edit->AppendSeparator();
    edit->Append(kCmdCut, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard");
    edit->Append(kCmdCopy, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard");
    edit->Append(kCmdPaste, "&Paste\tCtrl+V", "Insert Clipboard contents");
    bar->Append(edit, "&Edit");
  }
  bar->Append(ViewMenu(), "&View");
  if (withDocument) {
    auto* misc = new wxMenu;
    misc->Append(kCmdCarSettings, "Car Settings", "Edit the car types");
    bar->Append(misc, "&Misc");
    auto* window = new wxMenu;
    window->Append(kCmdNewWindow, "&New Window", "Open another window for the active document");
    window->Append(kCmdCascade, "&Cascade", "Arrange windows so they overlap");
    window->Append(kCmdTile, "&Tile", "Arrange windows as non-overlapping tiles");
    window->Append(kCmdArrangeIcons, "&Arrange Icons", "Arrange icons at the bottom of the window");
    bar->Append(window, "&Window");
  }
  bar->Append(HelpMenu(), "&Help");
  // The recent files sit before Exit; the history fills every file menu.
  manager->FileHistoryUseMenu(file);
  manager->FileHistoryAddFilesToMenu(file);
  return bar;
}

// A frame's File menu leaves the recent-file list when the frame goes: the
// next file opened or saved wrote its entry into a closed window's menu,
// freed memory, and the editor crashed. Frames that outlive the document
// manager (the game quit the editor) have no list to leave.
void ForgetFileMenu(wxFrame* frame) {
  wxDocManager* manager = wxDocManager::GetDocumentManager();
  wxMenuBar* bar = frame->GetMenuBar();
  if (bar && manager && bar->GetMenuCount() > 0) manager->FileHistoryRemoveMenu(bar->GetMenu(0));
}

wxAcceleratorTable Accelerators() {
  const wxAcceleratorEntry entries[] = {
      {wxACCEL_CTRL, 'C', kCmdCopy},          {wxACCEL_CTRL, WXK_INSERT, kCmdCopy},
      {wxACCEL_SHIFT, WXK_DELETE, kCmdCut},   {wxACCEL_CTRL, 'X', kCmdCut},
      {wxACCEL_CTRL, 'V', kCmdPaste},         {wxACCEL_SHIFT, WXK_INSERT, kCmdPaste},
      {wxACCEL_ALT, WXK_BACK, kCmdUndo},      {wxACCEL_CTRL, 'Z', kCmdUndo},
      {wxACCEL_CTRL, 'N', wxID_NEW},          {wxACCEL_CTRL, 'O', wxID_OPEN},
      {wxACCEL_CTRL, 'R', kCmdRunMission},    {wxACCEL_CTRL, 'S', wxID_SAVE},
      {wxACCEL_NORMAL, WXK_F6, kCmdNextPane}, {wxACCEL_SHIFT, WXK_F6, kCmdPreviousPane},
  };
  return wxAcceleratorTable(static_cast<int>(sizeof entries / sizeof entries[0]), entries);
}

class CMainFrame : public wxDocMDIParentFrame {
 public:
  // Closing the main frame ends the editor: the palette and any Car
  // Settings window, which have no parent, go with it.
  ~CMainFrame() override {
    ForgetFileMenu(this);
    for (wxWindow* w : wxTopLevelWindows)
      if (w != this) w->Destroy();
  }
  explicit CMainFrame(wxDocManager* manager)
      : wxDocMDIParentFrame(manager, nullptr, wxID_ANY, "VantoralEditor", wxDefaultPosition, wxSize(1000, 700)) {
    SetMenuBar(MenuBar(false, manager));
    SetAcceleratorTable(Accelerators());
    wxToolBar* bar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL);
    bar->SetToolBitmapSize(wxSize(16, 15));
    struct Button {
      int id;
      const char* picture;
      const char* tip;
    };
    const Button buttons[] = {
        {wxID_NEW, "new", "New"},
        {wxID_OPEN, "open", "Open"},
        {wxID_SAVE, "save", "Save"},
        {0, nullptr, nullptr},
        {kCmdCut, "cut", "Cut"},
        {kCmdCopy, "copy", "Copy"},
        {kCmdPaste, "paste", "Paste"},
        {0, nullptr, nullptr},
        {kCmdRunMission, "run", "Run mission"},
        {0, nullptr, nullptr},
        {kCmdRunSelection, "runsel", "Run selection"},
        {wxID_ABOUT, "about", "About"},
    };
    for (const Button& b : buttons) {
      if (!b.picture) bar->AddSeparator();
      else bar->AddTool(b.id, b.tip, LoadPicture(EditorToolbarPath(b.picture), 16, 15), b.tip);
    }
    bar->Realize();
    CreateStatusBar(4);
    const int widths[] = {-1, 40, 40, 40};
    GetStatusBar()->SetStatusWidths(4, widths);
    SetStatusText("Ready");

    // Nothing in the editor can undo, cut, copy or paste.
    for (int id : {kCmdUndo, kCmdCut, kCmdCopy, kCmdPaste})
      Bind(
          wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, id);
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(GetToolBar() && GetToolBar()->IsShown()); },
        kCmdViewToolbar);
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(GetStatusBar() && GetStatusBar()->IsShown()); },
        kCmdViewStatusBar);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Toggle(GetToolBar()); }, kCmdViewToolbar);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Toggle(GetStatusBar()); }, kCmdViewStatusBar);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ActivateNext(); }, kCmdNextPane);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ActivatePrevious(); }, kCmdPreviousPane);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Cascade(); }, kCmdCascade);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Tile(); }, kCmdTile);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ArrangeIcons(); }, kCmdArrangeIcons);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
    // A close that cannot be refused asks Yes or No alone first; then the
    // frame's own handler closes the documents one by one, each changed one
    // after the framework's question, where Cancel keeps the editor.
    Bind(wxEVT_CLOSE_WINDOW, [manager](wxCloseEvent& e) {
      if (!e.CanVeto()) SaveOrDiscardChangedMissions(manager);
      e.Skip();
    });
    Bind(
        wxEVT_MENU,
        [manager](wxCommandEvent&) {
          wxDocument* doc = manager->GetCurrentDocument();
          if (doc && doc->GetDocumentTemplate()) doc->GetDocumentTemplate()->CreateView(doc);
        },
        kCmdNewWindow);
    Bind(
        wxEVT_MENU,
        [](wxCommandEvent&) {
          WindowEditUi().ShowMessage(u"VantoralEditor\nThe mission editor of Corvantis.", u"About VantoralEditor",
                                     kBoxOk | kBoxIconInformation);
        },
        wxID_ABOUT);
    // Commands of the view reach it through the active child frame.
    Bind(
        wxEVT_MENU,
        [manager](wxCommandEvent&) { WithView(manager, [](CVantoralEditorView& v) { v.canvas.RunMission(); }); },
        kCmdRunMission);
    Bind(
        wxEVT_MENU,
        [manager](wxCommandEvent&) { WithView(manager, [](CVantoralEditorView& v) { v.canvas.RunSelection(); }); },
        kCmdRunSelection);
    Bind(
        wxEVT_MENU, [](wxCommandEvent&) { OpenCarSettings(); }, kCmdCarSettings);
  }

 private:
  template <class F>
  static void WithView(wxDocManager* manager, F f) {
    if (auto* view = dynamic_cast<CVantoralEditorView*>(manager->GetCurrentView())) f(*view);
  }
  void Toggle(wxWindow* bar) {
    if (!bar) return;
    bar->Show(!bar->IsShown());
    SendSizeEvent();
  }
};

CMainFrame* g_mainFrame = nullptr;

// Made at the size of the main frame's inside, which its page then takes,
// and its canvas at the child's: a canvas of wx's default 20 x 20 pixels
// (the first document's child had that size too, made before GTK has laid
// the frame out) had no room for its scroll bars until the frame's next
// layout, and GTK logged critical assertions about them.
class CChildFrame : public wxDocMDIChildFrame {
 public:
  CChildFrame(wxDocument* doc, wxView* view, wxDocManager* manager)
      : wxDocMDIChildFrame(doc, view, g_mainFrame, wxID_ANY, doc->GetUserReadableName(), wxDefaultPosition,
                           g_mainFrame->GetClientSize()) {
    SetMenuBar(MenuBar(true, manager));
    SetAcceleratorTable(Accelerators());
  }
  ~CChildFrame() override { ForgetFileMenu(this); }
};

}  // namespace

bool CVantoralEditorView::OnCreate(wxDocument* doc, long flags) {
  if (!wxView::OnCreate(doc, flags)) return false;
  auto* child = new CChildFrame(doc, this, doc->GetDocumentManager());
  window = new qzCanvasWindow(child, this);
  SetFrame(child);
  canvas.OnInitialUpdate(static_cast<qzMissionDocument*>(doc)->mission.get());
  child->Show(true);
  Activate(true);
  return true;
}

void CVantoralEditorView::OnUpdate(wxView*, wxObject*) {
  CVantoralEditorDoc* mission = static_cast<qzMissionDocument*>(GetDocument())->mission.get();
  if (canvas.Document() != mission) canvas.OnInitialUpdate(mission);
  Repaint();
}

bool CVantoralEditorView::OnClose(bool deleteWindow) {
  // A window of several on one document closes alone; the last closes it.
  if (GetDocument() && GetDocument()->GetViewsVector().size() <= 1 && !wxView::OnClose(deleteWindow)) return false;
  canvas.OnInitialUpdate(nullptr);
  Activate(false);
  if (deleteWindow && GetFrame()) {
    GetFrame()->Destroy();
    SetFrame(nullptr);
    window = nullptr;
  }
  return true;
}

namespace {

// The document type: its file filter and extension, and the classes made.
class qzMissionTemplate : public wxDocTemplate {
 public:
  explicit qzMissionTemplate(wxDocManager* manager)
      : wxDocTemplate(manager, "Mission files", "*.qzScript", "", "qzScript", "Mission", "Mission view") {}
  wxDocument* DoCreateDocument() override { return new qzMissionDocument; }
  wxView* DoCreateView() override { return new CVantoralEditorView; }
};

// Four recent files; new documents are "Mission1", "Mission2"...; Open
// starts in the last folder chosen (the game's "Scripts" at first).
class qzEditorDocManager : public wxDocManager {
 public:
  wxFileHistory* OnCreateFileHistory() override { return new wxFileHistory(4); }
  wxString MakeNewDocumentName() override { return wxString::Format("Mission%d", ++count_); }
  wxDocTemplate* SelectDocumentPath(wxDocTemplate** templates, int noTemplates, wxString& path, long, bool) override {
    path = ChooseMissionFile("Open File", GetLastDirectory(), "", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (path.empty() || noTemplates < 1) return nullptr;
    SetLastDirectory(wxPathOnly(path));
    return templates[0];
  }

 private:
  int count_ = 0;
};

// The tool groups from the top, with their tools by number; -1 is the spare.
struct qzToolGroup {
  const char* label;
  std::vector<int32_t> tools;
};

const qzToolGroup kToolGroups[] = {
    {"Edit/Select:", {1, 4, 2, 5, 3}},
    {"Helpers:", {6, -1}},
    {"Basic", {9, 16, 14, 48, 15, 7, 8, 11, 12, 10}},
    {"Script:", {38, 37, 54}},
    {"Entity:", {25, 43, 28, 57}},
    {"Car:", {17, 19, 20, 39, 40}},
    {"Volume:", {13, 36, 26, 27, 34}},
    {"HUD:", {33, 24, 42, 31, 41, 22, 23, 47, 35}},
    {"Character:", {44, 45, 46}},
    {"Ped", {29, 30}},
    {"Player", {18, 61}},
    {"Whatever", {21, 32, 59, 63, 62, 60}},
    {"Multiplayer", {55, 56, 58}},
    {"Spawn", {49, 50, 51, 52, 53}},
};

// The palette's pixels: buttons per row, button size and spacing, a group's
// label band and margins.
constexpr int kPerRow = 6;
constexpr int kButtonW = 28;
constexpr int kButtonH = 22;
constexpr int kGap = 2;
constexpr int kLabelH = 16;
constexpr int kMargin = 6;
constexpr int kPaletteW = 2 * kMargin + 2 * kGap + kPerRow * (kButtonW + kGap);

}  // namespace

CToolPalette::CToolPalette()
    : wxDialog(nullptr, wxID_ANY, "Mission editor", wxPoint(10, 60), wxDefaultSize, wxCAPTION) {
  BuildToolTable();
  int y = kMargin;
  auto group = [&](const char* label, int rows) {
    const int height = kLabelH + rows * (kButtonH + kGap) + kGap;
    new wxStaticBox(this, wxID_ANY, label, wxPoint(kMargin - 2, y), wxSize(kPaletteW - 2 * kMargin + 4, height));
    const int top = y + kLabelH;
    y += height + kGap;
    return top;
  };
  auto at = [](int top, int index) {
    return wxPoint(kMargin + kGap + (index % kPerRow) * (kButtonW + kGap), top + (index / kPerRow) * (kButtonH + kGap));
  };
  const wxSize button(kButtonW, kButtonH);

  int top = group("View:", 1);
  zoomBox = new wxComboBox(this, 1060, "", wxPoint(kMargin + kGap, top), wxSize(3 * (kButtonW + kGap) + 20, kButtonH));
  for (const char* entry :
       {"25", "50", "75", "100", "125", "150", "175", "200", "300", "400", "500", "600", "700", "800"})
    zoomBox->Append(entry);
  zoomMore = new CToolButton(this, kToolNone, 1055, at(top, 4), button);
  zoomLess = new CToolButton(this, kToolNone, 1057, at(top, 5), button);
  zoomMore->SetIcon(168, 16, 16);
  zoomMore->SetTooltip("Zoom More");
  zoomLess->SetIcon(169, 16, 16);
  zoomLess->SetTooltip("Zoom Less");
  zoomMore->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) {
    if (view) view->canvas.ZoomIn();
    UpdateToolButtons();
    zoomMore->SetValue(false);
  });
  zoomLess->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) {
    if (view) view->canvas.ZoomOut();
    UpdateToolButtons();
    zoomLess->SetValue(false);
  });
  zoomBox->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ZoomText(zoomBox->GetValue()); });
  zoomBox->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& e) { ZoomText(zoomBox->GetString(e.GetSelection())); });

  for (const qzToolGroup& g : kToolGroups) {
    top = group(g.label, static_cast<int>((g.tools.size() + kPerRow - 1) / kPerRow));
    for (size_t i = 0; i < g.tools.size(); ++i) {
      const int32_t tool = g.tools[i];
      if (tool < 0) {
        spare = new CToolButton(this, kToolNone, 1067, at(top, static_cast<int>(i)), button);
        spare->SetIcon(188, 16, 16);
        spare->SetTooltip("This button does nothing...");
        spare->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) {
          UpdateToolButtons();
          spare->SetValue(false);
        });
        continue;
      }
      qzEditToolEntry& entry = ToolEntry(tool);
      auto* b = new CToolButton(this, tool, entry.buttonId, at(top, static_cast<int>(i)), button);
      b->SetIcon(entry.icon, 16, 16);
      b->SetTooltip(Wx(entry.name));
      entry.button = b;
    }
  }
  SetClientSize(kPaletteW, y + kMargin);
  Move(10, 60);
  UpdateToolButtons();
}

namespace {

void (*g_startedHook)() = nullptr;

constexpr const char16_t* kAutoLoad = u"Scripts\\AutoLoad.qzScript";

// What AfxWinMain was given, for the application wx makes.
qzWideString g_startCommandLine;
int g_startShowCommand = 1;

}  // namespace

// The application: one per process, started once.
class CVantoralEditorApp : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;

 private:
  void OnIdleTurn(wxIdleEvent& event);
  qzEditorDocManager* manager_ = nullptr;
};

bool CVantoralEditorApp::OnInit() {
  // A broken promise to wx is a fault of ours: said and stopped, never a
  // box that waits for someone.
  wxSetAssertHandler(
      [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
        std::fprintf(stderr, "VantoralEditor: wx assertion %s failed in %s (%s:%d): %s\n", cond.utf8_str().data(),
                     func.utf8_str().data(), file.utf8_str().data(), line, msg.utf8_str().data());
        std::abort();
      });
  // GTK's start set the locale from the environment; the game's numbers
  // (and the dialogs' float exchange) read and write with a point.
  std::setlocale(LC_NUMERIC, "C");
  SetAppName("VantoralEditor");
  SetVendorName(Wx(kEditorRegistryKey));
  SetAppDisplayName("VantoralEditor");
  wxConfigBase::Set(new wxFileConfig("VantoralEditor", Wx(kEditorRegistryKey)));
  wxInitAllImageHandlers();

  if (!qzFileSystem::HasSources()) qzFileSystem::AddSource(new qzFolderSource);
  g_editorPedTypes.clear();
  qzFileSystem::List(g_editorPedTypes, u"Pedestrians\\*", false, false);

  manager_ = new qzEditorDocManager;
  manager_->SetLastDirectory(wxString::FromUTF8(sysAbsolutePath(sysResolveGamePath("Scripts"))));
  new qzMissionTemplate(manager_);
  manager_->FileHistoryLoad(*wxConfigBase::Get());

  g_mainFrame = new CMainFrame(manager_);
  SetTopWindow(g_mainFrame);
  qzSetEditorUi(&WindowEditUi());
  Bind(wxEVT_IDLE, &CVantoralEditorApp::OnIdleTurn, this);

  const bool overGame = g_gameSession != nullptr;
  if (!overGame) {
    const qzWideString file = CommandLineFile(g_startCommandLine);
    if (!file.empty()) {
      if (!manager_->CreateDocument(Wx(file), wxDOC_SILENT)) return false;
    } else if (!manager_->CreateNewDocument()) {
      return false;
    }
  } else if (qzFileSystem::Exists(kAutoLoad)) {
    // The file dialog's and the recent list's paths are the host's own.
    manager_->CreateDocument(wxString::FromUTF8(sysResolveGamePath(qzWideToUtf8(kAutoLoad))), wxDOC_SILENT);
  }
  g_mainFrame->Show(true);
  g_mainFrame->Maximize(true);
  if (g_palette) g_palette->Raise();
  if (g_startedHook) CallAfter([] { g_startedHook(); });
  return true;
}

int CVantoralEditorApp::OnExit() {
  if (manager_) {
    // A game that quit ended the loop with the missions still open.
    SaveOrDiscardChangedMissions(manager_);
    manager_->FileHistorySave(*wxConfigBase::Get());
    delete manager_;
    manager_ = nullptr;
  }
  delete wxConfigBase::Set(nullptr);
  qzSetEditorUi(nullptr);
  g_mainFrame = nullptr;
  g_palette = nullptr;
  for (int32_t t = 0; t < kToolCount; ++t) ToolEntry(t).button = nullptr;
  return wxApp::OnExit();
}

void CVantoralEditorApp::OnIdleTurn(wxIdleEvent& event) {
  event.Skip();
  switch (EditorIdleTurn()) {
    case qzEditorIdle::Alone: return;
    case qzEditorIdle::GameQuit:
      // A dialog's own loop would end instead of the editor's.
      if (EditorDialogsOpen() == 0) ExitMainLoop();
      else event.RequestMore();
      return;
    case qzEditorIdle::Frame:
    case qzEditorIdle::Background:
      // Stands for the message the game window was posted: idle turns go on.
      event.RequestMore();
      return;
  }
}

qzEditCanvas* ActiveEditorCanvas() { return g_palette && g_palette->view ? &g_palette->view->canvas : nullptr; }

void SetEditorStartedHook(void (*hook)()) { g_startedHook = hook; }

wxIMPLEMENT_APP_NO_MAIN(CVantoralEditorApp);

int AfxWinMain(void*, void*, const qzWideString& commandLine, int showCommand) {
  // wx starts once per process.
  static bool ran = false;
  if (ran) return -1;
  ran = true;
  g_startCommandLine = commandLine;
  g_startShowCommand = showCommand;
  char name[] = "VantoralEditor";
  char* argv[] = {name, nullptr};
  int argc = 1;
  return wxEntry(argc, argv);
}
