// What the lobby fuzz targets share: the front end built once on the fuzz
// engine over the game's cars and network mission, and a lobby built per
// input on the scripted sockets, whose peer's stream the input gives in recv
// chunks of its choosing, with frame times from its bytes too. After each
// input the lobby goes and a browser it may have opened (kicked, the host
// gone) is taken off the engine again.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "framework/gui/menu_screen.h"
#include "frontend/front_end.h"
#include "frontend/load_screen.h"
#include "frontend/select_menu.h"
#include "frontend/select_screen.h"
#include "frontend/settings.h"
#include "fuzz/fuzz_engine.h"
#include "multiplayer/browser/mp_screen.h"
#include "multiplayer/lobby/lobby_section.h"
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "sys/net_fake_sockets.h"
#include "world/session/game_session.h"

inline FuzzEngine* g_lobbyFuzz = nullptr;

inline void StartLobbyFuzz(const char* name) {
  g_lobbyFuzz = new FuzzEngine(name, {"Misc/English.QZL", "Scripts", "Vehicles", "Menu"});
  std::atexit([] { qzMenuScreen::ReleaseShared(); });
  // The adapter keeps its own copy of the script (its calls already counted
  // only, as for every engine target): its clears are skipped too.
  sysRecordingScript& script =
      static_cast<sysRecordingAdapter*>(static_cast<D3D9Video*>(g_lobbyFuzz->video)->Adapter())->Script();
  script.skipClears = true;
  InFolder here(g_lobbyFuzz->folder);
  BuildFrontEnd();
}

// A lobby's hub for one input, with its connections on the scripted sockets.
struct FuzzLobby {
  // With sessionScene the lobby's network scene (the host's on the host)
  // becomes the game session's entity scene, as the host browsers make it.
  FuzzLobby(sysFakeSockets& fake, bool host, bool sessionScene = false) : fake_(fake) {
    screen = new qzSelectScreen(true);
    qzNewSelectMenu& menu = *screen->Menu();
    menu.SetSinglePlayer(false);
    menu.SetHost(host);
    menu.CreateCarSection();
    lobby = menu.Lobby();
    auto client = std::make_unique<qzNetClient>();
    auto clientNode = std::make_unique<qzNetClientNode>();
    clientNode->SetConnection(client.get());
    if (host) {
      auto net = std::make_unique<qzNetHost>();
      auto hostNode = std::make_unique<qzNetHostNode>();
      hostNode->SetConnection(net.get());
      net->Start(u"", kSysGamePort, true);
      const int listener = net->ListeningSocket();
      client->Connect(u"localhost", kSysGamePort);
      own = {client->Socket(), fake.QueueConnection(listener, 0x0100007Fu)};
      peer = fake.QueueConnection(listener, 0x0A01A8C0u);
      lobby->AttachHost(std::move(net), hostNode.get());
      if (sessionScene && g_gameSession) g_gameSession->ReplaceScene(std::move(hostNode));
      else lobby->KeepScene(std::move(hostNode));
    } else {
      client->Connect(u"10.0.0.9", kSysGamePort);
      peer = client->Socket();
    }
    lobby->AttachClient(std::move(client), clientNode.get());
    if (sessionScene && !host && g_gameSession) g_gameSession->ReplaceScene(std::move(clientNode));
    else lobby->KeepScene(std::move(clientNode));
    lobby->ShowClientWaitText();
    screen->Enter();
  }
  ~FuzzLobby() {
    qzEngine& engine = g_lobbyFuzz->engine;
    // A start the input sent pushed a loading screen and gave the session
    // the connections: the screen goes, then the game ends as the game ends
    // one, while the scripted sockets are there.
    if (auto* loading = dynamic_cast<qzLoadScreen*>(engine.CurrentMLP())) {
      engine.SetMLP(&g_lobbyFuzz->idle, false);
      delete loading;
    }
    if (g_gameSession) g_gameSession->EndSession();
    const std::vector<MLP*>& stack = engine.MLPStack();
    // A hub under a browser it pushed goes when the engine removes it.
    const bool stacked = std::find(stack.begin(), stack.end(), static_cast<MLP*>(screen)) != stack.end();
    if (!stacked) delete screen;
    if (auto* browser = dynamic_cast<qzMPScreen*>(engine.CurrentMLP())) {
      engine.SetMLP(&g_lobbyFuzz->idle, false);
      delete browser;
    }
    g_lobbyFuzz->Frame(1000);
  }

  // One frame of the hub, the own client's bytes carried both ways.
  void Step(float dt) {
    Carry();
    if (!screen->Menu()->leaving) {
      qzWidgetContext context{&screen->panels, dt};
      screen->Menu()->Update(context);
    }
    Carry();
  }
  void Carry() {
    if (own.first < 0) return;
    for (auto [from, to] : {own, std::pair<int, int>{own.second, own.first}}) {
      sysFakeSockets::Socket* source = fake_.Find(from);
      if (!source) continue;
      size_t& at = carried_[from];
      if (source->sent.size() > at)
        fake_.Feed(to,
                   std::vector<uint8_t>(source->sent.begin() + static_cast<std::ptrdiff_t>(at), source->sent.end()));
      at = source->sent.size();
    }
  }
  // The lobby's own promises, whatever came in.
  void Check() const {
    FuzzCheck(lobby->players.size() == lobby->playerList.rows.size());
    for (size_t i = 0; i < lobby->players.size(); ++i)
      for (size_t j = i + 1; j < lobby->players.size(); ++j)
        FuzzCheck(lobby->players[i].clientId != lobby->players[j].clientId);
    if (!lobby->IsHost()) FuzzCheck(lobby->players.size() <= 4);
    FuzzCheck(lobby->chatList.items.size() <= 500);
    const qzMissionSelect& missions = screen->Menu()->Missions();
    FuzzCheck(missions.currentContact >= 0 && missions.currentContact < 5);
  }

  qzSelectScreen* screen = nullptr;
  qzNewCarMPSection* lobby = nullptr;
  std::pair<int, int> own{-1, -1};
  int peer = -1;

 private:
  sysFakeSockets& fake_;
  std::map<int, size_t> carried_;
};

// Feeds the stream to the peer's socket in chunks the first byte's generator
// cuts, and steps the lobby with frame times from the second byte: a frame
// after every eighth chunk (each frame draws the car preview, the cost of an
// input), and a few at the end.
inline void PlayLobbyInput(const uint8_t* data, size_t size, bool host) {
  if (size < 2 || size > (1u << 14)) return;
  InFolder here(g_lobbyFuzz->folder);
  sysFakeSockets fake;
  sysSetNet(&fake);
  {
    FuzzLobby hub(fake, host);
    const float dt = 0.01f + static_cast<float>(data[1]) * 0.05f;
    hub.Step(0.01f);
    uint32_t x = data[0];
    int chunks = 0;
    for (size_t at = 2; at < size;) {
      x = x * 1664525u + 1013904223u;
      const size_t n = std::min<size_t>(size - at, 1 + (x >> 16) % 200);
      fake.Feed(hub.peer, std::vector<uint8_t>(data + at, data + at + n));
      at += n;
      if (++chunks % 8 != 0) continue;
      hub.Step(dt);
      hub.Check();
    }
    for (int i = 0; i < 4; ++i) hub.Step(dt);
    hub.Check();
  }
  sysSetNet(nullptr);
}
