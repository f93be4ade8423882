#include "frontend/load_screen.h"

#include <algorithm>
#include <cstring>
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
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "multiplayer/net/net_messages.h"
#include "multiplayer/net/net_records.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "vehicles/car/car_catalogue.h"
#include "world/environment/sky_set.h"
#include "world/session/game_session.h"
#include "world/session/script_game.h"

namespace {

// A peer that has not reported for this long holds nobody back.
constexpr float kPeerSilence = 10.0f;
constexpr float kReportPeriod = 0.5f;

template <int32_t kMinSize, void (qzLoadScreen::*Operation)(void*, int32_t, int32_t)>
int32_t Forward(qzLoadScreen::Receiver& receiver, void* data, int32_t size, int32_t extra) {
  if (!data || size < kMinSize) return 0;
  (receiver.screen->*Operation)(data, size, extra);
  return 1;
}

}  // namespace

void EncodeLoadingReport(const qzLoadingReport& report, uint8_t out[kLoadingReportSize]) {
  WriteWireInt(out, report.clientId);
  uint32_t bits = 0;
  std::memcpy(&bits, &report.progress, 4);
  WriteWireInt(out + 4, static_cast<int32_t>(bits));
  out[8] = report.loaded;
  out[9] = out[10] = out[11] = 0;
}

qzLoadingReport DecodeLoadingReport(const uint8_t in[kLoadingReportSize]) {
  qzLoadingReport report;
  report.clientId = ReadWireInt(in);
  const uint32_t bits = static_cast<uint32_t>(ReadWireInt(in + 4));
  std::memcpy(&report.progress, &bits, 4);
  report.loaded = in[8];
  return report;
}

qzLoadScreen::Receiver::Receiver(qzLoadScreen* owner) : screen(owner) {
  using S = qzLoadScreen;
  QZ_REGISTER_HANDLER(s_messages, qzLoadingMessageMessage.id, (Forward<kLoadingReportSize, &S::OnLoadingMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzLoadScriptMessage.id, (Forward<4, &S::OnLoadScript>));
  QZ_REGISTER_HANDLER(s_messages, qzStartGameMessage.id, (Forward<1, &S::OnStartGame>));
}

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
  // A single-player load plays no network role left over from a game
  // before; the lobby hands its connections over after construction.
  if (g_gameSession) g_gameSession->DropNetwork();
  // Every mission numbers its entities from the same point.
  if (g_gameSession) g_gameSession->Scene()->SetNextId(g_gameSession->entityIdMark);
}

qzLoadScreen::~qzLoadScreen() {
  // Each receiver leaves the scene it is in, and no scene keeps it as its
  // listener.
  for (Receiver* receiver : {&hostReceiver, &clientReceiver}) {
    if (qzScene* scene = receiver->GetScene()) scene->RemoveEntity(receiver);
    if (g_gameSession)
      for (qzScene* scene :
           {static_cast<qzScene*>(g_gameSession->hostScene), static_cast<qzScene*>(g_gameSession->clientScene)})
        if (scene && scene->DefaultListener() == receiver) scene->SetDefaultListener(nullptr);
  }
  delete bar_;
}

void qzLoadScreen::Enter() {
  qzMenuScreen::Enter();
  if (!g_gameSession) return;
  if (g_gameSession->hostScene) g_gameSession->hostScene->SetDefaultListener(&hostReceiver);
  if (g_gameSession->clientScene) g_gameSession->clientScene->SetDefaultListener(&clientReceiver);
}

int32_t qzLoadScreen::EntityId() const {
  if (hostReceiver.GetScene()) return hostReceiver.GetId();
  return clientReceiver.GetScene() ? clientReceiver.GetId() : 0;
}

bool qzLoadScreen::StagesDone() const {
  return firstStep >= 10 && g_gameSession && g_gameSession->IsLoaded() && secondStep >= 10;
}

void qzLoadScreen::Update() {
  qzMenuScreen::Update();
  qzGameSession* session = g_gameSession;
  if (!session || pushed_) return;
  session->World().worldFile = worldPath;
  const float t = g_engine->FrameTime();
  // The connections are heard from the first frame; the client takes the
  // game's own messages only once its catalogues are loaded.
  if (session->host) session->host->Poll(t);
  if (session->client) session->client->Poll(t, firstStep > 5);
  // Reports end once this machine starts, on the host's go-ahead (decided
  // here or heard): the host's loading screen leaves as its game starts, and
  // a report still coming then reaches no entity there and is refused.
  if (session->client && session->clientScene && !start) {
    reportTimer -= t;
    if (reportTimer <= 0.0f) {
      uint8_t bytes[kLoadingReportSize];
      EncodeLoadingReport(qzLoadingReport{0, progress, static_cast<uint8_t>(loaded ? 1 : 0)}, bytes);
      session->clientScene->Send(EntityId(), qzLoadingMessageMessage.id, bytes, kLoadingReportSize);
      reportTimer = kReportPeriod;
    }
  }
  if (session->hostScene)
    for (qzLoadPeer& peer : peers) peer.silence += t;
  // The stages wait for the fade-in.
  if (opacity < 1.0f) return;
  if (!start) RunStages();
  if (start) FadeOutAndStart(t);
}

