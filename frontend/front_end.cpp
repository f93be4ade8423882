// BuildFrontEnd and the screens it keeps: the menus, the option pages, the
// credits, and the continue entry's link to the game session.
#include "frontend/front_end.h"

#include "engine/core/command_line.h"
#include "engine/core/format.h"
#include "framework/core/engine.h"
#include "framework/gui/menu_screen.h"
#include "frontend/controls_page.h"
#include "frontend/credits_screen.h"
#include "frontend/front_end_menu.h"
#include "frontend/front_end_sounds.h"
#include "frontend/load_screen.h"
#include "frontend/option_pages.h"
#include "frontend/settings.h"
#include "vehicles/car/car_catalogue.h"
#include "world/session/game_session.h"

namespace {

// Held by plain pointers: the screens stay until the process ends.
qzMainMenu* g_mainMenu = nullptr;
qzOptionsMenu* g_optionsMenu = nullptr;
qzMenuScreen* g_videoMenu = nullptr;
qzMenuScreen* g_audioMenu = nullptr;
qzMenuScreen* g_controlsMenu = nullptr;
qzCreditsScreen* g_creditsScreen = nullptr;

// "LOADSCRIPT <mission>": the mission "Scripts\<mission>.qzScript" on the
// city, through a loading screen over the current screen.
class qzLoadScriptCommand : public qzConsoleCommand {
 public:
  qzLoadScriptCommand() : qzConsoleCommand(u"LOADSCRIPT") {}
  // The argument becomes part of the script path: "LOADSCRIPT Intro" loads
  // "Scripts\Intro.qzScript". Both paths are set before the screen is pushed.
  void Execute(const qzWideString& arguments) override {
    auto* screen = new qzLoadScreen(0);
    screen->worldPath = u"Maps\\World.QZW";
    qzFormat(screen->scriptPath, "Scripts\\%s.qzScript", arguments);
    g_engine->PushMLP(screen, true);
  }
};

qzLoadScriptCommand g_loadScriptCommand;

}  // namespace

qzVolumeGroup MusicGroup;
qzVolumeGroup HubSoundGroup;
qzSoundInstance* g_introMusic = nullptr;

// The order carries the data. LoadOrDefault supplies the profiles that MatchControllerProfiles
// works on, and the match fills the texts that BuildControlsPage or RefreshControllerRow puts into
// the row. The selection is applied last of these, when the rows exist to be enabled or disabled.
void BuildFrontEnd() {
  // The parent test keeps a repeated call from adding the group a second time.
  if (g_engine && !HubSoundGroup.Parent()) g_engine->EffectsVolume().AddChild(&HubSoundGroup);
  if (!g_gameSession) new qzGameSession;
  // The main menu stands for all the screens: they are made together and cleared together, so its
  // null pointer means that none exists.
  const bool first = g_mainMenu == nullptr;
  if (first) {
    g_mainMenu = new qzMainMenu;
    if (qzTestMode) g_mainMenu->AddCommand(&g_loadScriptCommand);
    g_optionsMenu = new qzOptionsMenu;
  }
  BuildValueLists();
  if (first) {
    g_videoMenu = BuildVideoPage();
    g_audioMenu = BuildAudioPage();
  }
  g_settings.LoadOrDefault();
  const int32_t selection = MatchControllerProfiles();
  if (first) {
    g_controlsMenu = BuildControlsPage();
    g_creditsScreen = new qzCreditsScreen;
  } else {
    RefreshControllerRow();
  }
  ApplyControllerSelection(selection);
  EnableContinueEntry(false);
  LoadCarCatalogue(false);
  UpdateVideoRowStates();
}

// The command is taken off while the menu still exists, and the row pointers are forgotten before
// their pages are deleted. Clearing the screen pointers makes the getters return null and the next
// BuildFrontEnd start afresh.
void ReleaseFrontEnd() {
  if (g_mainMenu) g_mainMenu->RemoveCommand(&g_loadScriptCommand);
  delete g_mainMenu;
  delete g_optionsMenu;
  ForgetOptionRows();
  delete g_videoMenu;
  delete g_audioMenu;
  ForgetControlsRows();
  delete g_controlsMenu;
  delete g_creditsScreen;
  g_mainMenu = nullptr;
  g_optionsMenu = nullptr;
  g_videoMenu = g_audioMenu = g_controlsMenu = nullptr;
  g_creditsScreen = nullptr;
}

qzMainMenu* GetMainMenu() { return g_mainMenu; }
qzOptionsMenu* GetOptionsMenu() { return g_optionsMenu; }
qzMenuScreen* GetVideoMenu() { return g_videoMenu; }
qzMenuScreen* GetAudioMenu() { return g_audioMenu; }
qzMenuScreen* GetControlsMenu() { return g_controlsMenu; }
qzCreditsScreen* GetCreditsScreen() { return g_creditsScreen; }

void EnableContinueEntry(bool enable) {
  if (g_mainMenu) g_mainMenu->entries[0].enabled = enable;
  qzGameSession* session = g_gameSession;
  if (!session) return;
  // Both flags are set or cleared together. Enabling the entry with no game loaded clears them
  // too, though the entry itself still becomes enabled.
  if (enable && session->IsLoaded()) session->flags |= kMLPUpdateWhenStacked | kMLPKeepOnStack;
  else session->flags &= ~static_cast<uint32_t>(kMLPUpdateWhenStacked | kMLPKeepOnStack);
}
