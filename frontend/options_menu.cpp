// The options menu: the Video, Audio and Controls pages, and back.
#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "framework/gui/menu_screen.h"
#include "frontend/credits_screen.h"
#include "frontend/front_end.h"
#include "frontend/front_end_menu.h"

namespace {

enum : int32_t { kVideo, kAudio, kControls, kBack };

}  // namespace

qzOptionsMenu::qzOptionsMenu() : qzFrontEndMenu(1, 4, 203.0f) { SetName(u"Options"); }

void qzOptionsMenu::Enter() {
  qzFrontEndMenu::Enter();
  LoadBackground(u"Menu.QZT");
}

void qzOptionsMenu::HandleInput() {
  qzFrontEndMenu::HandleInput();
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  // Escape is the back entry, without the selection's sound.
  if (input && input->Pressed(kKeyEscape)) {
    Select(kBack, true);
    OnSelect();
  }
}

void qzOptionsMenu::OnSelect() {
  MLP* next = nullptr;
  switch (selected) {
    case kVideo: next = GetVideoMenu(); break;
    case kAudio: next = GetAudioMenu(); break;
    case kControls: next = GetControlsMenu(); break;
    case kBack: next = GetMainMenu(); break;
    default: break;
  }
  if (next) g_engine->PushMLP(next, true);
}
