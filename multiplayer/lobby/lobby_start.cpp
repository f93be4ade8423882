// The start of a network game on every machine (OnStartLoad): the profile
// keeps the lobby's choices, the seed draws the script and the cars nobody
// chose, the loading screen gets the same entity ID everywhere, the game
// session takes the connections, and a player parameter per player is left
// for the mission. And the way back from a game to a new lobby.
#include <algorithm>
#include <set>

#include "engine/core/format.h"
#include "engine/log/log_hub.h"
#include "framework/core/engine.h"
#include "frontend/load_screen.h"
#include "frontend/mission_select.h"
#include "frontend/select_menu.h"
#include "frontend/select_screen.h"
#include "frontend/settings.h"
#include "multiplayer/lobby/lobby_return.h"
#include "multiplayer/lobby/lobby_section.h"
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "script/mp_team.h"
#include "script/rush_nodes.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/car/car_type.h"
#include "world/session/game_session.h"
#include "world/session/player_list.h"

namespace {

struct CarChoice {
  const qzCarType* type = nullptr;
  int32_t colour = 0;
};

// Every colour of every usable car type of a class some player drives.
std::vector<CarChoice> Candidates(const std::vector<qzLobbyPlayer>& players) {
  std::set<int32_t> classes;
  for (const qzLobbyPlayer& player : players)
    if (const qzCarType* type = GetCarType(FindCarTypeIndex(player.car, false))) classes.insert(type->carClass);
  std::vector<CarChoice> out;
  for (int32_t i = 0; i < CarTypeCount(); ++i) {
    const qzCarType* type = GetCarType(i);
    if (!type->IsUsable() || !classes.count(type->carClass)) continue;
    for (int32_t c = 0; c < static_cast<int32_t>(type->skins.size()); ++c) out.push_back({type, c});
  }
  return out;
}

qzRushCreatePlayerParameter* AddParameter(qzGameSession* session, int32_t position) {
  auto* parameter = new qzRushCreatePlayerParameter;
  qzFormat(parameter->name, "Player %d", position);
  if (session) session->Scene()->AddEntity(parameter);
  qzPlayerParameterIds.push_back(parameter->GetId());
  return parameter;
}

}  // namespace

