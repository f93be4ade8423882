// The editor's dialogs on wxWidgets: windows built from the dialog
// descriptions (modal property dialogs, the modeless Car Settings window),
// message boxes and the warning beep.
#include <wx/slider.h>
#include <wx/wx.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/car_settings.h"
#include "editor/edit_dialog.h"
#include "editor/edit_ui.h"
#include "editor/editor_app.h"
#include "editor/editor_windows.h"
#include "vehicles/car/car_catalogue.h"

namespace {

wxString Wx(const qzWideString& text) { return wxString::FromUTF8(qzWideToUtf8(text)); }
qzWideString Wide(const wxString& text) { return qzWideFromUtf8(std::string(text.utf8_str())); }

// Edit boxes keep "\r\n" between lines, as the exchanges expect; GTK's
// multi-line boxes use "\n".
wxString ShownText(const qzWideString& text) {
  wxString shown = Wx(text);
  shown.Replace("\r\n", "\n");
  return shown;
}
// The reverse of ShownText: "a\nb" from a multi-line box becomes "a\r\nb". The text must hold bare
// "\n", since an existing "\r\n" would become "\r\r\n". Single-line text passes unchanged.
qzWideString StoredText(const wxString& shown, bool multiLine) {
  if (!multiLine) return Wide(shown);
  wxString text = shown;
  text.Replace("\n", "\r\n");
  return Wide(text);
}

// Counts the dialog or box on screen while it is (see EditorDialogsOpen).
struct qzOpenDialog {
  // Counted by constructor and destructor so that every way out of a function, early returns
  // included, takes the count down again. A count left above zero would hold back the game's quit
  // for good.
  qzOpenDialog() { ++EditorDialogsOpen(); }
  ~qzOpenDialog() { --EditorDialogsOpen(); }
};

// A window laid out from a dialog's description: labels beside their
// controls in columns, frames around the controls that follow them, the
// buttons along the bottom. It moves texts, checks, entries and choices
// between its controls and the dialog's, both ways.
class qzDialogWindow : public wxDialog {
 public:
  // Only the controls are made here, still empty. The owner calls ToWindow once the dialog's
  // OnInitDialog has filled in the values.
  explicit qzDialogWindow(qzEditDialog& dialog)
      : wxDialog(nullptr, wxID_ANY, Wx(dialog.Spec().caption), wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
        dialog_(dialog) {
    Build();
  }

  // windows_ runs parallel to the dialog's controls, index for index. Labels and group boxes have
  // a null entry and are skipped; buttons have a window but no value to move.
  void ToWindow() {
    for (size_t i = 0; i < dialog_.controls.size(); ++i) {
      const qzEditControl& c = dialog_.controls[i];
      wxWindow* w = windows_[i];
      if (!w) continue;
      switch (c.kind) {
        case qzEditControlKind::Edit:
        case qzEditControlKind::MultiLineEdit:
        case qzEditControlKind::MultiLineEditWantReturn:
          // ChangeValue sends no text event, where SetValue would send one as if the person had
          // typed.
          static_cast<wxTextCtrl*>(w)->ChangeValue(ShownText(c.text));
          break;
        case qzEditControlKind::CheckBox: static_cast<wxCheckBox*>(w)->SetValue(c.check != 0); break;
        case qzEditControlKind::DropDownCombo:
        case qzEditControlKind::DropListCombo: {
          auto* combo = static_cast<wxComboBox*>(w);
          // The items come before the selection, because refilling the box drops whatever was
          // selected.
          SyncItems(combo, c.items);
          // A selection outside the items, such as -1 or 3 with three items, means none is chosen:
          // a box that can be typed in then shows the control's text, a fixed list shows nothing.
          if (c.selection >= 0 && static_cast<size_t>(c.selection) < c.items.size()) combo->SetSelection(c.selection);
          else if (c.kind == qzEditControlKind::DropDownCombo) combo->ChangeValue(Wx(c.text));
          else combo->SetSelection(wxNOT_FOUND);
          break;
        }
        case qzEditControlKind::MultiSelectList: {
          auto* list = static_cast<wxListBox*>(w);
          SyncItems(list, c.items);
          // Each item is set or cleared explicitly, since SyncItems may have kept the list along
          // with its old marks. Items beyond the end of c.selected count as not selected.
          for (size_t k = 0; k < c.items.size(); ++k)
            if (k < c.selected.size() && c.selected[k]) list->SetSelection(static_cast<int>(k));
            else list->Deselect(static_cast<int>(k));
          break;
        }
        case qzEditControlKind::ListBox: {
          auto* list = static_cast<wxListBox*>(w);
          SyncItems(list, c.items);
          if (c.selection >= 0 && static_cast<size_t>(c.selection) < c.items.size()) list->SetSelection(c.selection);
          else list->SetSelection(wxNOT_FOUND);
          break;
        }
        // Held to the range Build gives the slider: 130 shows as 100, and the next FromWindow
        // stores 100.
        case qzEditControlKind::Slider: static_cast<wxSlider*>(w)->SetValue(std::clamp(c.selection, 0, 100)); break;
        case qzEditControlKind::RadioButton: static_cast<wxRadioButton*>(w)->SetValue(c.check != 0); break;
        default: break;
      }
    }
  }

  // Runs before a dialog's handler is called, so the handler works on what is on screen. It
  // overwrites the controls' values, so anything the dialog changed must have gone through
  // ToWindow first.
  void FromWindow() {
    for (size_t i = 0; i < dialog_.controls.size(); ++i) {
      qzEditControl& c = dialog_.controls[i];
      wxWindow* w = windows_[i];
      if (!w) continue;
      switch (c.kind) {
        case qzEditControlKind::Edit:
        case qzEditControlKind::MultiLineEdit:
        case qzEditControlKind::MultiLineEditWantReturn:
          c.text = StoredText(static_cast<wxTextCtrl*>(w)->GetValue(), c.kind != qzEditControlKind::Edit);
          break;
        case qzEditControlKind::CheckBox: c.check = static_cast<wxCheckBox*>(w)->GetValue() ? 1 : 0; break;
        case qzEditControlKind::DropDownCombo:
        case qzEditControlKind::DropListCombo: {
          auto* combo = static_cast<wxComboBox*>(w);
          const int chosen = combo->GetSelection();
          c.selection = chosen == wxNOT_FOUND ? -1 : chosen;
          c.text = Wide(combo->GetValue());
          break;
        }
        case qzEditControlKind::MultiSelectList: {
          auto* list = static_cast<wxListBox*>(w);
          // Sized by the dialog's items but read from the window's list, so the two must match:
          // after items change, ToWindow has to run before this does.
          c.selected.assign(c.items.size(), 0);
          for (size_t k = 0; k < c.items.size(); ++k) c.selected[k] = list->IsSelected(static_cast<int>(k)) ? 1 : 0;
          break;
        }
        case qzEditControlKind::ListBox: {
          const int chosen = static_cast<wxListBox*>(w)->GetSelection();
          c.selection = chosen == wxNOT_FOUND ? -1 : chosen;
          break;
        }
        case qzEditControlKind::Slider: c.selection = static_cast<wxSlider*>(w)->GetValue(); break;
        case qzEditControlKind::RadioButton: c.check = static_cast<wxRadioButton*>(w)->GetValue() ? 1 : 0; break;
        default: break;
      }
    }
  }

  // The number of the dialog's default button (OK when it names none).
  int32_t DefaultButtonId() const {
    for (const qzEditControl& c : dialog_.controls)
      if (c.kind == qzEditControlKind::DefaultButton) return c.id;
    return kIdOk;
  }

  // The window of a control, by its number.
  wxWindow* Window(int32_t id) {
    // Null both for an unknown number and for a control without a window, so callers must test the
    // result.
    for (size_t i = 0; i < dialog_.controls.size(); ++i)
      if (dialog_.controls[i].id == id) return windows_[i];
    return nullptr;
  }

  // Set by the owner after construction. The event handlers test both for being empty, so events
  // that arrive earlier do nothing.
  std::function<void(int32_t id)> onButton;
  std::function<void(int32_t id)> onChoice;

 private:
  // Refills the box only when its items differ, so an unchanged list keeps its selection and
  // scroll position. The counts are compared first, which keeps GetString within the list.
  template <class W>
  static void SyncItems(W* w, const std::vector<qzWideString>& items) {
    bool same = w->GetCount() == items.size();
    for (size_t k = 0; same && k < items.size(); ++k) same = w->GetString(static_cast<unsigned>(k)) == Wx(items[k]);
    if (same) return;
    w->Clear();
    for (const qzWideString& item : items) w->Append(Wx(item));
  }

  // Walks the controls in order with three moving targets: parent owns new controls, section holds
  // the columns and column takes the rows. The buttons gather in a row of their own, added last so
  // that it lies below every frame.
  void Build() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    wxWindow* parent = this;
    wxSizer* section = new wxBoxSizer(wxHORIZONTAL);
    top->Add(section, 0, wxALL | wxEXPAND, 6);
    wxFlexGridSizer* column = nullptr;
    int rows = 0;
    // Long dialogs wrap their rows into further columns.
    const int kRowsPerColumn = 12;
    // A null column or a full one starts a new grid, so 30 rows in one section make columns of 12,
    // 12 and 6. A missing label or control is replaced by an empty text, because the grid fills
    // cell by cell and a skipped cell would shift every later row.
    auto row = [&](wxWindow* label, wxWindow* control) {
      if (!column || rows == kRowsPerColumn) {
        column = new wxFlexGridSizer(2, 4, 8);
        section->Add(column, 0, wxALL, 4);
        rows = 0;
      }
      column->Add(label ? label : new wxStaticText(parent, wxID_ANY, ""), 0, wxALIGN_CENTER_VERTICAL);
      column->Add(control ? control : new wxStaticText(parent, wxID_ANY, ""), 0, wxEXPAND);
      ++rows;
    };

    // Sized before the loop so that each control can store its window at its own index.
    windows_.assign(dialog_.controls.size(), nullptr);
    for (size_t i = 0; i < dialog_.controls.size(); ++i) {
      const qzEditControl& c = dialog_.controls[i];
      const wxString label = Wx(c.label);
      auto caption = [&]() -> wxWindow* { return label.empty() ? nullptr : new wxStaticText(parent, wxID_ANY, label); };
      wxWindow* w = nullptr;
      switch (c.kind) {
        case qzEditControlKind::GroupBox: {
          // Frames are always added to the top level, so they do not nest. Later controls become
          // children of the frame, and clearing column makes the next row open a grid inside it
          // instead of continuing the previous one.
          auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, label);
          top->Add(box, 0, wxALL | wxEXPAND, 6);
          parent = box->GetStaticBox();
          section = box;
          column = nullptr;
          break;
        }
        // The row gets its text, but w stays null: a label has nothing to read back.
        case qzEditControlKind::Label: row(caption(), nullptr); break;
        case qzEditControlKind::Edit:
          w = new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxSize(120, -1));
          row(caption(), w);
          break;
        case qzEditControlKind::MultiLineEdit:
        case qzEditControlKind::MultiLineEditWantReturn: {
          auto* text = new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxSize(120, 120), wxTE_MULTILINE);
          // GTK's multi-line box takes Enter as a line break; without the
          // want-return style Enter presses the default button, and
          // Ctrl+Enter is the line break.
          if (c.kind == qzEditControlKind::MultiLineEdit) {
            text->Bind(wxEVT_KEY_DOWN, [this, text](wxKeyEvent& e) {
              const int key = e.GetKeyCode();
              // Skip hands other keys on to the text box. Enter is not skipped, so the box never
              // adds a line break of its own.
              if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER) return e.Skip();
              if (e.ControlDown()) text->WriteText("\n");
              else if (onButton) onButton(DefaultButtonId());
            });
          }
          w = text;
          row(caption(), w);
          break;
        }
        case qzEditControlKind::CheckBox:
          // The check box carries its own text, so the label cell stays empty.
          w = new wxCheckBox(parent, wxID_ANY, label);
          row(nullptr, w);
          break;
        case qzEditControlKind::DropDownCombo:
        case qzEditControlKind::DropListCombo: {
          const long style = c.kind == qzEditControlKind::DropListCombo ? wxCB_READONLY : 0;
          auto* combo = new wxComboBox(parent, wxID_ANY, "", wxDefaultPosition, wxSize(160, -1), 0, nullptr, style);
          // Copied for the handler, which runs long after the loop's reference c is gone.
          const int32_t id = c.id;
          combo->Bind(wxEVT_COMBOBOX, [this, id](wxCommandEvent&) {
            if (onChoice) onChoice(id);
          });
          w = combo;
          row(caption(), w);
          break;
        }
        case qzEditControlKind::MultiSelectList:
          w = new wxListBox(parent, wxID_ANY, wxDefaultPosition, wxSize(160, 100), 0, nullptr, wxLB_EXTENDED);
          row(caption(), w);
          break;
        case qzEditControlKind::ListBox:
          w = new wxListBox(parent, wxID_ANY, wxDefaultPosition, wxSize(160, 100), 0, nullptr, wxLB_SINGLE);
          row(caption(), w);
          break;
        case qzEditControlKind::Slider:
          w = new wxSlider(parent, wxID_ANY, 0, 0, 100, wxDefaultPosition, wxSize(160, -1));
          row(caption(), w);
          break;
        case qzEditControlKind::RadioButton: {
          // A run of radio buttons is one group: a button that follows another
          // control starts a new one.
          const bool first = i == 0 || dialog_.controls[i - 1].kind != qzEditControlKind::RadioButton;
          w = new wxRadioButton(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
          row(nullptr, w);
          break;
        }
        case qzEditControlKind::DefaultButton:
        case qzEditControlKind::Button: {
          // With wx's own numbers for OK and Cancel, wxDialog can find these buttons for its
          // standard keys, such as Esc pressing Cancel.
          const int wxId = c.id == kIdOk ? wxID_OK : c.id == kIdCancel ? wxID_CANCEL : wxID_ANY;
          // A child of the dialog itself and not of the current frame, since the button row lies
          // outside the frames.
          auto* button = new wxButton(this, wxId, label);
          if (c.kind == qzEditControlKind::DefaultButton) button->SetDefault();
          const int32_t id = c.id;
          // The event is not skipped, so wxDialog's own OK and Cancel handling does not close the
          // window; the dialog's OnOK or OnCancel decides.
          button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) {
            if (onButton) onButton(id);
          });
          buttons->Add(button, 0, wxALL, 4);
          w = button;
          break;
        }
      }
      windows_[i] = w;
    }
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    // Comes last, as the window's size is worked out from everything added above.
    SetSizerAndFit(top);
  }

  qzEditDialog& dialog_;
  std::vector<wxWindow*> windows_;
};

