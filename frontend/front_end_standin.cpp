// Temporary stand-in for the front end (see front_end_standin.h).
#include "frontend/front_end_standin.h"

#include "engine/platform/window.h"
#include "framework/core/engine.h"
#include "render/video/video.h"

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

qzSettings g_settings;
qzVolumeGroup qzMusicVolumeGroup;

void BuildFrontEnd() {
  if (!g_scene) g_scene = new StandInScene;
  if (!g_mainMenu) g_mainMenu = new EmptyScreen;
}

MLP* GetMainMenu() { return g_mainMenu; }

void EnableContinueEntry(bool) {}

qzScene* GameSessionScene() { return g_scene; }

void qzSettings::EnterFrontEndDisplay() {
  if (qzVideo* video = g_engine->Video()) video->CreateOrReset(g_engine->Window(), qzVideoSize{800, 600}, nullptr);
  g_engine->ResetFrameTimer();
}

void qzSettings::Save() { ++saveCount; }

void qzSettings::SaveOnMissionEnd(const qzWideString& scriptPath) {
  qzWideString upper = scriptPath;
  qzWideUpper(upper);
  ++missionEndSaveCount;
  Save();
}

qzLoadScreen::qzLoadScreen(int32_t) {
  SetName(u"qzLoadScreen");
  opacity = 1.0f;
}
