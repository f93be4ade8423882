// Temporary stand-in for the front end (see front_end_standin.h).
#include "frontend/front_end_standin.h"

#include "engine/platform/window.h"
#include "framework/core/engine.h"
#include "frontend/option_values_standin.h"
#include "render/video/video.h"
#include "vehicles/car/car_catalogue.h"

namespace {

class StandInScene : public qzScene {
 public:
  int32_t NewId() override { return nextId_++; }
};

class EmptyScreen : public MLP {
 public:
  EmptyScreen() {
    SetName(u"Main menu");
    opacity = 1.0f;
  }
};

// Held by plain pointers and never destroyed: the scene's entities and the
// screens stay reachable until the process ends.
qzScene* g_scene = nullptr;
MLP* g_mainMenu = nullptr;

}  // namespace

qzVolumeGroup qzMusicVolumeGroup;

void BuildFrontEnd() {
  if (!g_scene) g_scene = new StandInScene;
  if (!g_mainMenu) g_mainMenu = new EmptyScreen;
  if (qzVideo* video = g_engine->Video()) SetDisplayModeTexts(MakeDisplayModeTexts(*video));
  g_settings.LoadOrDefault();
  LoadCarCatalogue(false);
}

MLP* GetMainMenu() { return g_mainMenu; }

void EnableContinueEntry(bool) {}

qzScene* GameSessionScene() { return g_scene; }

qzLoadScreen::qzLoadScreen(int32_t) {
  SetName(u"qzLoadScreen");
  opacity = 1.0f;
}