class qzWindowEditUi : public qzEditUi {
 public:
  // The window is built from the controls before OnInitDialog runs, so all of them must exist by
  // then: that call may change their values but must not add any. If it ends the dialog, nothing
  // is shown.
  int32_t RunDialog(qzEditDialog& dialog) override {
    qzOpenDialog open;
    qzDialogWindow window(dialog);
    dialog.OnInitDialog();
    if (dialog.Ended()) return dialog.Result();
    window.ToWindow();
    // One press reads the screen, lets the dialog act, then shows its values again, because OnOK
    // may correct a field and keep the dialog open. The captured references hold because ShowModal
    // returns before window is destroyed.
    window.onButton = [&](int32_t id) {
      window.FromWindow();
      if (id == kIdOk) dialog.OnOK();
      else if (id == kIdCancel) dialog.OnCancel();
      window.ToWindow();
      if (dialog.Ended()) window.EndModal(dialog.Result());
    };
    // The close box is Cancel.
    window.Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent&) { window.onButton(kIdCancel); });
    window.CentreOnScreen();
    window.ShowModal();
    return dialog.Result();
  }

  int32_t ShowMessage(const qzWideString& text, const qzWideString& caption, uint32_t style) override {
    qzOpenDialog open;
    long icon = 0;
    // The icon is a number and not a set of flags: the warning's 0x30 contains the error's 0x10
    // bit, so the four bits are compared whole.
    switch (style & 0xF0) {
      case kBoxIconError: icon = wxICON_ERROR; break;
      case kBoxIconWarning: icon = wxICON_WARNING; break;
      case kBoxIconInformation: icon = wxICON_INFORMATION; break;
      default: break;
    }
    const bool question = (style & kBoxButtons) == kBoxYesNo;
    wxMessageDialog box(nullptr, Wx(text), Wx(caption), (question ? wxYES_NO : wxOK) | icon);
    const int pressed = box.ShowModal();
    // Any answer but Yes counts as No.
    if (question) return pressed == wxID_YES ? kIdYes : kIdNo;
    return kIdOk;
  }

  void Beep(uint32_t) override { wxBell(); }
};

