// Input-frame scripts over the main and options menus, the Video, Audio and
// Controls pages and the credits, from a fresh profile; a screen beyond them
// (the hub, a loading screen) ends the script. After every frame the menus'
// selections lie on an entry or a row and the options within their lists
// and ranges; the settings saved at the end read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/gui/menu_screen.h"
#include "frontend/credits_screen.h"
#include "frontend/front_end.h"
#include "frontend/front_end_menu.h"
#include "frontend/option_values.h"
#include "frontend/settings.h"
#include "fuzz/fuzz_front_end.h"

namespace {

FuzzEngine* fuzz = nullptr;

// Keys the menus and pages read: Escape, Return, keypad Enter, the arrows,
// Backspace, Q, A, and the left mouse button.
const int32_t kKeys[] = {1, 28, 156, 200, 208, 203, 205, 14, 16, 30, 255};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

// The screen as one of the front end's menus, pages or credits; false for
// any other.
bool CheckScreen(MLP* current) {
  if (auto* menu = dynamic_cast<qzFrontEndMenu*>(current)) {
    FuzzCheck(menu->Selected() >= 0 && menu->Selected() < static_cast<int32_t>(menu->entries.size()));
    return true;
  }
  for (qzMenuScreen* page : {GetVideoMenu(), GetAudioMenu(), GetControlsMenu()}) {
    if (current != page) continue;
    FuzzCheck(page->Selected() >= -1 && page->Selected() < static_cast<int32_t>(page->Widgets().size()));
    return true;
  }
  return current == GetCreditsScreen();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz = new FuzzEngine("corvantis_menus_fuzz", {"Misc/English.QZL", "Menu"});
  // The menus' shared render targets go before the pool that holds them.
  std::atexit([] { qzMenuScreen::ReleaseShared(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InFolder here(fuzz->folder);
  fuzz->input.Clear();
  std::filesystem::remove("Misc/Config.OVS");
  g_settings = qzSettings();
  BuildFrontEnd();
  fuzz->engine.SetRunning(true);
  fuzz->engine.SetMLP(GetMainMenu(), true);

  // Four bytes a frame: a key (even values), the mouse's x and y, and the
  // left button held (bit 0) and the frame time (the other bits).
  MLP* current = GetMainMenu();
  for (size_t at = 0; at + 4 <= size && at < 4 * 120; at += 4) {
    const uint8_t* f = data + at;
    PlayFrame(*fuzz, f, kKeys, kKeyCount);
    current = fuzz->engine.CurrentMLP();
    if (!CheckScreen(current)) break;
    CheckFrontEndOptions();
  }

  // Back to the idle state: a frame takes the stacked screens off, and a
  // screen beyond the menus (the hub, a loading screen) is made for one use:
  // its removal gives back what it took and deletes it.
  fuzz->engine.SetMLP(&fuzz->idle, false);
  fuzz->Frame(1000);
  if (!CheckScreen(current)) current->Removed();
  FuzzCheck(fuzz->engine.MLPStack().empty());

  FuzzCheck(g_settings.Save());
  std::ifstream in("Misc/Config.OVS", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  qzSettingsFileRecord record;
  std::string reason;
  FuzzCheck(ReadSettingsFile(reinterpret_cast<const uint8_t*>(saved.data()), static_cast<int32_t>(saved.size()), record,
                             reason));
  return 0;
}