void qzLoadScreen::RunStages() {
  // The steps' order and progress are those of one step a frame; the bar
  // shows where the last step of each frame left it.
  qzClockSource& clock = g_engine->Clock();
  const auto now = [&clock] {
    return clock.HasCounter() ? static_cast<double>(clock.Counter()) / clock.CounterFrequency()
                              : static_cast<double>(clock.Milliseconds()) / 1000.0;
  };
  const double begun = now();
  do {
    RunStep();
    // A network game waiting for its host has nothing to run till then.
  } while (!start && !(StagesDone() && g_gameSession->client) && now() - begun < static_cast<double>(stepBudget));
}

void qzLoadScreen::RunStep() {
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
  if (!session->client) {
    FinishLoading();
    start = true;
    return;
  }
  // A network game goes on when the host says so; what it said while the
  // stages ran is acted on now.
  if (loadScriptHeard_ && !loaded) TakeLoadScript();
  else if (finishWanted_) FinishLoading();
  if (startHeard_ && loaded) start = true;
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
  // A mission started over a world still loading would run without it.
  if (!StagesDone()) {
    finishWanted_ = true;
    return;
  }
  qzGameSession* session = g_gameSession;
  qzGame* game = session->currentGame;
  if (game) {
    game->PrepareMission();
    game->StartMission();
  }
  if (game) {
    if (session->hostScene) session->hostScene->SetDefaultListener(game);
    if (session->clientScene) session->clientScene->SetDefaultListener(game);
  }
  loaded = true;
}

void qzLoadScreen::OnLoadingMessage(void* payload, int32_t, int32_t extra) {
  qzLoadingReport report = DecodeLoadingReport(static_cast<const uint8_t*>(payload));
  if (extra != 0) report.clientId = extra;
  for (qzLoadPeer& peer : peers)
    if (peer.clientId == report.clientId) {
      peer.progress = report.progress;
      peer.loaded = report.loaded != 0;
      peer.silence = 0.0f;
    }
  qzGameSession* session = g_gameSession;
  if (!session || !session->hostScene) return;
  if (extra != 0 && session->host) {
    uint8_t bytes[kLoadingReportSize];
    std::memcpy(bytes, payload, kLoadingReportSize);
    WriteWireInt(bytes, report.clientId);
    session->host->SendReliable(EntityId(), qzLoadingMessageMessage.id, bytes, kLoadingReportSize, 0);
  }
  // NaN progress is below 1, so a peer reporting nonsense counts as loading
  // until its silence frees the others.
  const auto all = [this](bool needLoaded) {
    for (const qzLoadPeer& peer : peers)
      if (!((peer.progress >= 1.0f && (!needLoaded || peer.loaded)) || peer.silence >= kPeerSilence)) return false;
    return true;
  };
  if (!loaded) {
    // The next entity ID is handed out only once this machine's own
    // stages are done, so the mission starts here over a loaded world too.
    if (!StagesDone() || !all(false)) return;
    uint8_t next[4];
    WriteWireInt(next, session->hostScene->NextId());
    if (session->host) session->host->SendReliable(EntityId(), qzLoadScriptMessage.id, next, 4, 0);
    FinishLoading();
    return;
  }
  if (!start && all(true)) {
    uint8_t go = 0;
    if (session->host) session->host->SendReliable(EntityId(), qzStartGameMessage.id, &go, 1, 0);
    start = true;
  }
}

void qzLoadScreen::OnLoadScript(void* payload, int32_t, int32_t) {
  loadScriptHeard_ = true;
  heardNextId_ = ReadWireInt(static_cast<const uint8_t*>(payload));
  // Heard during the stages, it waits for them: the mission numbers its
  // entities from the host's ID only once this machine's load has made its
  // own.
  if (StagesDone()) TakeLoadScript();
}

void qzLoadScreen::TakeLoadScript() {
  if (g_gameSession && g_gameSession->clientScene) g_gameSession->clientScene->SetNextId(heardNextId_);
  FinishLoading();
}

void qzLoadScreen::OnStartGame(void*, int32_t, int32_t) {
  startHeard_ = true;
  if (loaded) start = true;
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
