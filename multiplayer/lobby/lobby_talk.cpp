// qzNewCarMPSection's traffic besides the players: the chat, the host record
// and the beacon's contents, the keep-alive pings, readiness and the start.
#include <algorithm>

#include "engine/core/format.h"
#include "engine/log/log_hub.h"
#include "engine/maths/random.h"
#include "framework/core/engine.h"
#include "frontend/mission_select.h"
#include "frontend/select_menu.h"
#include "multiplayer/lobby/lobby_section.h"
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_messages.h"
#include "world/session/game_session.h"

namespace {

// What a client's chat line may hold (the host takes no longer frames), and
// what a line to the clients may hold.
constexpr size_t kChatToHostUnits = 256;
constexpr size_t kChatToClientUnits = 1023;
// The chat list keeps this many lines, dropping the oldest.
constexpr size_t kChatLines = 500;
constexpr float kPingPeriod = kLobbyPingPeriod;
// The host drops a player whose ping timer fell below this; a client gives
// the host up when a ping waited longer than kAnswerWait for its answer.
constexpr float kPingSilence = -kLobbyPingPeriod;
constexpr float kAnswerWait = kLobbyPingPeriod;
// The most of one frame that counts as a peer's silence. A longer frame is
// this machine stalling (loading, a busy processor): it read nothing during
// the stall, and the peer's answer may be waiting unread in the socket.
// Counting a whole stall dropped a player whose peer had answered at once.
constexpr float kLongestHeardFrame = 1.0f;

}  // namespace

void qzNewCarMPSection::SendChatLine() {
  qzWideString text;
  chatInput.GetText(text);
  chatInput.SetText(qzWideString());
  if (text.empty()) return;
  if (text.size() > kChatToHostUnits) text.resize(kChatToHostUnits);
  const std::vector<uint8_t> bytes = EncodeChat(text);
  SendToHost(qzChatMessageMessage, bytes.data(), static_cast<int32_t>(bytes.size()));
}

