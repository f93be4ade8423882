/*
 * Shows one car type at a time in a fixed set of controls and copies edits back into it.
 * currentCar is the shared state: Current looks the type up by it, and DoDataExchange ties control
 * numbers to that type's fields for both directions. There is no working copy, so storing writes
 * straight into the object GetCarType returns, and OnSave then has that object write its file.
 * OnInitDialog has to run first, since it fills the car box that OnSelChange reads. The gear and
 * torque lists go through DDX_List as one value a line.
 */
#include "editor/car_settings.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/format.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/car/car_type.h"

namespace {

using K = qzEditControlKind;

// The dialog base keeps a reference to this description, so it has to live as long as any dialog
// built on it. The plain numbers are repeated in DoDataExchange: a number changed on one side only
// finds no control there, and its exchange is skipped without a prompt.
const qzEditDialogSpec kCarSettingsDialog = {
    298,
    u"Car settings",
    u"MS Shell Dlg",
    8,
    500,
    401,
    {
        {kCarBox, K::DropListCombo, u""},
        {kNoControlId, K::GroupBox, u"Settings"},
        {1097, K::Edit, u"Name:"},
        {kCarGears, K::MultiLineEditWantReturn, u"Gears:"},
        {1098, K::Edit, u"Differential ratio:"},
        {1099, K::Edit, u"Transmission efficiency:"},
        {kCarTorque, K::MultiLineEditWantReturn,
         u"Torque:\n\n1000:\n\n2000:\n\n3000:\n\n4000:\n\n5000:\n\n6000\n\n7000:\n\n8000\n\n9000:\n"},
        {1101, K::Edit, u"Torque scale:"},
        {1100, K::Edit, u"Roll friction:"},
        {1123, K::Edit, u"Aero Friction:"},
        {1125, K::Edit, u"Rotational friction:"},
        {1126, K::Edit, u"Mass:"},
        {1129, K::Edit, u"Brake Power:"},
        {1130, K::Edit, u"Suspension ERP:"},
        {1131, K::Edit, u"Suspension CFM:"},
        {1132, K::Edit, u"Steering angle:"},
        {1133, K::Edit, u"Accel1 pitch RPM:"},
        {1134, K::Edit, u"Accel2 Pitch RPM:"},
        {1135, K::Edit, u"Accel2 Min RPM"},
        {1136, K::Edit, u"Accel2 Max RPM"},
        {1137, K::Edit, u"Accel2 Min Volume:"},
        {1138, K::Edit, u"Accel2 Max Volume:"},
        {1139, K::Edit, u"Collision ERP:"},
        {1140, K::Edit, u"Collision CFM:"},
        {1127, K::Edit, u"Traffic mult:"},
        {1128, K::Edit, u"Parked mult:"},
        {1105, K::Edit, u"0-100:"},
        {1106, K::Edit, u"0-160:"},
        {1109, K::Edit, u"Top Speed:"},
        {1107, K::Edit, u"Weight:"},
        {1104, K::Edit, u"Class:"},
        {1117, K::CheckBox, u"Multiplay available"},
        {kCarSave, K::Button, u"Save"},
        {kCarClose, K::Button, u"Close"},
    }};

// Shown, the list as lines; read back, the lines as the list (and for the
// gears, the forward gears: all but reverse and neutral).
void DDX_List(qzDataExchange& dx, int32_t id, std::vector<float>& values, const char* format, int32_t* count) {
  // Also null after an earlier exchange has failed, so a list that follows a bad value is left
  // alone.
  qzEditControl* control = dx.Control(id);
  if (!control) return;
  if (!dx.saveAndValidate) {
    control->text = ListBoxText(values, format);
    return;
  }
  // Unlike DDX_Text with a float, this cannot fail: a line that is no number is stored as 0.0.
  values = ReadListBoxText(control->text);
  // Seven lines, for instance, are reverse, neutral and five forward gears. The torque list passes
  // null because it has no such count.
  if (count) *count = static_cast<int32_t>(values.size()) - 2;
}

}  // namespace

const qzEditDialogSpec& CarSettingsDialogSpec() { return kCarSettingsDialog; }

qzWideString ListBoxText(const std::vector<float>& values, const char* format) {
  qzWideString text;
  char buffer[64];
  for (size_t i = 0; i < values.size(); ++i) {
    // The break goes between values, not after the last one, which ReadListBoxText would take for
    // a further 0.0.
    if (i) text += u"\r\n";
    std::snprintf(buffer, sizeof buffer, format, static_cast<double>(values[i]));
    text += WideFromNarrow(buffer);
  }
  return text;
}

