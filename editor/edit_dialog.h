// Property dialogs as descriptions (caption, resource, font, size, and the
// controls with their ids, kinds, labels and entries) and the modal dialog
// built on one: it moves values between its members and the controls with the
// standard exchanges (DDX_Text, DDX_Check, DDX_CBString, DDX_CBIndex) and is
// shown through qzEditUi. A value that does not parse keeps it open with the
// standard prompt.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/edit_ui.h"
#include "engine/core/wide_string.h"

enum class qzEditControlKind {
  DefaultButton,
  Button,
  GroupBox,  // a frame: the controls after it, up to the next frame, sit in it
  Label,     // static text
  Edit,
  MultiLineEdit,            // Enter is the dialog's default button; Ctrl+Enter breaks the line
  MultiLineEditWantReturn,  // Enter breaks the line
  CheckBox,
  DropDownCombo,  // entries and typed text
  DropListCombo,  // entries only
  MultiSelectList,
  RadioButton,
  ListBox,  // one entry at a time
  Slider,   // a track bar over 0 to 100; its position is the selection
};

// Controls without a number (frames, static texts) carry this one.
constexpr int32_t kNoControlId = -1;

struct qzEditControlSpec {
  int32_t id;
  qzEditControlKind kind;
  const char16_t* label;  // a button's or frame's text, or the caption beside the control
  std::vector<const char16_t*> items = {};
};

struct qzEditDialogSpec {
  int32_t resource;
  const char16_t* caption;
  const char16_t* font;
  int32_t fontSize;
  int32_t width;  // dialog units
  int32_t height;
  std::vector<qzEditControlSpec> controls;
};

// A control as the dialog shows it now.
struct qzEditControl {
  int32_t id = kNoControlId;
  qzEditControlKind kind = qzEditControlKind::Label;
  qzWideString label;
  qzWideString text;                // an edit's text, a combo's shown text
  int32_t check = 0;                // a check box: 0 or 1
  std::vector<qzWideString> items;  // a combo's or list's entries
  int32_t selection = -1;           // a combo's chosen entry, -1 for none
  std::vector<uint8_t> selected;    // a list's selected entries, one flag each

  // Appends an entry; its index.
  int32_t AddString(const qzWideString& item);
  // A combo chooses the entry (and shows its text); -1 or an index out of
  // range leaves none chosen.
  void SetCurSel(int32_t index);
  // A list selects or deselects one entry; an index out of range is ignored.
  void SetSel(int32_t index, bool select);
  // The selected entries of a list, ascending.
  std::vector<int32_t> GetSelItems() const;
};

class qzEditDialog;

// One run of a dialog's exchanges, one direction.
class qzDataExchange {
 public:
  qzDataExchange(qzEditDialog& dialog, bool saveAndValidate) : dialog(dialog), saveAndValidate(saveAndValidate) {}
  // The control to exchange with; null once an exchange has failed or when
  // the dialog has no control with that id.
  qzEditControl* Control(int32_t id);
  // Stops the exchange with the prompt the person is shown.
  void Fail(const qzWideString& text) {
    if (prompt.empty()) prompt = text;
  }
  bool Failed() const { return !prompt.empty(); }

  qzEditDialog& dialog;
  const bool saveAndValidate;  // controls into members
  qzWideString prompt;
};

// Integers in decimal; a text that is not one integer fails.
void DDX_Text(qzDataExchange& dx, int32_t id, int32_t& value);
// Floats with six significant digits; a text that is not one finite number fails.
void DDX_Text(qzDataExchange& dx, int32_t id, float& value);
// Texts; read back, one with a character a mission file cannot hold (it
// keeps one byte of each) fails with a prompt that names them.
void DDX_Text(qzDataExchange& dx, int32_t id, qzWideString& value);
void DDX_Check(qzDataExchange& dx, int32_t id, int32_t& value);
// A combo's text; shown, it chooses the first entry that starts with it.
// Read back, it fails as a text does.
void DDX_CBString(qzDataExchange& dx, int32_t id, qzWideString& value);
// A slider's position, held within its 0 to 100 range when shown.
void DDX_Slider(qzDataExchange& dx, int32_t id, int32_t& position);
// A combo's chosen entry; read back, a typed text that equals an entry
// counts as that entry, any other gives -1.
void DDX_CBIndex(qzDataExchange& dx, int32_t id, int32_t& index);

// The prompts of a failed exchange.
inline constexpr const char16_t* kPromptNumber = u"Please enter a number.";
inline constexpr const char16_t* kPromptInteger = u"Please enter an integer.";
// The prompt for a text with characters beyond the 256 a mission file holds,
// naming them (the first few, each once); empty when there are none.
qzWideString UnsavableTextPrompt(const qzWideString& text);

class qzEditDialog {
 public:
  explicit qzEditDialog(const qzEditDialogSpec& spec);
  virtual ~qzEditDialog() = default;
  qzEditDialog(const qzEditDialog&) = delete;
  qzEditDialog& operator=(const qzEditDialog&) = delete;

  // Runs the dialog modally through the interface; kIdOk or kIdCancel.
  int32_t DoModal(qzEditUi& ui);

  // Members into the controls.
  virtual bool OnInitDialog();
  // Controls into the members, then ends with kIdOk; stays open when a value
  // does not parse.
  virtual void OnOK();
  virtual void OnCancel();

  // One direction of every exchange; false, after the prompt, when a value
  // does not parse.
  bool UpdateData(bool saveAndValidate);
  void EndDialog(int32_t result);
  bool Ended() const { return ended_; }
  int32_t Result() const { return result_; }

  const qzEditDialogSpec& Spec() const { return spec_; }
  // The control with that number, or null.
  qzEditControl* Control(int32_t id);

  std::vector<qzEditControl> controls;

 protected:
  virtual void DoDataExchange(qzDataExchange&) {}
  // The interface the dialog's prompts and boxes go to.
  qzEditUi& ui() const { return *ui_; }

 private:
  const qzEditDialogSpec& spec_;
  qzEditUi* ui_;
  bool ended_ = false;
  int32_t result_ = kIdCancel;
};
