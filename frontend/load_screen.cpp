#include "frontend/load_screen.h"

#include <algorithm>
#include <vector>

#include "characters/pedestrian_type.h"
#include "engine/files/file_system.h"
#include "engine/maths/random.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/front_end_sounds.h"
#include "frontend/game_sound_group.h"
#include "frontend/option_values.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "vehicles/car/car_catalogue.h"
#include "world/environment/sky_set.h"
#include "world/session/game_session.h"
#include "world/session/script_game.h"

qzWideString qzLoadScreen::ChoosePicture() {
  std::vector<qzWideString> names;
  if (qzFileSystem::List(names, u"Menu\\Loading?.QZT", true, false) && !names.empty())
    return names[static_cast<size_t>(RandomInt()) % names.size()];
  return u"Loading.QZT";
}

qzLoadScreen::qzLoadScreen(int32_t) : qzMenuScreen(u"Loading", u"") {
  backgroundName = ChoosePicture();
  if (qzVideo* video = g_engine ? g_engine->Video() : nullptr) bar_ = video->LoadTexture(u"LoadingBar.QZT");
  SetCursorEnabled(0);
  // Every mission numbers its entities from the same point.
  if (g_gameSession) g_gameSession->Scene()->SetNextId(g_gameSession->entityIdMark);
}

qzLoadScreen::~qzLoadScreen() { delete bar_; }

void qzLoadScreen::Update() {
  qzMenuScreen::Update();
  qzGameSession* session = g_gameSession;
  if (!session || pushed_) return;
  session->World().worldFile = worldPath;
  // The stages wait for the fade-in.
  if (opacity < 1.0f) return;
  if (!start) RunStages();
  if (start) FadeOutAndStart(g_engine->FrameTime());
}

void qzLoadScreen::RunStages() {
  qzGameSession* session = g_gameSession;
  if (firstStep < 10) {
    if (firstStep == 0) {
      session->SendGameReset();
      session->ClearWorldLoaded();
    } else if (firstStep == 2) {
      LoadPedestrianTypes();
    } else if (firstStep == 3) {
      LoadCarCatalogue(false);
    } else if (firstStep == 5) {
      session->World().SetSkySet(new qzSkySet);
    }
    ++firstStep;
    progress = static_cast<float>(firstStep) * 0.01f;
    return;
  }
  if (!session->IsLoaded()) {
    progress = 0.1f + 0.8f * session->LoadStep();
    return;
  }
  if (secondStep < 10) {
    if (secondStep == 0) {
      session->ClearDecals();
    } else if (secondStep == 1) {
      session->entityIdMark = session->Scene()->NextId();
    } else if (secondStep == 2) {
      auto* game = new qzScriptGame(scriptPath);
      session->currentGame = game;
      session->Scene()->AddEntity(game);
    }
    ++secondStep;
    progress = 0.9f + static_cast<float>(secondStep) * 0.01f;
    return;
  }
  progress = 1.0f;
  FinishLoading();
  start = true;
}

void qzLoadScreen::FadeOutAndStart(float frameTime) {
  blackFade = std::min(1.0f, blackFade + 0.5f * frameTime);
  if (g_introMusic) {
    g_introMusic->SetVolume(1.0f - blackFade);
    g_engine->EffectsVolume().SetVolume(0.0f);
  }
  if (blackFade != 1.0f) return;
  if (g_introMusic) {
    g_introMusic->Stop();
    MusicGroup.RemoveChild(g_introMusic);
    if (qzSoundSystem* sound = g_engine->Sound()) sound->ReleaseInstance(g_introMusic);
    g_introMusic = nullptr;
  }
  // The menus silenced the game's sounds; the mission is heard from its first
  // frame on, not only after a continue through the main menu.
  GameSoundGroup.SetVolume(effectsVolume.value);
  pushed_ = true;
  g_engine->PushMLP(g_gameSession, true);
}

void qzLoadScreen::FinishLoading() {
  if (loaded) return;
  if (qzGame* game = g_gameSession ? g_gameSession->currentGame : nullptr) {
    game->PrepareMission();
    game->StartMission();
  }
  loaded = true;
}

void qzLoadScreen::Draw() {
  qzMenuScreen::Draw();
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  if (!batcher) return;
  if (bar_) {
    const qzRect full = bar_->GetFullRect();
    const float width = full.right - full.left;
    const float height = full.bottom - full.top;
    const float shown = static_cast<float>(static_cast<int32_t>(width * progress));
    if (shown > 0.0f)
      batcher->DrawSprite(
          bar_, qzRect{full.left, full.top, full.left + shown, full.bottom},
          qzVector2{static_cast<float>(static_cast<int32_t>((800.0f - width) * 0.5f)), 600.0f - 14.0f - height},
          qzColour{1.0f, 1.0f, 1.0f, 1.0f}, batcher->AlphaShader());
  }
  if (blackFade > 0.0f)
    batcher->DrawRect(qzRect{0.0f, 0.0f, 800.0f, 600.0f}, qzColour{0.0f, 0.0f, 0.0f, blackFade},
                      batcher->AlphaShader());
}

void qzLoadScreen::Removed() {
  qzMenuScreen::Removed();
  delete this;
}
