// qzNewCarMPSection's players: accepting, joining, the player records,
// leaving, dropping and kicking, and this machine's own record.
#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/hash.h"
#include "engine/log/log_hub.h"
#include "framework/core/engine.h"
#include "frontend/hub_fonts.h"
#include "frontend/mission_select.h"
#include "frontend/select_menu.h"
#include "multiplayer/lobby/lobby_section.h"
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "multiplayer/net/net_messages.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/car/car_type.h"

// The pointer looks into the players vector, so it holds only until AddPlayer or RemovePlayer next
// changes that vector. An id without a record gives null, which OnDisconnectMessage reads as a
// connection that was never accepted.
qzLobbyPlayer* qzNewCarMPSection::FindPlayer(int32_t clientId) {
  for (qzLobbyPlayer& player : players)
    if (player.clientId == clientId) return &player;
  return nullptr;
}

// Without a client connection or its scene the message is dropped silently. The host's own player
// speaks through here too, since its machine runs a client beside the host.
void qzNewCarMPSection::SendToHost(const qzTypeRecord& message, const void* payload, int32_t size) {
  if (ClientScene()) ClientScene()->Send(0, message.id, payload, size);
}

void qzNewCarMPSection::SendToClients(const qzTypeRecord& message, const void* payload, int32_t size,
                                      int32_t clientId) {
  // On a machine that does not host this sends nothing, so only the host passes records on.
  if (host) host->SendReliable(1, message.id, payload, size, clientId);
}

void qzNewCarMPSection::AddPlayer(int32_t clientId) {
  qzLobbyPlayer player;
  player.clientId = clientId;
  players.push_back(player);
  qzNewColumnRow row(3);
  // The client id is the row's key: ShowPlayer and RemovePlayer find the row by it, and
  // KickSelectedPlayer reads it back as the player to send away. The row has to be in the list
  // before ShowPlayer runs, or its texts would not be written.
  row.key = clientId;
  for (qzNewColumnCell& cell : row.cells) cell.text.SetFont(HubFont(12));
  playerList.AddRow(row);
  ShowPlayer(players.back());
}

void qzNewCarMPSection::RemovePlayer(int32_t clientId) {
  // Erasing closes the gap, so everyone who joined later moves up one index. RefreshMissionLock
  // goes by that index: when the second of four leaves, the third takes forced car 1 instead of 2
  // at the next refresh.
  players.erase(std::remove_if(players.begin(), players.end(),
                               [clientId](const qzLobbyPlayer& player) { return player.clientId == clientId; }),
                players.end());
  playerList.RemoveRowByKey(clientId);
}

void qzNewCarMPSection::ShowPlayer(const qzLobbyPlayer& player) {
  qzNewColumnRow* row = playerList.FindRowByKey(player.clientId);
  if (!row) return;
  // A car hash that finds no type here, as before the player's first record has come, shows text
  // 50302 in place of a car name.
  const qzCarType* type = GetCarType(FindCarTypeIndex(player.car, false));
  row->cells[0].text.SetText(player.name);
  row->cells[1].text.SetText(EngineLanguageText(type ? type->nameKey : 50302));
  row->cells[2].text.SetText(EngineLanguageText(player.ready ? 50303 : 50304));
}

void qzNewCarMPSection::OnConnectMessage(void* payload, int32_t size, int32_t extra) {
  if (host) {
    // The host's own record of a connection; what its own client hears of
    // the others it already knows.
    if (extra == 0 || size != static_cast<int32_t>(sizeof(qzConnectMessage))) return;
    auto& message = *static_cast<qzConnectMessage*>(payload);
    // Past the host's own client, an internet game lets in only whom the
    // lobby web server vouches for; the slot waits, inactive, till then.
    if (internetHost && !players.empty() && message.validated == 0) {
      // Written into the caller's own record: Reset reads it back after the call and makes the
      // slot inactive when it is 0.
      message.accepted = 0;
      ValidateClient(message.address, extra);
      return;
    }
    AcceptPlayer(message, extra);
    return;
  }
  qzConnectMessage message;
  // A client takes only a connect message that decodes. The row it adds stays without name and car
  // until the player's record follows.
  if (!DecodeConnectMessage(payload, size, message)) return;
  // A host that names a player twice, or more players than a game holds,
  // is not followed.
  if (FindPlayer(message.clientId) || static_cast<int32_t>(players.size()) >= kLobbyMaxPlayers) {
    LogVerbose(g_logHub, "qzNewCarMPSection: the host announced client %d, who cannot join (%d players)",
               message.clientId, static_cast<int32_t>(players.size()));
    return;
  }
  AddPlayer(message.clientId);
}

