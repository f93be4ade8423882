// The main menu: continue, single player, multiplayer, options, credits, quit.
#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "frontend/credits_screen.h"
#include "frontend/front_end.h"
#include "frontend/front_end_menu.h"
#include "frontend/game_sound_group.h"
#include "frontend/load_screen.h"
#include "frontend/option_values.h"
#include "frontend/select_screen.h"
#include "frontend/settings.h"
#include "multiplayer/browser/mp_screen.h"
#include "world/session/game_session.h"

namespace {

// The values are row indices: entries[] and selected are compared with them, so the order here has
// to match the order of the menu's rows.
enum : int32_t { kContinue, kSinglePlayer, kMultiplayer, kOptions, kCredits, kQuit };

// Both single player and multiplayer come here while careerStarted is false, so a new profile
// plays the prologue first whichever of the two it picks.
void StartPrologue() {
  auto* screen = new qzLoadScreen(0);
  screen->worldPath = u"Maps\\World.QZW";
  screen->scriptPath = u"Scripts\\Prologue.qzScript";
  g_engine->PushMLP(screen, true);
}

}  // namespace

// OnSelect writes this before it looks at careerStarted, so the choice is recorded even when the
// prologue starts instead.
uint8_t SinglePlayerChosen = 0;

qzMainMenu::qzMainMenu() : qzFrontEndMenu(0, 6, 158.0f) { SetName(u"Main"); }

void qzMainMenu::Enter() {
  qzFrontEndMenu::Enter();
  LoadBackground(u"Menu.QZT");
}

// Escape goes through Select and OnSelect, the same path as choosing the row, so both ways of
// continuing behave alike.
void qzMainMenu::HandleInput() {
  qzFrontEndMenu::HandleInput();
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  // Escape continues the game, when there is one to continue.
  if (input && entries[kContinue].enabled && input->Pressed(kKeyEscape)) {
    Select(kContinue, false);
    OnSelect();
  }
}

void qzMainMenu::OnSelect() {
  switch (selected) {
    case kContinue:
      // Without a session there is nothing to push, and the choice does nothing.
      if (!g_gameSession) return;
      g_engine->PushMLP(g_gameSession, true);
      // The group takes its volume from the effects option on the way into the session.
      GameSoundGroup.SetVolume(effectsVolume.value);
      return;
    case kSinglePlayer:
      SinglePlayerChosen = 1;
      if (g_settings.careerStarted) g_engine->SetMLP(new qzSelectScreen(false), true);
      else StartPrologue();
      return;
    case kMultiplayer:
      SinglePlayerChosen = 0;
      if (g_settings.careerStarted) OpenHostBrowser();
      else StartPrologue();
      return;
    case kOptions: g_engine->PushMLP(GetOptionsMenu(), true); return;
    case kCredits: g_engine->PushMLP(GetCreditsScreen(), true); return;
    case kQuit: g_engine->SetRunning(false); return;
    default: return;
  }
}
