// Lobbies on the front-end test engine: multiplayer hubs with the lobby as
// their car section, cars and network missions in the game folder, the
// lobby's texts, and either real loopback sockets (a host lobby with its own
// client and client lobbies, polled with injected frame times until what a
// test waits for holds) or the scripted sockets (one lobby whose peers the
// test plays byte for byte).
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frontend/select_menu.h"
#include "frontend/select_screen.h"
#include "multiplayer/browser/mp_screen.h"
#include "multiplayer/lobby/lobby_section.h"
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "tests/frontend/hub/hub_fixture.h"
#include "tests/multiplayer/net/net_fixture.h"

// The texts the lobby shows, as the tests expect to read them.
inline std::map<int32_t, qzWideString> LobbyTexts() {
  std::map<int32_t, qzWideString> table = {
      {555661, u"DejaVu Sans"},   {555662, u"DejaVu Sans"}, {71000, u"Alpha car"},        {50302, u"no such car"},
      {50303, u"READY"},          {50304, u"WAITING"},      {1100317, u"Corvantis race"}, {1100400, u"%s joined"},
      {1100401, u"%s is now %s"}, {50011, u"%d open"}};
  for (int32_t key = 70000; key < 70020; ++key) table[key] = qzWideFromUtf8("Mission " + std::to_string(key));
  return table;
}

class LobbyTest : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    // Every hub renders its car preview each frame: the device counts its
    // calls rather than keeping them.
    script_.countOnly = true;
    ASSERT_TRUE(WriteLanguageFile(u"Misc\\English.QZL", LobbyTexts()));
    static qzIdNameMap names;
    engine.Language() = qzLanguage::Load(u"Misc\\English.QZL", &names);
    MakeCars({{"Alpha", 1, 3}, {"Beta", 1, 2}, {"Gamma", 2, 1}});
    MakeMission("MP/Contact1_C1", "missionName 70001\nmultiplayer 1\naiMode 1\nplayOnce 0\n");
    MakeMission("MP/Contact1_B1", "missionName 70002\nmultiplayer 1\nrespect 300\nplayOnce 0\n");
    MakeMission("MP/Contact1_B2",
                "missionName 70003\nmultiplayer 1\nplayOnce 0\nforcedCar 0 \"Beta\" 1\nforcedCar 1 \"Gamma\" 0\n");
    MakeMission("MP/Contact2_C1", "missionName 70004\nmultiplayer 1\nplayOnce 0\n");
    g_settings.homies = 1;
    g_settings.progress = 2;
    g_settings.respect = 50;
    g_settings.money = 700;
    g_settings.gameName = u"Friday night";
  }
  void TearDown() override {
    DropGame();
    // The lobbies go while the engine still draws their widgets' textures.
    ClearHubs();
    HubTest::TearDown();
  }
  // A game the lobby started: its loading screen goes (out of the scenes),
  // then the connections the session took, while the sockets are there.
  void DropGame() {
    if (auto* loading = dynamic_cast<qzLoadScreen*>(engine.CurrentMLP())) {
      engine.SetMLP(&idle, false);
      delete loading;
    }
    if (g_gameSession) g_gameSession->DropNetwork();
  }
  // Deletes the hubs, except those a browser was pushed over: the engine
  // removes those from its stack, and they delete themselves then.
  void ClearHubs() {
    const std::vector<MLP*>& stack = engine.MLPStack();
    for (HubPointer& hub : hubs)
      if (std::find(stack.begin(), stack.end(), static_cast<MLP*>(hub.get())) != stack.end()) hub.release();
    hubs.clear();
    DropBrowsers();
  }
  // A hub a lobby sent away pushed a browser: the current one is deleted,
  // and an opaque frame lets the engine remove (and so delete) those below.
  void DropBrowsers() {
    if (auto* browser = dynamic_cast<qzMPScreen*>(engine.CurrentMLP())) {
      engine.SetMLP(&idle, false);
      delete browser;
    }
    idle.opacity = 1.0f;
    Frame();
  }

  // The sounds the lobby plays are noted, not mixed.
  bool SoundOutput() const override { return false; }

  struct HubDeleter {
    void operator()(qzSelectScreen* screen) const { delete screen; }
  };
  using HubPointer = std::unique_ptr<qzSelectScreen, HubDeleter>;

  // A multiplayer hub with its lobby built and entered, the player-name
  // field holding the name; no connections yet.
  qzSelectScreen* AddHub(bool isHost, const std::u16string& name) {
    auto* screen = new qzSelectScreen(true);
    qzNewSelectMenu& menu = *screen->Menu();
    menu.SetSinglePlayer(false);
    menu.SetHost(isHost);
    menu.CreateCarSection();
    menu.Lobby()->playerName.SetText(name);
    hubs.emplace_back(screen);
    return screen;
  }
  static qzNewCarMPSection& LobbyOf(qzSelectScreen* screen) { return *screen->Menu()->Lobby(); }

  // One frame of every hub that is not leaving, with the frame time given.
  void Step(float dt = 0.02f) {
    for (size_t i = 0; i < hubs.size(); ++i) StepHub(i, dt);
  }
  // One frame of one hub (unless it is leaving), as a machine of its own.
  void StepHub(size_t index, float dt) {
    HubPointer& hub = hubs[index];
    if (!hub || hub->Menu()->leaving) return;
    qzWidgetContext context{&hub->panels, dt};
    hub->Menu()->Update(context);
  }

  // What a lobby lists and shows.
  static std::vector<std::string> Names(const qzNewCarMPSection& lobby) {
    std::vector<std::string> names;
    for (const qzLobbyPlayer& player : lobby.players) names.push_back(qzWideToUtf8(player.name));
    return names;
  }
  static std::vector<std::string> Cells(qzNewCarMPSection& lobby, size_t column) {
    std::vector<std::string> cells;
    for (const qzNewColumnRow& row : lobby.playerList.rows)
      cells.push_back(qzWideToUtf8(row.cells[column].text.GetText()));
    return cells;
  }
  static std::vector<std::string> Chat(const qzNewCarMPSection& lobby) {
    std::vector<std::string> lines;
    for (const qzNewListItem& item : lobby.chatList.items) lines.push_back(qzWideToUtf8(item.text.GetText()));
    return lines;
  }

  std::vector<HubPointer> hubs;
};