// An answer is for the connection it was asked for, never for another from
// the same address: two players behind one router, or a player who tried
// again, each wait for their own.
void qzNewCarMPSection::OnReply(const qzWideString& word, const std::vector<uint8_t>& data) {
  if (!host || word != u"VC_OK") return;
  qzNetClientSlot* waiting = host->FindSlot(AnsweredClient());
  const qzWideString address(data.begin(), data.end());
  if (!waiting || waiting->active || waiting->address != address) return;
  // The slot turns active before AcceptPlayer sends to it. From then on OnValidationFailed leaves
  // this client alone, because it drops only slots that are still inactive.
  waiting->active = 1;
  AcceptPlayer(qzConnectMessage{waiting->clientId, address, 1, 1}, waiting->clientId);
}

void qzNewCarMPSection::OnValidationFailed(int32_t clientId, const std::string&) {
  if (!host) return;
  const qzNetClientSlot* slot = host->FindSlot(clientId);
  if (!slot || slot->active) return;
  LogVerbose(g_logHub, "qzNewCarMPSection: the lobby server did not let in client %d (%s); it goes", slot->clientId,
             slot->address);
  host->DropClient(clientId);
}

// Brings a newcomer up to date, then tells everyone of it. The login goes first so that the client
// knows its own id; then come a connect message and a record for each player already here, and the
// host record. The newcomer joins the list only after that.
void qzNewCarMPSection::AcceptPlayer(const qzConnectMessage& message, int32_t clientId) {
  LogVerbose(g_logHub, "qzNewCarMPSection: client %d joined from %s", clientId, message.address);
  uint8_t login[4];
  WriteWireInt(login, clientId);
  SendToClients(qzLoginMessage, login, 4, clientId);
  for (const qzLobbyPlayer& player : players) {
    qzConnectMessage present;
    present.clientId = player.clientId;
    present.accepted = 1;
    // The connect message goes before the record, because OnPlayerMessage ignores a record whose
    // client id has no player yet.
    const auto connect = EncodeConnectMessage(present);
    SendToClients(qzConnectMessageMessage, connect.data(), kConnectWireSize, clientId);
    const auto record =
        EncodePlayerRecord(qzPlayerRecord{player.clientId, player.name, player.car, player.colour, player.ready});
    SendToClients(qzPlayerMessageMessage, record.data(), kPlayerRecordSize, clientId);
  }
  SendHostInfo(clientId, true);
  AddPlayer(clientId);
  // The list now holds the newcomer as well, so it hears of itself last. Its own list thus gets
  // the host's order, which RefreshMissionLock relies on when it picks a forced car by index.
  const auto connect = EncodeConnectMessage(message);
  for (const qzLobbyPlayer& player : players)
    SendToClients(qzConnectMessageMessage, connect.data(), kConnectWireSize, player.clientId);
  // This mark outlasts a game: Reset takes it as the proof that a slot of an internet game was let
  // in before.
  if (qzNetClientSlot* slot = host->FindSlot(clientId)) slot->letIn = 1;
  // The first client accepted is taken as the host's own. From here on it cannot be kicked and
  // does not hold back the start button's colour.
  if (hostClientId == -1) {
    hostClientId = clientId;
    if (qzNetClientSlot* own = host->FindSlot(clientId)) own->ownClient = 1;
  }
  SendPlayerInfo();
  hostRecordCountdown = 0.1f;
}

void qzNewCarMPSection::OnDisconnectMessage(void* payload, int32_t, int32_t extra) {
  const int32_t clientId = ReadWireInt(static_cast<const uint8_t*>(payload));
  // A non-zero extra is the id of the client the host heard this from; zero means that it came
  // from the host or from this machine's Leave.
  if (extra != 0) {
    if (!host) return;
    const qzLobbyPlayer* player = FindPlayer(clientId);
    // A connection that went before it was let in was never a player; the
    // lobby server's answer about it is of no use now.
    if (!player) {
      CancelValidation(clientId);
      host->DropClient(clientId);
      return;
    }
    // The name is read before RemovePlayer, which leaves the player pointer dangling.
    LogVerbose(g_logHub, "qzNewCarMPSection: client %d (%s) left", clientId, player->name);
    RemovePlayer(clientId);
    host->DropClient(clientId);
    uint8_t bytes[4];
    WriteWireInt(bytes, clientId);
    SendToClients(qzDisconnectMessageMessage, bytes, 4, 0);
    hostRecordCountdown = 0.1f;
    return;
  }
  // Leave comes this way: the client only tells the host that it goes, and its own row stays. For
  // another player's id the row is taken out below.
  if (client && clientId == OwnClientId()) {
    uint8_t bytes[4];
    WriteWireInt(bytes, clientId);
    SendToHost(qzDisconnectMessageMessage, bytes, 4);
    return;
  }
  RemovePlayer(clientId);
}

void qzNewCarMPSection::OnKickedMessage(void*, int32_t, int32_t extra) {
  // Only the host kicks, and never itself.
  if (host || extra != 0) return;
  LogVerbose(g_logHub, "qzNewCarMPSection: the host sent this player away");
  menu->Leave();
}