void qzNewCarMPSection::SendChatToAll(const qzWideString& text) {
  qzWideString line = text;
  if (line.size() > kChatToClientUnits) line.resize(kChatToClientUnits);
  if (line.empty()) return;
  const std::vector<uint8_t> bytes = EncodeChat(line);
  SendToClients(qzChatMessageMessage, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
}

void qzNewCarMPSection::OnChatMessage(void* payload, int32_t size, int32_t extra) {
  const qzWideString text = DecodeChat(payload, size);
  if (extra != 0) {
    const qzLobbyPlayer* sender = FindPlayer(extra);
    if (!host || !sender) return;
    LogVerbose(g_logHub, "qzNewCarMPSection: chat from client %d: %s: %s", extra, sender->name, text);
    SendChatToAll(sender->name + u": " + text);
    return;
  }
  if (chatList.items.size() >= kChatLines) chatList.items.erase(chatList.items.begin());
  AddChatLine(text);
}

qzHostRecord qzNewCarMPSection::MakeHostRecord() const {
  qzHostRecord record;
  record.gameName = gameName.GetText();
  qzGameBlock& block = record.block;
  block.text = EngineLanguageText(1100317);
  block.money = menu->money;
  block.respect = menu->respect;
  block.homies = menu->homies;
  block.progress = menu->progress;
  const qzMissionSelect& missions = *menu->missionSelect;
  block.contact = missions.currentContact;
  block.slide = missions.slideState;
  block.mission = missions.SelectedRow();
  block.players = static_cast<int32_t>(players.size());
  block.maxPlayers = kLobbyMaxPlayers;
  return record;
}

void qzNewCarMPSection::SendHostInfo(int32_t clientId, bool now) {
  if (!host) return;
  if (clientId == 0 && !now) {
    hostRecordCountdown = 0.1f;
    return;
  }
  const auto bytes = EncodeHostRecord(MakeHostRecord());
  SendToClients(qzHostMessageMessage, bytes.data(), kHostRecordSize, clientId);
  if (internetHost && clientId == 0) UpdateHost(bytes.data(), kHostRecordSize);
}

void qzNewCarMPSection::OnHostMessage(void* payload, int32_t size, int32_t extra) {
  qzHostRecord record;
  if (host || extra != 0 || !DecodeHostRecord(payload, size, record)) return;
  gameName.SetText(record.gameName);
  menu->respect = record.block.respect;
  menu->money = record.block.money;
  menu->homies = record.block.homies;
  menu->progress = record.block.progress;
  menu->Missions().SelectContact(record.block.contact, record.block.slide, record.block.mission);
  RefreshMissionLock();
}

void qzNewCarMPSection::OnServerMessage(void* payload, int32_t size, int32_t extra) {
  if (!host || extra != 0 || size != static_cast<int32_t>(sizeof(qzServerMessage))) return;
  auto& message = *static_cast<qzServerMessage*>(payload);
  message.gameId = gameId;
  message.hostName = gameName.GetText();
  const qzHostRecord record = MakeHostRecord();
  qzGameBlock block;
  block.text = record.block.text;
  block.contact = record.block.contact;
  block.mission = record.block.mission;
  block.players = record.block.players;
  block.maxPlayers = record.block.maxPlayers;
  message.block = EncodeGameBlock(block);
}

void qzNewCarMPSection::Pings(float dt) {
  const float heard = std::min(dt, kLongestHeardFrame);
  if (client && ClientScene()) {
    // A ping is due a period after the last one went, by this machine's
    // whole frame time: the host counts the silence by its own clock, and a
    // client on slow frames (a busy processor) that counted only what a
    // frame may count as silence, or waited a period after the answer,
    // pinged too seldom and was dropped while it played on.
    pingCountdown -= dt;
    if (pingSent) pingWait += heard;
    if (pingCountdown < 0.0f && !pingSent) {
      uint8_t ping = 0;
      SendToHost(qzLobbyPingMessageMessage, &ping, 1);
      pingSent = 1;
      pingWait = 0.0f;
      pingCountdown = kPingPeriod;
    }
    if (pingSent && pingWait > kAnswerWait) {
      LogVerbose(g_logHub, "qzNewCarMPSection: the host stopped answering");
      menu->Leave();
      return;
    }
  }
  if (!host) return;
  std::vector<int32_t> silent;
  for (qzLobbyPlayer& player : players) {
    if (player.clientId == hostClientId) continue;
    player.pingTimer -= heard;
    if (player.pingTimer < kPingSilence) silent.push_back(player.clientId);
  }
  for (int32_t clientId : silent) {
    LogVerbose(g_logHub, "qzNewCarMPSection: client %d stopped pinging", clientId);
    uint8_t bytes[4];
    WriteWireInt(bytes, clientId);
    OnDisconnectMessage(bytes, 4, hostClientId);
  }
}

void qzNewCarMPSection::OnLobbyPing(void*, int32_t, int32_t extra) {
  if (extra != 0) {
    if (qzLobbyPlayer* player = FindPlayer(extra)) player->pingTimer = kPingPeriod;
    uint8_t ping = 0;
    SendToClients(qzLobbyPingMessageMessage, &ping, 1, extra);
    return;
  }
  pingSent = 0;
}

bool qzNewCarMPSection::MayStart() const {
  if (!host || players.empty() || !menu->Missions().IsPlayable()) return false;
  for (const qzLobbyPlayer& player : players)
    if (!player.ready && player.clientId != hostClientId) return false;
  return true;
}

void qzNewCarMPSection::OnStartPressed() {
  if (host) {
    if (MayStart()) StartLoading();
    return;
  }
  ready = ready ? 0 : 1;
  startButton.text.SetColour(ready ? qzColour{0.0f, 1.0f, 0.0f, 1.0f} : qzColour{1.0f, 0.0f, 0.0f, 1.0f});
  SendPlayerInfo();
}

void qzNewCarMPSection::StartLoading() {
  qzStartRecord start;
  start.firstId = g_gameSession ? g_gameSession->Scene()->NewId() : 0;
  start.seed = qzRand();
  const auto bytes = EncodeStartRecord(start);
  SendToClients(qzStartLoadMessageMessage, bytes.data(), kStartRecordSize, 0);
}
