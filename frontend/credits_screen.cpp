/*
 * Shows the credits picture and, on a confirm key or Escape, clears the end-of-game mark before
 * pushing the main menu; without an engine or input it does nothing.
 */
#include "frontend/credits_screen.h"

#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "frontend/front_end.h"
#include "frontend/front_end_menu.h"

qzCreditsScreen::qzCreditsScreen() : qzMenuScreen(u"Credits", u"Credits.QZT") {}

void qzCreditsScreen::HandleInput() {
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!input) return;
  const bool confirm = input->Pressed(kKeyNumpadEnter) || input->Pressed(kKeyReturn) || input->Pressed(kKeySpace);
  if (!confirm && !input->Pressed(kKeyEscape)) return;
  gameEnded = 0;
  g_engine->PushMLP(GetMainMenu(), true);
}