// Lobbies over real loopback sockets: the game port moved to a free one and
// the beacon's broadcast to 127.255.255.255 for the test's length.
class LoopbackLobbyTest : public LobbyTest {
 protected:
  void SetUp() override {
    setenv("CORVANTIS_NET_BROADCAST", "127.255.255.255", 1);
    MovePort();
    LobbyTest::SetUp();
  }
  void TearDown() override {
    LobbyTest::TearDown();
    unsetenv("CORVANTIS_NET_PORT");
    unsetenv("CORVANTIS_NET_BROADCAST");
  }
  void MovePort() {
    const int port = sysFindFreePort();
    ASSERT_NE(port, 0);
    setenv("CORVANTIS_NET_PORT", std::to_string(port).c_str(), 1);
  }

  // The hosting lobby: a started host (announcing or not) and the host
  // machine's own client on "localhost", both handed to the lobby.
  qzNewCarMPSection& OpenHost(const std::u16string& name, bool announce = false) {
    qzSelectScreen* screen = AddHub(true, name);
    qzNewCarMPSection& lobby = LobbyOf(screen);
    auto host = std::make_unique<qzNetHost>();
    auto hostNode = std::make_unique<qzNetHostNode>();
    hostNode->SetConnection(host.get());
    EXPECT_TRUE(std::getenv("CORVANTIS_NET_BROADCAST")) << "a host here would broadcast to the real network";
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
      started = host->Start(u"", kSysGamePort, announce);
      if (!started) MovePort();
    }
    EXPECT_TRUE(started) << "no port to host on";
    lobby.AttachHost(std::move(host), hostNode.get());
    lobby.KeepScene(std::move(hostNode));
    AttachClient(lobby, u"localhost");
    lobby.ShowClientWaitText();
    screen->Enter();
    return lobby;
  }
  // A client lobby connected to this machine's host.
  qzNewCarMPSection& Join(const std::u16string& name) {
    qzSelectScreen* screen = AddHub(false, name);
    qzNewCarMPSection& lobby = LobbyOf(screen);
    AttachClient(lobby, u"127.0.0.1");
    lobby.ShowClientWaitText();
    screen->Enter();
    return lobby;
  }
  void AttachClient(qzNewCarMPSection& lobby, const qzWideString& address) {
    auto client = std::make_unique<qzNetClient>();
    auto node = std::make_unique<qzNetClientNode>();
    node->SetConnection(client.get());
    EXPECT_TRUE(client->Connect(address, kSysGamePort));
    lobby.AttachClient(std::move(client), node.get());
    lobby.KeepScene(std::move(node));
  }

  // Steps every hub until the condition holds; false after many steps (the
  // machine may be busy: the bound is generous, never a measure). With
  // realTime (a peer in a process of its own) each step's frame time is the
  // time that really passed: at 0.02 s a step and a millisecond's sleep, a
  // peer the machine held up for a moment was silent for seconds to the
  // lobbies, and dropped.
  bool StepUntil(const std::function<bool()>& done, float dt = 0.02f) {
    auto last = std::chrono::steady_clock::now();
    for (int i = 0; i < 20000; ++i) {
      if (realTime) {
        const auto now = std::chrono::steady_clock::now();
        dt = std::max(0.001f, std::chrono::duration<float>(now - last).count());
        last = now;
      }
      Step(dt);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  bool realTime = false;
  // Every lobby lists exactly these client counts.
  bool AllList(size_t count) {
    for (HubPointer& hub : hubs)
      if (hub && !hub->Menu()->leaving && LobbyOf(hub.get()).players.size() != count) return false;
    return true;
  }
};

// One lobby over the scripted sockets, its peers played by the test: on the
// host, the own client's connection is carried between its two sockets at
// every step, and other clients are connections whose frames the test feeds
// and reads; on a client, the host is the socket's other end.
class ScriptedLobbyTest : public LobbyTest {
 protected:
  void SetUp() override {
    sysSetNet(&fake);
    LobbyTest::SetUp();
  }
  void TearDown() override {
    DropGame();
    if (engine.CurrentMLP() != &idle && !dynamic_cast<qzMPScreen*>(engine.CurrentMLP())) engine.SetMLP(&idle, false);
    LobbyTest::TearDown();
    sysSetNet(nullptr);
  }

  // The hosting lobby, its own client accepted and named; an internet
  // game's when asked.
  // With sessionScene the host scene becomes the game session's entity
  // scene, as the host browser makes it.
  qzNewCarMPSection& HostLobby(const std::u16string& name = u"Olvek", bool internet = false,
                               bool sessionScene = false) {
    qzSelectScreen* screen = AddHub(true, name);
    qzNewCarMPSection& lobby = LobbyOf(screen);
    lobby.internetHost = internet ? 1 : 0;
    auto host = std::make_unique<qzNetHost>();
    auto hostNode = std::make_unique<qzNetHostNode>();
    hostNode->SetConnection(host.get());
    EXPECT_TRUE(host->Start(u"", kSysGamePort, true));
    listener = host->ListeningSocket();
    auto client = std::make_unique<qzNetClient>();
    auto clientNode = std::make_unique<qzNetClientNode>();
    clientNode->SetConnection(client.get());
    EXPECT_TRUE(client->Connect(u"localhost", kSysGamePort));
    own = {client->Socket(), fake.QueueConnection(listener, kLoopback)};
    lobby.AttachHost(std::move(host), hostNode.get());
    KeepOrInstall(lobby, std::move(hostNode), sessionScene);
    lobby.AttachClient(std::move(client), clientNode.get());
    lobby.KeepScene(std::move(clientNode));
    lobby.ShowClientWaitText();
    screen->Enter();
    for (int i = 0; i < 4; ++i) Step();
    return lobby;
  }
  static void KeepOrInstall(qzNewCarMPSection& lobby, std::unique_ptr<qzScene> scene, bool sessionScene) {
    if (sessionScene && g_gameSession) g_gameSession->ReplaceScene(std::move(scene));
    else lobby.KeepScene(std::move(scene));
  }
  // A client lobby whose host is the test: the socket the lobby speaks on.
  // With sessionScene the client scene becomes the session's entity scene.
  qzNewCarMPSection& ClientLobby(const std::u16string& name = u"Ana", bool sessionScene = false) {
    qzSelectScreen* screen = AddHub(false, name);
    qzNewCarMPSection& lobby = LobbyOf(screen);
    auto client = std::make_unique<qzNetClient>();
    auto clientNode = std::make_unique<qzNetClientNode>();
    clientNode->SetConnection(client.get());
    EXPECT_TRUE(client->Connect(u"10.0.0.9", kSysGamePort));
    hostSocket = client->Socket();
    lobby.AttachClient(std::move(client), clientNode.get());
    KeepOrInstall(lobby, std::move(clientNode), sessionScene);
    lobby.ShowClientWaitText();
    screen->Enter();
    return lobby;
  }
  // A client connecting from the address, accepted by the next step: the
  // host's socket for it.
  int Peer(sysIPv4 address = kPeerAddress) {
    const int socket = fake.QueueConnection(listener, address);
    Step();
    return socket;
  }
  // Frames sent to a peer (or the host) since the last look.
  std::vector<SentFrame> Take(int socket) {
    const Bytes& sent = fake.Get(socket).sent;
    size_t& at = taken[socket];
    bool whole = false;
    Bytes fresh(sent.begin() + static_cast<std::ptrdiff_t>(at), sent.end());
    std::vector<SentFrame> frames = SplitFrames(fresh, &whole);
    size_t used = 0;
    for (const SentFrame& f : frames) used += f.payload.size() + 12;
    at += used;
    return frames;
  }
  static std::vector<SentFrame> Only(const std::vector<SentFrame>& frames, const qzTypeRecord& message) {
    std::vector<SentFrame> out;
    for (const SentFrame& f : frames)
      if (f.messageId == message.id) out.push_back(f);
    return out;
  }
  void Send(int socket, int32_t target, const qzTypeRecord& message, const Bytes& payload) {
    fake.Feed(socket, ::Frame(target, message.id, payload));
  }
  // The own client's bytes go to the host's slot and back.
  void Carry() {
    if (own.first < 0) return;
    for (auto [from, to] : {own, std::pair<int, int>{own.second, own.first}}) {
      const Bytes& sent = fake.Get(from).sent;
      size_t& at = carried[from];
      if (sent.size() > at) fake.Feed(to, Bytes(sent.begin() + static_cast<std::ptrdiff_t>(at), sent.end()));
      at = sent.size();
    }
  }
  void Step(float dt = 0.02f) {
    Carry();
    LobbyTest::Step(dt);
    Carry();
  }
  // Seconds of play in half-second frames.
  void Play(float seconds) {
    for (; seconds > 0.0f; seconds -= 0.5f) Step(std::min(seconds, 0.5f));
  }

  sysFakeSockets fake;
  int listener = -1;
  int hostSocket = -1;
  std::pair<int, int> own{-1, -1};  // the own client's socket, the host's for it
  std::map<int, size_t> taken;
  std::map<int, size_t> carried;
};