void qzNewCarMPSection::OnLogin(void* payload, int32_t, int32_t extra) {
  if (!client || extra != 0) return;
  // The id has to be stored before SendPlayerInfo, which writes it into the record; the host finds
  // the player by it.
  client->ownClientId = ReadWireInt(static_cast<const uint8_t*>(payload));
  SendPlayerInfo();
}

void qzNewCarMPSection::OnPlayerMessage(void* payload, int32_t size, int32_t extra) {
  qzPlayerRecord record;
  if (!DecodePlayerRecord(payload, size, record)) return;
  if (extra != 0) SendToClients(qzPlayerMessageMessage, payload, size, 0);
  qzLobbyPlayer* player = FindPlayer(record.clientId);
  if (!player) return;
  // Records come again unchanged (after every arrival): the row is only
  // written when it shows something new.
  const bool shown = record.name != player->name || record.car != player->car || record.ready != player->ready;
  if (record.name != player->name) {
    if (extra != 0) {
      // Only the host announces names. A player's first name uses text 1100400 with that name
      // alone, a later change text 1100401 with the old and the new, so player->name must still
      // hold the old one here.
      qzWideString notice;
      if (player->announced) qzWideFormat(notice, EngineLanguageText(1100401).c_str(), player->name, record.name);
      else qzWideFormat(notice, EngineLanguageText(1100400).c_str(), record.name);
      player->announced = 1;
      SendChatToAll(notice);
    }
    player->name = record.name;
  }
  if (record.ready != player->ready)
    LogVerbose(g_logHub, "qzNewCarMPSection: %s is %hs", player->name, record.ready ? "ready" : "not ready");
  // The colour is stored but has no column, so a change of colour alone does not rewrite the row.
  player->car = record.car;
  player->colour = record.colour;
  player->ready = record.ready;
  if (shown) ShowPlayer(*player);
}

void qzNewCarMPSection::SendPlayerInfo() {
  const int32_t car = preview->shown ? HashNameUpper(preview->shown->name) : 0;
  // The record never carries a negative colour, while sentColour_ keeps the preview's raw value.
  // SelectCar compares against the raw value, so a preview at -1 is not taken for a change each
  // time.
  const int32_t colour = std::max(0, preview->shownColour);
  sentCar_ = car;
  sentColour_ = preview->shownColour;
  if (!client || !ClientScene()) return;
  // The host's own player always counts as ready; a client sends its ready flag.
  const qzPlayerRecord record{OwnClientId(), playerName.GetText(), car, colour, static_cast<uint8_t>(host ? 1 : ready)};
  const auto bytes = EncodePlayerRecord(record);
  SendToHost(qzPlayerMessageMessage, bytes.data(), kPlayerRecordSize);
}

void qzNewCarMPSection::RefreshMissionLock() {
  SetCarOption(carOption);
  // The place in the join order picks the forced car: the third player, index 2, gets
  // forcedCars[2]. A hash of 0 there forces nothing, and the choice is unlocked. Only a lock that
  // really changed is sent on.
  int32_t position = 0;
  for (size_t i = 0; i < players.size(); ++i)
    if (players[i].clientId == OwnClientId()) position = static_cast<int32_t>(i);
  const qzMissionRecord* mission = menu->Missions().SelectedMission();
  bool changed = false;
  if (mission && position < 4 && mission->forcedCars[position].hash != 0)
    changed = menu->LockCarChoice(mission->forcedCars[position].hash, mission->forcedCars[position].colour);
  else changed = menu->UnlockCarChoice();
  if (changed) SendPlayerInfo();
}

void qzNewCarMPSection::Leave() {
  if (host) return;
  uint8_t bytes[4];
  // Handing this machine's own id to the disconnect handler with an extra of 0 takes its client
  // branch, which tells the host.
  WriteWireInt(bytes, OwnClientId());
  OnDisconnectMessage(bytes, 4, 0);
}

void qzNewCarMPSection::KickSelectedPlayer() {
  if (!host) return;
  const qzNewColumnRow* row = playerList.GetRow(playerList.GetSelection());
  if (!row || row->key == hostClientId) return;
  const int32_t clientId = row->key;
  if (const qzLobbyPlayer* player = FindPlayer(clientId))
    LogVerbose(g_logHub, "qzNewCarMPSection: kicked client %d (%s)", clientId, player->name);
  // One byte of payload, because the receiver drops a kick message that is shorter.
  uint8_t kicked = 0;
  SendToClients(qzKickedMessageMessage, &kicked, 1, clientId);
  // The notice leaves before the connection closes: a dropped slot's unsent
  // bytes go with it.
  host->Flush();
  uint8_t bytes[4];
  WriteWireInt(bytes, clientId);
  // The non-zero extra takes the handler's host branch, so a kick removes the player, drops the
  // slot and tells the others just as a departure does.
  OnDisconnectMessage(bytes, 4, hostClientId);
}
