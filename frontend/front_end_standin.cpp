// Temporary stand-in for the front end (see front_end_standin.h).
#include "frontend/front_end_standin.h"

#include "engine/platform/window.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "render/video/video.h"
#include "vehicles/vehicles_standin.h"
#include "world/environment/environment_standin.h"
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

qzSettings g_settings;
qzVolumeGroup qzMusicVolumeGroup;

void BuildFrontEnd() {
  if (!g_gameSession) new qzGameSession;
  if (!g_mainMenu) g_mainMenu = new EmptyScreen;
  g_settings.motionBlur = 1;
  g_settings.environmentMapEveryFrame = 0;
  g_settings.effectsVolume = 0.6f;
}

MLP* GetMainMenu() { return g_mainMenu; }

void EnableContinueEntry(bool enable) {
  qzGameSession* session = g_gameSession;
  if (!session) return;
  if (!enable) session->flags &= ~static_cast<uint32_t>(kMLPUpdateWhenStacked | kMLPKeepOnStack);
  else if (session->IsLoaded()) session->flags |= kMLPUpdateWhenStacked | kMLPKeepOnStack;
}

void qzSettings::EnterFrontEndDisplay() {
  if (qzVideo* video = g_engine->Video()) video->CreateOrReset(g_engine->Window(), qzVideoSize{800, 600}, nullptr);
  g_engine->ResetFrameTimer();
  GameSoundGroup.SetVolume(0.0f);
  g_engine->EffectsVolume().SetVolume(effectsVolume);
}

void qzSettings::SaveAndEnterGameDisplay() {
  Save();
  g_engine->EffectsVolume().SetVolume(0.0f);
  g_engine->ResetFrameTimer();
}

void qzSettings::Save() { ++saveCount; }

qzLoadScreen::qzLoadScreen(int32_t) {
  SetName(u"qzLoadScreen");
  opacity = 1.0f;
  // Every mission numbers its entities from the same point.
  if (g_gameSession) g_gameSession->Scene()->SetNextId(g_gameSession->entityIdMark);
}

void qzLoadScreen::Update() {
  qzGameSession* session = g_gameSession;
  if (!session || pushed_) return;
  session->World().worldFile = worldPath;
  if (firstStep_ < 10) {
    if (firstStep_ == 0) {
      session->SendGameReset();
      session->ClearWorldLoaded();
    } else if (firstStep_ == 3) {
      LoadCarCatalogue();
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
  GameSoundGroup.SetVolume(g_settings.effectsVolume);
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

void qzLoadScreen::Removed() { delete this; }