// The modeless Car Settings window; it deletes itself (and its dialog) when
// closed or when the editor ends.
class qzCarSettingsWindow : public qzDialogWindow {
 public:
  // The base takes its reference before the pointer is moved; the move changes the owner, not the
  // object's address. On destruction dialog_ goes before the base, so the base's destructor must
  // not use the dialog.
  explicit qzCarSettingsWindow(std::unique_ptr<CCarSettingsDlg> dialog)
      : qzDialogWindow(*dialog), dialog_(std::move(dialog)) {
    // Enter and Esc do nothing; only Close closes.
    SetEscapeId(wxID_NONE);
    SetAffirmativeId(wxID_NONE);
    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& e) {
      if (e.CanVeto()) e.Veto();
    });
    // The torque box takes digits and line breaks only.
    if (wxWindow* torque = Window(kCarTorque)) {
      torque->Bind(wxEVT_CHAR, [](wxKeyEvent& e) {
        const int key = e.GetKeyCode();
        // A key that is not skipped never reaches the box. Without modifiers, '5' (53) passes
        // while 'a' (97) and '.' (46) fall outside the ranges. Codes below WXK_SPACE include
        // Backspace and Enter, and those from WXK_START up include the arrows.
        if (key < WXK_SPACE || key == WXK_DELETE || key >= WXK_START || (key >= '0' && key <= '9') ||
            e.HasAnyModifiers())
          e.Skip();
      });
    }
    onButton = [this](int32_t id) {
      FromWindow();
      if (id == kCarSave) {
        dialog_->OnSave();
        ToWindow();
      } else if (id == kCarClose) {
        dialog_->OnClose();
        // Destroy puts off the deletion until pending events are done, so the window and this
        // handler outlive the call. ToWindow is left out, as the window is going.
        Destroy();
      }
    };
    onChoice = [this](int32_t id) {
      if (id != kCarBox) return;
      // The new choice must reach the dialog before OnSelChange reads it; ToWindow then shows what
      // that call changed.
      FromWindow();
      dialog_->OnSelChange();
      ToWindow();
    };
    // The handlers are in place before the fields are filled and the window appears. Show returns
    // at once, and no qzOpenDialog is held, so this window does not delay the game's quit.
    dialog_->OnInitDialog();
    ToWindow();
    Show();
  }

 private:
  std::unique_ptr<CCarSettingsDlg> dialog_;
};

// Holds no wx object, so it can be constructed before wxWidgets has started.
qzWindowEditUi g_windowUi;

}  // namespace

qzEditUi& WindowEditUi() { return g_windowUi; }

void OpenCarSettings() {
  LoadCarCatalogue(true);
  // No one keeps the pointer: the window frees itself through Destroy when Close is pressed.
  new qzCarSettingsWindow(std::make_unique<CCarSettingsDlg>());
}

// Icon 12 gives "Editor/Icons/12.png", a relative path, so it depends on the working directory.
qzWideString EditorIconPath(int32_t icon) {
  return WideFromNarrow(("Editor/Icons/" + std::to_string(icon) + ".png").c_str());
}

qzWideString EditorToolbarPath(const char* name) {
  return WideFromNarrow((std::string("Editor/Toolbar/") + name + ".png").c_str());
}
