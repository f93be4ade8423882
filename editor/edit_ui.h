// qzEditUi, what the editor asks of the person at the screen: modal property
// dialogs, message boxes and the warning beep. The editor's windows answer
// it on screen; tests script it. Without one, boxes are closed at once
// (OK alone is OK, a question without Cancel No, else Cancel) and dialogs
// are cancelled.
#pragma once

#include <cstdint>

#include "engine/core/wide_string.h"

class qzEditDialog;

// Dialog and box results, as Windows numbers them.
constexpr int32_t kIdOk = 1;
constexpr int32_t kIdCancel = 2;
constexpr int32_t kIdYes = 6;
constexpr int32_t kIdNo = 7;

// Message box styles, as Windows numbers them: the buttons in the low four
// bits, the icon in the next four.
constexpr uint32_t kBoxOk = 0x00;
constexpr uint32_t kBoxOkCancel = 0x01;
constexpr uint32_t kBoxYesNoCancel = 0x03;
constexpr uint32_t kBoxYesNo = 0x04;
constexpr uint32_t kBoxButtons = 0x0F;
constexpr uint32_t kBoxIconError = 0x10;
constexpr uint32_t kBoxIconWarning = 0x30;
constexpr uint32_t kBoxIconInformation = 0x40;

// The editor's title, the caption of the standard prompts.
inline constexpr const char16_t* kEditorTitle = u"VantoralEditor";

class qzEditUi {
 public:
  virtual ~qzEditUi() = default;
  // Shows the dialog and returns once it has ended (kIdOk or kIdCancel).
  // The dialog runs its own OnInitDialog first; the buttons call its OnOK
  // and OnCancel, which end it or keep it open.
  virtual int32_t RunDialog(qzEditDialog& dialog) = 0;
  // A message box with no owner and the buttons its style names; returns the
  // button pressed. A question (kBoxYesNo) counts as answered No unless the
  // answer is kIdYes.
  virtual int32_t ShowMessage(const qzWideString& text, const qzWideString& caption, uint32_t style) = 0;
  virtual void Beep(uint32_t style) = 0;
};

// The program's one interface to the person; the silent one when none is
// set. Setting null restores the silent one.
qzEditUi& qzEditorUi();
void qzSetEditorUi(qzEditUi* ui);
