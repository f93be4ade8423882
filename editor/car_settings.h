// CCarSettingsDlg, the Car Settings window without its window: the car box
// over the catalogue, the exchange of the current car type's values with the
// controls, and the Save and Close buttons. The list boxes (gears, torque)
// hold one value a line.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/edit_dialog.h"

class qzCarType;

// The controls' numbers.
enum : int32_t {
  kCarBox = 1033,
  kCarSave = 1080,
  kCarClose = 1081,
  kCarGears = 1122,
  kCarTorque = 1102,
};

const qzEditDialogSpec& CarSettingsDialogSpec();

// The values joined with "\r\n", each printed with the format.
qzWideString ListBoxText(const std::vector<float>& values, const char* format);
// One value a line, up to each "\r\n": a line that is no number gives 0.0,
// and a break after the last line gives a final 0.0.
std::vector<float> ReadListBoxText(const qzWideString& text);

class CCarSettingsDlg : public qzEditDialog {
 public:
  CCarSettingsDlg();

  // The car box lists the catalogue and shows its first type.
  bool OnInitDialog() override;
  // The box's choice changed: the values shown go back to the type shown
  // until now, then the chosen one is shown.
  void OnSelChange();
  // Stores the values shown and writes the current type's file; a gear box
  // without reverse, neutral and one forward gear is refused with a box and
  // the file left as it is. True when the file was written.
  bool OnSave();
  // Stores the values shown and ends the window; nothing is written.
  void OnClose();
  // Enter and Esc neither close the window nor store anything.
  void OnOK() override {}
  void OnCancel() override {}

  // The type shown, or null (an empty catalogue).
  qzCarType* Current() const;

  int32_t currentCar = 0;

 protected:
  void DoDataExchange(qzDataExchange& dx) override;
};
