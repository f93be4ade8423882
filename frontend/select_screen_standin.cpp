// Temporary stand-in for the career hub (see select_screen_standin.h).
#include "frontend/select_screen_standin.h"

#include <algorithm>

#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "frontend/front_end.h"
#include "frontend/front_end_menu.h"

qzSelectScreen::qzSelectScreen(bool) { SetName(u"Select"); }

void qzSelectScreen::HandleInput() {
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (input && input->Pressed(kKeyEscape)) g_engine->PushMLP(GetMainMenu(), true);
}

void qzSelectScreen::Update() { opacity = std::min(1.0f, opacity + (g_engine ? g_engine->FrameTime() : 0.0f)); }

// Made for one visit; the engine lets go of it here.
void qzSelectScreen::Removed() { delete this; }
