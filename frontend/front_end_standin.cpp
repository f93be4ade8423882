// Temporary stand-in for the front end (see front_end_standin.h).
#include "frontend/front_end_standin.h"

#include "engine/platform/window.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "frontend/option_values_standin.h"
#include "render/video/video.h"
#include "vehicles/car/car_catalogue.h"
#include "world/environment/sky_set.h"
#include "world/session/game_session.h"
#include "world/session/script_game.h"

namespace {

class EmptyScreen : public MLP {
 public:
  EmptyScreen() {
    SetName(u"Main menu");
    opacity = 1.0f;
  }
};

// Held by plain pointers and never destroyed: the screens stay reachable
// until the process ends.
MLP* g_mainMenu = nullptr;

}  // namespace

qzVolumeGroup qzMusicVolumeGroup;

void BuildFrontEnd() {
  // The new session's pointer is not kept here; the rest of the code reaches it through
  // g_gameSession. On a second call both guards keep the existing session and menu, while the
  // settings and catalogue are loaded again.
  if (!g_gameSession) new qzGameSession;
  if (!g_mainMenu) g_mainMenu = new EmptyScreen;
  if (qzVideo* video = g_engine ? g_engine->Video() : nullptr) SetDisplayModeTexts(MakeDisplayModeTexts(*video));
  g_settings.LoadOrDefault();
  LoadCarCatalogue(false);
}

MLP* GetMainMenu() { return g_mainMenu; }

void EnableContinueEntry(bool enable) {
  qzGameSession* session = g_gameSession;
  if (!session) return;
  // Disabling clears both flags whatever the session's state, but enabling does nothing until a
  // world is loaded.
  if (!enable) session->flags &= ~static_cast<uint32_t>(kMLPUpdateWhenStacked | kMLPKeepOnStack);
  else if (session->IsLoaded()) session->flags |= kMLPUpdateWhenStacked | kMLPKeepOnStack;
}

qzLoadScreen::qzLoadScreen(int32_t) {
  SetName(u"qzLoadScreen");
  opacity = 1.0f;
  // Every mission numbers its entities from the same point.
  if (g_gameSession) g_gameSession->Scene()->SetNextId(g_gameSession->entityIdMark);
}

// Does one step per call and returns, so a frame passes between steps. Ten first steps take
// progress from 0.01 to 0.1, the world load follows until IsLoaded holds, and ten second steps go
// from 0.91 to 1.0. Step numbers without a branch only advance the bar.
void qzLoadScreen::Update() {
  qzGameSession* session = g_gameSession;
  if (!session || pushed_) return;
  session->World().worldFile = worldPath;
  if (firstStep_ < 10) {
    if (firstStep_ == 0) {
      session->SendGameReset();
      session->ClearWorldLoaded();
    } else if (firstStep_ == 3) {
      LoadCarCatalogue(false);
    } else if (firstStep_ == 5) {
      session->World().SetSkySet(new qzSkySet);
    }
    ++firstStep_;
    progress = static_cast<float>(firstStep_) * 0.01f;
    return;
  }
  if (!session->IsLoaded()) {
    progress = 0.1f + 0.8f * session->LoadStep();
    return;
  }
  if (secondStep_ < 10) {
    if (secondStep_ == 0) {
      session->ClearDecals();
    } else if (secondStep_ == 1) {
      // Taken after the world has loaded and a step before the script game joins the scene, so the
      // mark lies below the mission's own entities. The next loading screen's constructor sets the
      // scene back to it.
      session->entityIdMark = session->Scene()->NextId();
    } else if (secondStep_ == 2) {
      auto* game = new qzScriptGame(scriptPath);
      session->currentGame = game;
      session->Scene()->AddEntity(game);
    }
    ++secondStep_;
    progress = 0.9f + static_cast<float>(secondStep_) * 0.01f;
    return;
  }
  progress = 1.0f;
  FinishLoading();
  // In-game sounds are heard from the first frame of the mission on.
  GameSoundGroup.SetVolume(effectsVolume.value);
  // Makes later calls of Update return at once, so the session is pushed only once.
  pushed_ = true;
  g_engine->PushMLP(session, true);
}

void qzLoadScreen::FinishLoading() {
  if (loaded_) return;
  if (qzGame* game = g_gameSession->currentGame) {
    game->PrepareMission();
    game->StartMission();
  }
  loaded_ = true;
}

// The screen must come from new, and nothing may touch it after this call.
void qzLoadScreen::Removed() { delete this; }
