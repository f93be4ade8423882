// Opening and joining a game from the host browser: the connections made,
// the multiplayer hub built with the lobby as its car section, the network
// scene made the game session's entity scene, and the hub shown.
#include "engine/log/log_hub.h"
#include "framework/core/engine.h"
#include "frontend/select_menu.h"
#include "frontend/select_screen.h"
#include "multiplayer/browser/mp_screen.h"
#include "multiplayer/lobby/lobby_section.h"
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "sys/net_sockets.h"
#include "world/session/game_session.h"

namespace {

// The hub of a network game with the lobby built, before it is shown.
qzSelectScreen* BuildLobbyHub(bool isHost) {
  auto* screen = new qzSelectScreen(true);
  qzNewSelectMenu& menu = *screen->Menu();
  menu.SetSinglePlayer(false);
  menu.SetHost(isHost);
  menu.CreateCarSection();
  return screen;
}

// The hub becomes the current screen. It is pushed rather than set, so that
// the engine takes the browser off its stack (and the browser deletes
// itself) once the opaque hub covers it.
void ShowHub(qzSelectScreen* screen) {
  if (g_engine) g_engine->PushMLP(screen, true);
}

}  // namespace

bool OpenGame(std::unique_ptr<qzNetClient>& client, std::unique_ptr<qzNetClientNode>& clientNode, bool internet) {
  auto host = std::make_unique<qzNetHost>();
  auto hostNode = std::make_unique<qzNetHostNode>();
  hostNode->SetConnection(host.get());
  // The player stays at the browser without a message; the log tells why.
  if (!host->Start(u"", kSysGamePort, true)) {
    LogVerbose(g_logHub, "qzMPScreen: cannot host on the game port");
    return false;
  }
  const bool madeClient = !client;
  if (madeClient) {
    client = std::make_unique<qzNetClient>();
    clientNode = std::make_unique<qzNetClientNode>();
    clientNode->SetConnection(client.get());
  }
  if (!client->Connect(u"localhost", kSysGamePort)) {
    LogVerbose(g_logHub, "qzMPScreen: cannot join the game this machine hosts");
    if (madeClient) {
      client.reset();
      clientNode.reset();
    }
    return false;
  }

  qzSelectScreen* screen = BuildLobbyHub(true);
  qzNewCarMPSection* lobby = screen->Menu()->Lobby();
  lobby->internetHost = internet ? 1 : 0;
  qzNetHostNode* scene = hostNode.get();
  if (g_gameSession) g_gameSession->ReplaceScene(std::move(hostNode));
  else lobby->KeepScene(std::move(hostNode));
  lobby->AttachHost(std::move(host), scene);
  lobby->AttachClient(std::move(client), clientNode.get());
  lobby->KeepScene(std::move(clientNode));
  lobby->ShowClientWaitText();
  ShowHub(screen);
  return true;
}

bool JoinGame(std::unique_ptr<qzNetClient>& client, std::unique_ptr<qzNetClientNode>& clientNode,
              const qzWideString& host, int32_t port) {
  if (!client || !clientNode) return false;
  if (!client->Connect(host, port)) {
    LogVerbose(g_logHub, "qzMPScreen: cannot join %s:%d", host, port);
    return false;
  }
  qzSelectScreen* screen = BuildLobbyHub(false);
  qzNewCarMPSection* lobby = screen->Menu()->Lobby();
  qzNetClientNode* scene = clientNode.get();
  if (g_gameSession) g_gameSession->ReplaceScene(std::move(clientNode));
  else lobby->KeepScene(std::move(clientNode));
  lobby->AttachClient(std::move(client), scene);
  lobby->ShowClientWaitText();
  ShowHub(screen);
  return true;
}
