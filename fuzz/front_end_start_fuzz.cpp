// The front end's start-up over arbitrary settings bytes with 0 to 3 pads
// attached, then one rebinding, a controller choice and the save. Whatever
// the file held: the options stay within their lists and volumes within
// 0..1, the current profile names a profile, the controller list has the
// keyboard and at most one entry a pad, and the saved file reads back with
// the same profiles.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/files/read_stream.h"
#include "framework/gui/key_bind_widget.h"
#include "frontend/controls_page.h"
#include "frontend/front_end.h"
#include "frontend/input_bindings.h"
#include "frontend/option_values.h"
#include "frontend/settings.h"
#include "fuzz/fuzz_front_end.h"

namespace {

FuzzEngine* fuzz = nullptr;

// The pads' bytes, the rebinding's and the choice's come first.
constexpr size_t kHeader = 1 + 3 * 4 + 1 + 1 + 4 + 1;

int32_t Int32At(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void CheckOptions() {
  CheckFrontEndOptions();
  FuzzCheck(g_settings.currentProfile >= 0 &&
            g_settings.currentProfile < static_cast<int32_t>(g_settings.profiles.size()));
}

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz = new FuzzEngine("corvantis_front_end_start_fuzz", {"Misc/English.QZL"});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader || size > (1u << 20)) return 0;
  InFolder here(fuzz->folder);
  GuiInput& input = fuzz->input;
  input.Clear();
  const size_t padCount = data[0] % 4;
  for (size_t j = 0; j < padCount; ++j) {
    GuiInput::Pad pad;
    pad.name = u"Pad";
    pad.productKey = static_cast<uint32_t>(Int32At(data + 1 + 4 * j));
    pad.readable = (data[0] >> (4 + j) & 1) == 0;
    input.pads.push_back(pad);
  }
  {
    std::ofstream out("Misc/Config.OVS", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + kHeader), static_cast<std::streamsize>(size - kHeader));
  }

  // What the start-up does: settings, profiles matched to the pads, the
  // controller chosen.
  g_settings = qzSettings();
  BuildFrontEnd();
  CheckOptions();
  const std::vector<int32_t>& devices = ControllerDevices();
  FuzzCheck(!devices.empty() && devices[0] == 0 && devices.size() <= 1 + padCount);

  // One rebinding of any code, then a controller from the list.
  const uint8_t* rebind = data + 13;
  const size_t action = rebind[0] % kBindableActions;
  const int32_t column = rebind[1] % 2;
  qzKeyBindWidget::SetEditedColumn(column);
  qzKeyBinding edited = g_keyBindings[action].value;
  (column == 0 ? edited.firstCode : edited.secondCode) = Int32At(rebind + 2);
  g_keyBindings[action].Change(edited);
  qzKeyBindWidget::SetEditedColumn(0);
  ApplyControllerSelection(static_cast<int32_t>(rebind[6] % devices.size()));
  CheckOptions();

  FuzzCheck(g_settings.Save());
  const std::string saved = ReadAll("Misc/Config.OVS");
  qzSettingsFileRecord record;
  std::string reason;
  FuzzCheck(ReadSettingsFile(reinterpret_cast<const uint8_t*>(saved.data()), static_cast<int32_t>(saved.size()), record,
                             reason));
  FuzzCheck(record.profiles.size() == g_settings.profiles.size());
  FuzzCheck(record.currentProfile == g_settings.currentProfile);
  return 0;
}
