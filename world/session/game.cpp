// The game object's life, its reset and its text messages with their
// announcements.
#include "world/session/game.h"

#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "engine/sound/sound_instance.h"
#include "framework/core/engine.h"
#include "frontend/option_values.h"
#include "multiplayer/net/net_messages.h"
#include "multiplayer/net/net_records.h"
#include "render/shaders/shader_instance.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"
#include "script/mp_team.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/drivers/player.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

qzShaderInstance* LoadMapShader(qzVideo* video, const char16_t* name) {
  qzShaderInstance* shader = video ? video->LoadShader(name) : nullptr;
  // The heads-up displays draw it through the sprite batcher, which holds
  // the variables it reads.
  if (shader && g_engine && g_engine->SpriteBatcher()) shader->SetParameterSource(g_engine->SpriteBatcher());
  return shader;
}

// Takes the leaving client's ID from the first four bytes; a null or shorter payload returns 0
// without touching the game.
int32_t OnDisconnect(qzGame& game, void* data, int32_t size, int32_t) {
  if (!data || size < 4) return 0;
  game.OnPlayerLeft(ReadWireInt(static_cast<const uint8_t*>(data)));
  return 1;
}

}  // namespace

qzGame::qzGame() {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (&qzForward<qzGame, &qzGame::OnGameReset>));
  QZ_REGISTER_HANDLER(s_messages, qzDisconnectMessageMessage.id, OnDisconnect);
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (&qzForward<qzGame, &qzGame::UpdateMessages>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (&qzForward<qzGame, &qzGame::OnRender>));

  if (qzGameSession* session = g_gameSession) {
    if (session->camera) {
      session->camera->Destroy();
      session->camera = nullptr;
    }
    auto* camera = new qzEntityCamera;
    camera->firstFlag = 1;
    camera->debugKeys = 1;
    session->Scene()->AddEntity(camera);
    session->camera = camera;
    // The session and the world keep separate pointers to the camera; both must name the new one,
    // or the world would keep the one destroyed above.
    session->World().camera = camera;
  }
  display = 1;

  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  if (video) {
    mapMask_ = video->LoadTexture(u"MapMask.QZT");
    mapMaskShader = LoadMapShader(video, u"qzSprite_MapMask.QZS");
    map_ = video->LoadTexture(u"Map.QZT");
    mapShader = LoadMapShader(video, u"qzSprite_Map.QZS");
    mapBorder = video->LoadTexture(u"MapBorder.QZT");
    mapDot = video->LoadTexture(u"MapDot.QZT");
  }
  localPlayer_ = std::make_unique<qzPlayer>();
}

qzGame::~qzGame() {
  // ShowTextMessage gives the sound system this member's address, so it has to be forgotten before
  // the member goes.
  if (g_engine && g_engine->Sound()) g_engine->Sound()->ForgetHandle(&messageSound_);
  // Another game may already be current; only this game's own entry is cleared.
  if (g_gameSession && g_gameSession->currentGame == this) g_gameSession->currentGame = nullptr;
  delete mapDot;
  delete mapBorder;
  delete mapShader;
  delete map_;
  delete mapMaskShader;
  delete mapMask_;
}

// Changes nothing but the log: the name comes from the session's team and stays empty when there
// is no team or no matching client.
void qzGame::OnPlayerLeft(int32_t clientId) {
  qzWideString name;
  qzGameSession* session = g_gameSession;
  const auto* team =
      session && session->teamId ? dynamic_cast<qzMPTeam*>(session->Scene()->FindEntity(session->teamId)) : nullptr;
  if (team)
    for (const qzMPTeamPlayer& player : team->Players())
      if (player.clientId == clientId) name = player.name;
  LogVerbose(g_logHub, "qzGame: client %d (%s) left the game", clientId, name);
}

// Both kinds of reset empty the messages and placements. A null payload counts as 0 and destroys
// the game; any other value keeps it, with a fresh player of its own and ID 0, so that
// LocalPlayer() returns that player.
int32_t qzGame::OnGameReset(void* payload) {
  messages.clear();
  placements.clear();
  const uint8_t value = payload ? *static_cast<const uint8_t*>(payload) : 0;
  if (value == 0) Destroy();
  else {
    localPlayer_ = std::make_unique<qzPlayer>();
    currentPlayerId_ = 0;
  }
  return 0;
}

// The chosen player is kept as an ID and looked up on each call, so once its entity is gone, or is
// not a player, the game's own player answers instead.
qzPlayer* qzGame::LocalPlayer() const {
  qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr;
  if (currentPlayerId_ != 0 && scene)
    if (auto* player = dynamic_cast<qzPlayer*>(scene->FindEntity(currentPlayerId_))) return player;
  return localPlayer_.get();
}

void qzGame::SetLocalPlayer(const qzPlayer* player) { currentPlayerId_ = player ? player->GetId() : 0; }

// Only the front message is timed. With 0.01 s left, a 0.05 s step removes it and the next starts
// at a full 4 s; the overshoot is not carried over.
int32_t qzGame::UpdateMessages(void* payload) {
  if (messages.empty()) return 0;
  messageTimer -= static_cast<const qzUpdate*>(payload)->time;
  if (messageTimer <= 0.0f) {
    messages.erase(messages.begin());
    messageTimer = 4.0f;
  }
  return 0;
}

void qzGame::Reload() {
  LoadCarCatalogue(false);  // nothing when it is filled already
  ReloadScript();
}

// Replaces whatever is waiting instead of queueing behind it, so the list holds just this message,
// with 6 s to run.
void qzGame::AddMessage(int32_t icon, const qzWideString& text) {
  messages.assign(1, qzGameMessage{icon, text});
  messageTimer = 6.0f;
}

void qzGame::ShowTextMessage(int32_t icon, int32_t textKey) {
  AddMessage(icon, EngineLanguageText(textKey));
  qzSoundSystem* sound = g_engine ? g_engine->Sound() : nullptr;
  if (!sound) return;
  qzWideString path;
  qzFormat(path, "Audio\\%d.WAV", textKey);
  // Key 120 looks for Audio\120.WAV. The beep played when there is no such file gets no handle, so
  // a later message does not stop it.
  if (qzFileSystem::Exists(path)) {
    // The sound system drops a stopped fire-and-forget sound itself.
    if (qzSoundInstance* previous = messageSound_.instance) {
      previous->Stop();
      sound->ForgetHandle(&messageSound_);
      messageSound_.instance = nullptr;
    }
    sound->PlaySound(path, ::effectsVolume.value, &messageSound_);
  } else {
    sound->PlaySound(u"MessageBeep.WAV", ::effectsVolume.value);
  }
}