void qzNewCarMPSection::OnStartLoad(void* payload, int32_t size, int32_t extra) {
  qzStartRecord start;
  // Only the own client's copy starts this machine, once: the lobby lets go
  // of its client with the start.
  if (extra != 0 || !client || !DecodeStartRecord(payload, size, start)) return;
  LogVerbose(g_logHub, "qzNewCarMPSection: the game starts: first entity ID %d, seed %d", start.firstId, start.seed);
  qzMissionSelect& missions = menu->Missions();
  const qzMissionRecord* mission = missions.SelectedMission();
  // A hub that does not hold the host's mission has nothing to load: this
  // machine leaves rather than read a record that is not there.
  if (!mission || mission->scriptFiles.empty()) {
    LogWarning(g_logHub, "qzNewCarMPSection: no mission at contact %d, row %d to start: leaving the game",
               missions.currentContact, missions.SelectedRow());
    menu->Leave();
    return;
  }
  // The loading screen must stand under the first ID in every network
  // scene, or this machine never hears the host's go-ahead.
  const auto held = [&start](const qzScene* scene) { return scene && scene->FindEntity(start.firstId); };
  if (start.firstId == 0 || start.firstId == 1 || held(HostScene()) || held(ClientScene())) {
    LogWarning(g_logHub, "qzNewCarMPSection: the loading screen cannot take entity ID %d: leaving the game",
               start.firstId);
    menu->Leave();
    return;
  }

  // 1. The profile keeps the choices.
  qzWideString carName;
  int32_t carColour = 0;
  if (GetCarName(carName, carColour)) {
    g_settings.currentCar = carName;
    g_settings.carColour = carColour;
  }
  g_settings.playerName = playerName.GetText();
  g_settings.gameName = gameName.GetText();
  g_settings.lastContact = missions.currentContact;
  g_settings.lastMission = missions.SelectedRow();
  g_settings.carOption = carOption;

  // 2. The first draw is always the script's, even of a single one.
  qzSeedDraws draws(start.seed);
  const int32_t variant = draws.Next(static_cast<int32_t>(mission->scriptFiles.size()));
  const qzWideString script = mission->scriptFiles[static_cast<size_t>(variant)];

  // 3. The loading screen, with a peer per player.
  auto* screen = new qzLoadScreen(0);
  screen->scriptPath = script;
  screen->worldPath = u"Maps\\World.QZW";
  for (const qzLobbyPlayer& player : players) {
    qzLoadPeer peer;
    peer.clientId = player.clientId;
    peer.name = player.name;
    screen->peers.push_back(peer);
  }

  // 4. The same entity ID for it in every network scene.
  qzNetHostNode* hostScene = HostScene();
  qzNetClientNode* clientScene = ClientScene();
  if (hostScene) {
    hostScene->SetNextId(start.firstId);
    hostScene->AddEntity(&screen->hostReceiver);
  }
  if (clientScene) {
    clientScene->SetNextId(start.firstId);
    clientScene->AddEntity(&screen->clientReceiver);
  }

  // 5. The game session takes the connections and scenes.
  const int32_t ownId = OwnClientId();
  const bool onHost = host != nullptr;
  if (host) host->SetAnnounce(false);
  for (qzScene* scene : {static_cast<qzScene*>(clientScene), static_cast<qzScene*>(hostScene)})
    if (scene && scene->DefaultListener() == &receiver) scene->SetDefaultListener(nullptr);
  qzGameSession* session = g_gameSession;
  if (session) {
    session->host = std::move(host);
    session->hostScene = hostScene;
    session->client = std::move(client);
    session->clientScene = clientScene;
    session->internetHost = internetHost;
    for (std::unique_ptr<qzScene>& scene : keptScenes_) session->netScenes.push_back(std::move(scene));
    keptScenes_.clear();
    session->DeletePlayers();
  }
  qzPlayerParameterIds.clear();

  // 6. Cars for the computer players: every colour of every type of a
  // class some player drives.
  const std::vector<CarChoice> candidates = Candidates(players);
  const auto drawFrom = [&draws](std::vector<CarChoice>& pool, bool take) {
    const size_t pick = static_cast<size_t>(draws.Next(static_cast<int32_t>(pool.size())));
    const CarChoice choice = pool[pick];
    if (take) pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(pick));
    return choice;
  };

  // 7. A parameter per player row.
  int32_t position = 0;
  for (const qzLobbyPlayer& player : players) {
    qzRushCreatePlayerParameter* parameter = AddParameter(session, ++position);
    parameter->driverName = player.name;
    const qzCarType* type = GetCarType(FindCarTypeIndex(player.car, false));
    if (!type && !candidates.empty()) {
      std::vector<CarChoice> pool = candidates;
      type = drawFrom(pool, false).type;
    }
    if (!type && CarTypeCount() > 0) type = GetCarType(0);
    if (type) parameter->carName = type->name;
    parameter->colour = player.colour;
    parameter->local = player.clientId == ownId;
    parameter->optionFlag = parameter->local ? (carOption ? 1 : 0) : 1;
    parameter->ai = false;
    parameter->ownerEntity = player.clientId;
  }

  // 8. Computer players up to four. Candidates that run out come back from
  // the full list; with none at all, the first type in colour 0; without a
  // catalogue there is nothing for them to drive.
  std::vector<CarChoice> pool = candidates;
  for (; position < kLobbyMaxPlayers && CarTypeCount() > 0; ++position) {
    if (pool.empty()) pool = candidates;
    const CarChoice choice = pool.empty() ? CarChoice{GetCarType(0), 0} : drawFrom(pool, true);
    qzRushCreatePlayerParameter* parameter = AddParameter(session, position + 1);
    qzFormat(parameter->driverName, "AI %d", position);
    parameter->carName = choice.type->name;
    parameter->colour = choice.colour;
    parameter->ai = true;
    parameter->local = onHost;
    parameter->ownerEntity = 0;
  }

  // The team: a record per row, made on every machine under the same ID.
  if (session) {
    std::vector<qzMPTeamPlayer> records;
    for (size_t i = 0; i < players.size(); ++i) {
      const auto* parameter =
          dynamic_cast<qzRushCreatePlayerParameter*>(session->Scene()->FindEntity(qzPlayerParameterIds[i]));
      records.push_back({players[i].clientId, players[i].name, parameter ? parameter->carName : qzWideString()});
    }
    if (qzMPTeam* team = qzMPTeam::Create(*session->Scene(), 0, g_settings.gameName, std::move(records)))
      session->teamId = team->GetId();
    else LogWarning(g_logHub, "qzNewCarMPSection: no ID for the game's team");
  }

  // 9. The lobby is done. The mission numbers its entities from the
  // session's mark, but never again from an ID the start handed out (the
  // loading screen's and the parameters'): a second entity under one ID is
  // refused by the scene, and the mission would lose it.
  if (session) {
    qzScene* scene = session->Scene();
    if (static_cast<uint32_t>(session->entityIdMark) > static_cast<uint32_t>(scene->NextId()))
      scene->SetNextId(session->entityIdMark);
  }
  if (g_engine) g_engine->PushMLP(screen, true);
}

bool ReturnToLobby() {
  qzGameSession* session = g_gameSession;
  if (!session || !session->client) return false;
  auto* screen = new qzSelectScreen(true);
  qzNewSelectMenu& menu = *screen->Menu();
  menu.SetSinglePlayer(false);
  menu.SetHost(session->host != nullptr);
  menu.CreateCarSection();
  qzNewCarMPSection* lobby = menu.Lobby();
  lobby->internetHost = session->internetHost;
  lobby->AttachHost(std::move(session->host), session->hostScene);
  lobby->AttachClient(std::move(session->client), session->clientScene);
  for (std::unique_ptr<qzScene>& scene : session->netScenes) lobby->KeepScene(std::move(scene));
  session->netScenes.clear();
  if (lobby->internetHost && lobby->Host()) {
    lobby->UseLobbyServer();
    lobby->CreateHost();
  }
  if (lobby->Host()) lobby->Host()->SetAnnounce(true);
  lobby->ShowClientWaitText();
  session->hostScene = nullptr;
  session->clientScene = nullptr;
  session->internetHost = 0;
  if (g_engine) g_engine->SetMLP(screen, true);
  return true;
}
