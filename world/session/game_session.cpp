// The game session's life (construction in its fixed order, destruction),
// the staged world load, the reset, the end of a game and entering and
// leaving the session.
#include "world/session/game_session.h"

#include "effects/decals/decal_renderer.h"
#include "effects/flare/lens_flare.h"
#include "engine/core/command_line.h"
#include "framework/core/engine.h"
#include "frontend/front_end.h"
#include "frontend/settings.h"
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "render/video/texture.h"
#include "script/trigger_messages.h"
#include "world/city/world_contents.h"
#include "world/city/world_render.h"
#include "world/environment/sky_set.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/player_list.h"

qzGameSession* g_gameSession = nullptr;
bool qzBloodOn = true;
int32_t qzWorldStageStep = 0;
bool qzShowVisibilityCells = false;

qzGameSession::qzGameSession() {
  inputGroup_.AddMessageId(qzUserInputMessage.id);
  updateGroup_.AddMessageId(qzUpdateMessage.id);
  finalUpdateGroup_.AddMessageId(qzFinalUpdateMessage.id);
  world_.SetStepGroups(&updateGroup_, &finalUpdateGroup_);

  // The fixed step runs the input step once per simulation step itself.
  flags |= kMLPOwnInput;
  if (qzVideo* video = g_engine ? g_engine->Video() : nullptr) {
    video->AddDeviceListener(this);
    OnDeviceReset(video);
  }

  g_gameSession = this;
  qzBloodOn = !g_engine || EngineLanguageText(666) != u"No blood";
  SetName(u"Game");
  worldLoaded_ = false;

  // Entities added later that handle a group's message join that group.
  auto hostScene = std::make_unique<qzNetHostNode>();
  hostScene->SetNextId(1000);
  scene_ = std::move(hostScene);
  scene_->AddObserver(&inputGroup_);
  scene_->AddObserver(&updateGroup_);
  scene_->AddObserver(&finalUpdateGroup_);
  scene_->AddObserver(world_.Visibility());

  AddCommands();

  stages_ = {&qzWorldScene::LoadHeader,        &qzWorldScene::LoadCollision,      &qzWorldScene::LoadGraphs,
             &qzWorldScene::LoadRenderBuffers, &qzWorldScene::LoadMaterials,      &qzWorldScene::LoadModels,
             &qzWorldScene::LoadWorldObjects,  &qzWorldScene::LoadDynamicObjects, &qzWorldScene::LoadMarkers};
  stageIndex_ = 0;

  CreateSharedObjects();

  paused = waitingForKey = false;
  pauseFade = waitFade = 0.0f;
  entityIdMark = scene_->NextId();
}

qzGameSession::~qzGameSession() {
  if (qzVideo* video = g_engine ? g_engine->Video() : nullptr) video->RemoveDeviceListener(this);
  waitingEntities.clear();
  ReleaseBlurTargets();
  // What the world load built owns its entities: they go first, and the
  // render object, which the world scene owns, leaves the scene with them.
  ReleaseWorld(world_);
  // The scene keeps what the session and the missions made; the entities go
  // while the session still answers their destructors.
  while (!scene_->Entities().empty()) scene_->DeleteEntity(scene_->Entities().begin()->second);
  currentGame = nullptr;
  camera = nullptr;
  decalRenderer_ = nullptr;
  ReleaseSharedObjects();
  for (const auto& command : commands_) RemoveCommand(command.get());
  if (g_gameSession == this) g_gameSession = nullptr;
}

float qzGameSession::LoadStep() {
  const int32_t count = static_cast<int32_t>(stages_.size());
  if (stageIndex_ >= count) {
    worldLoaded_ = true;
    return 1.0f;
  }
  if (stageIndex_ == 0) scene_->AddEntity(new qzLensFlare);
  const int32_t index = stageIndex_;
  const float result = stages_[static_cast<size_t>(index)](&world_, &qzWorldStageStep);
  if (result == 1.0f) {
    ++stageIndex_;
    qzWorldStageStep = 0;
  }
  return static_cast<float>(index) / static_cast<float>(count) + result / static_cast<float>(count);
}

void qzGameSession::ReplaceScene(std::unique_ptr<qzScene> scene) {
  if (!scene || scene.get() == scene_.get()) return;
  scene_->MoveAllTo(*scene);
  scene_ = std::move(scene);
}

void qzGameSession::SendGameReset() {
  if (!scene_) return;
  qzGameReset reset{0};
  scene_->Broadcast(qzGameResetMessage.id, &reset, static_cast<int32_t>(sizeof reset), 0);
  uint8_t destroy = 0;
  scene_->Broadcast(qzTriggerDestroyMessage.id, &destroy, 1, 0);
}

void qzGameSession::EndSession() {
  EnableContinueEntry(false);
  SendGameReset();
  DropNetwork();
  DeletePlayers();
}

void qzGameSession::DeletePlayers() {
  for (int32_t id : qzPlayerParameterIds) scene_->DeleteEntityById(id);
  qzPlayerParameterIds.clear();
  if (teamId) scene_->DeleteEntityById(teamId);
  teamId = 0;
}

void qzGameSession::DropNetwork() {
  if (client) {
    client->Disconnect();
    client->Disconnect();
    client.reset();
    if (clientScene) clientScene->client = nullptr;
  }
  if (host) {
    host->Close();
    host.reset();
    if (hostScene) hostScene->host = nullptr;
  }
  // The session's role (IsClient, IsHost) is read from these: left set, the
  // next offline game would play as a client and fire nothing.
  clientScene = nullptr;
  hostScene = nullptr;
  internetHost = 0;
  netScenes.clear();
}

void qzGameSession::Enter() {
  g_settings.SaveAndEnterGameDisplay();
  // Opaque: the engine drops what lies below, the loading screen with it.
  opacity = 1.5f;
  motionBlur = 1.0f;
}

void qzGameSession::Leave() {
  g_settings.EnterFrontEndDisplay();
  // The frame time is smoothed over one frame again; Update widens it.
  if (g_engine) g_engine->SetSmoothingCount(1);
}

void qzGameSession::ClearDecals() { qzDecalCount += qzDecalCapacity; }
