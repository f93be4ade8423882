// The career hub over the game's sample missions and car, with the profile
// read from the input's first bytes and then up to 60 input frames from the
// rest (keys, mouse, buttons, frame time), then the start of the selected
// mission. Whatever the profile holds: the hub stays on its lists, and a
// mission that starts has the player and three opponents in cars of the
// catalogue, in colours those cars have.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/maths/random.h"
#include "framework/gui/menu_screen.h"
#include "frontend/front_end.h"
#include "frontend/load_screen.h"
#include "frontend/mission_select.h"
#include "frontend/select_menu.h"
#include "frontend/select_screen.h"
#include "frontend/settings.h"
#include "fuzz/fuzz_front_end.h"
#include "script/rush_nodes.h"
#include "vehicles/car/car_catalogue.h"
#include "world/session/game_session.h"
#include "world/session/player_list.h"

namespace {

FuzzEngine* fuzz = nullptr;

// Keys the hub reads: Escape, Return, keypad Enter, the arrows, Page Up and
// Down, Backspace, A, and the left mouse button.
const int32_t kKeys[] = {1, 28, 156, 200, 208, 203, 205, 201, 209, 14, 30, 255};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

void CheckSelection(qzNewSelectMenu& menu) {
  qzMissionSelect& missions = menu.Missions();
  FuzzCheck(missions.contacts.size() == 5);
  FuzzCheck(missions.currentContact >= 0 && missions.currentContact < 5);
}

void CheckPlayers() {
  FuzzCheck(qzPlayerParameterIds.size() == 4);
  for (int32_t id : qzPlayerParameterIds) {
    auto* player = dynamic_cast<qzRushCreatePlayerParameter*>(g_gameSession->Scene()->FindEntity(id));
    FuzzCheck(player != nullptr);
    const qzCarType* type = GetCarType(FindCarType(player->carName, false));
    FuzzCheck(type != nullptr);
    FuzzCheck(player->colour >= 0 &&
              (type->skins.empty() || player->colour < static_cast<int32_t>(type->skins.size())));
  }
  FuzzCheck(g_settings.lastContact >= 0 && g_settings.lastContact < 5);
  FuzzCheck(g_settings.lastMission >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz = new FuzzEngine("corvantis_hub_fuzz", {"Misc/English.QZL", "Scripts", "Vehicles", "Menu"});
  // The menus' shared render targets go before the pool that holds them.
  std::atexit([] { qzMenuScreen::ReleaseShared(); });
  InFolder here(fuzz->folder);
  BuildFrontEnd();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  InFolder here(fuzz->folder);
  fuzz->input.Clear();
  qzSrand(1);

  // Two bytes give the profile's length; a profile the reader refuses leaves
  // the defaults.
  const size_t profileSize = std::min<size_t>(size - 2, static_cast<size_t>(data[0] | data[1] << 8));
  g_settings = qzSettings();
  qzSettingsFileRecord record;
  std::string reason;
  if (ReadSettingsFile(data + 2, static_cast<int32_t>(profileSize), record, reason)) g_settings.Apply(record);

  auto* hub = new qzSelectScreen(false);
  fuzz->engine.SetMLP(hub, true);
  CheckSelection(*hub->Menu());

  // Four bytes a frame: a key (even values), the mouse's x and y, and the
  // left button held (bit 0) and the frame time (the other bits).
  const uint8_t* frames = data + 2 + profileSize;
  const size_t frameBytes = size - 2 - profileSize;
  for (size_t at = 0; at + 4 <= frameBytes && at < 4 * 60; at += 4) {
    const uint8_t* f = frames + at;
    PlayFrame(*fuzz, f, kKeys, kKeyCount);
    if (fuzz->engine.CurrentMLP() != hub) break;
    CheckSelection(*hub->Menu());
  }
  if (fuzz->engine.CurrentMLP() == hub) hub->Menu()->StartMission(false);

  MLP* current = fuzz->engine.CurrentMLP();
  auto* loading = dynamic_cast<qzLoadScreen*>(current);
  if (loading) CheckPlayers();
  if (current == hub) FuzzCheck(qzPlayerParameterIds.empty());

  // Back to the idle state; a frame takes the hub off the stack when a
  // screen was pushed over it. The hub and the loading screen are made for
  // one use: their removal gives back what they took and deletes them.
  fuzz->engine.SetMLP(&fuzz->idle, false);
  if (current == hub) {
    hub->Removed();
  } else {
    fuzz->Frame(1000);
    if (loading) loading->Removed();
  }
  FuzzCheck(fuzz->engine.MLPStack().empty());
  return 0;
}