// Cuts the text at each "\r\n" and converts every piece, the one after the last break included.
// Empty text is therefore one empty line and gives a single 0.0, so the result always has at least
// one value.
std::vector<float> ReadListBoxText(const qzWideString& text) {
  std::vector<float> values;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(u"\r\n", start);
    const bool last = end == qzWideString::npos;
    if (last) end = text.size();
    // strtod reads what it can from the line's start: " 1.5" is 1.5,
    // "1e3x" is 1000, nothing is 0.
    std::string line;
    // A character outside ASCII becomes '?', which ends the number at that point.
    for (size_t i = start; i < end; ++i) line += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    values.push_back(static_cast<float>(std::strtod(line.c_str(), nullptr)));
    if (last) break;
    start = end + 2;
  }
  return values;
}

CCarSettingsDlg::CCarSettingsDlg() : qzEditDialog(kCarSettingsDialog) {}

qzCarType* CCarSettingsDlg::Current() const { return GetCarType(currentCar); }

// The list must be filled before SetCurSel, which chooses only among existing entries. Entry 0
// matches the initial currentCar, so the box and the values shown agree.
bool CCarSettingsDlg::OnInitDialog() {
  qzEditControl* box = Control(kCarBox);
  for (int32_t i = 0; i < CarTypeCount(); ++i) box->AddString(GetCarType(i)->name);
  box->SetCurSel(0);
  UpdateData(false);
  return true;
}

void CCarSettingsDlg::OnSelChange() {
  // This has to come before currentCar changes: the exchange stores into Current, and would
  // otherwise put the old type's values into the newly chosen one.
  UpdateData(true);
  currentCar = Control(kCarBox)->selection;
  UpdateData(false);
}

bool CCarSettingsDlg::OnSave() {
  // The edits reach the type in memory before the gear check, so a refused save keeps them there.
  UpdateData(true);
  qzCarType* car = Current();
  if (!car) return false;
  // The game's car reader refuses a gear box without reverse, neutral and
  // a forward gear; such a file would lose the car from the catalogue.
  if (car->gearRatios.size() < 3) {
    qzWideString text;
    qzFormat(text, "%s: the gear box needs reverse, neutral and at least one forward gear. Not saved.", car->name);
    ui().ShowMessage(text, kEditorTitle, kBoxOk | kBoxIconWarning);
    return false;
  }
  return car->Save();
}

void CCarSettingsDlg::OnClose() {
  UpdateData(true);
  EndDialog(kIdOk);
}

void CCarSettingsDlg::DoDataExchange(qzDataExchange& dx) {
  // An empty catalogue has no type to show or store.
  qzCarType* car = Current();
  if (!car) return;
  qzCarType& c = *car;
  // A text that does not parse stops the run: the fields listed before it are already stored,
  // those after it keep their old values.
  DDX_Text(dx, 1097, c.nameKey);
  DDX_List(dx, kCarGears, c.gearRatios, "%.3f", &c.forwardGears);
  DDX_Text(dx, 1098, c.differentialRatio);
  DDX_Text(dx, 1099, c.transmissionEfficiency);
  DDX_List(dx, kCarTorque, c.torqueCurve, "%.0f", nullptr);
  DDX_Text(dx, 1101, c.torqueScale);
  DDX_Text(dx, 1100, c.rollFriction);
  DDX_Text(dx, 1123, c.aeroFriction);
  DDX_Text(dx, 1125, c.rotationalFriction);
  DDX_Text(dx, 1126, c.mass);
  DDX_Text(dx, 1129, c.brakePower);
  DDX_Text(dx, 1130, c.suspensionErp);
  DDX_Text(dx, 1131, c.suspensionCfm);
  DDX_Text(dx, 1127, c.trafficMultiplier);
  DDX_Text(dx, 1128, c.parkedMultiplier);
  DDX_Text(dx, 1132, c.steeringAngle);
  DDX_Text(dx, 1133, c.accel1PitchRpm);
  DDX_Text(dx, 1134, c.accel2PitchRpm);
  DDX_Text(dx, 1135, c.accel2MinRpm);
  DDX_Text(dx, 1136, c.accel2MaxRpm);
  DDX_Text(dx, 1137, c.accel2MinVolume);
  DDX_Text(dx, 1138, c.accel2MaxVolume);
  DDX_Text(dx, 1139, c.collisionErp);
  DDX_Text(dx, 1140, c.collisionCfm);
  DDX_Text(dx, 1105, c.time0To100);
  DDX_Text(dx, 1106, c.time0To160);
  DDX_Text(dx, 1109, c.topSpeed);
  DDX_Text(dx, 1107, c.weight);
  DDX_Text(dx, 1104, c.carClass);
}
