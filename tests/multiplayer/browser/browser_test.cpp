// The host browser over the scripted sockets: its layout, the list source
// kept in the profile, "CONNECT", the LAN list as beacons come and go, a
// full game, the session it ends once, and opening and joining a game (the
// network scene made the session's, the hub shown with the lobby).
#include <filesystem>

#include "frontend/front_end.h"
#include "multiplayer/browser/mp_live.h"
#include "multiplayer/browser/mp_local.h"
#include "render/video/qzt_decoder.h"
#include "script/rush_nodes.h"
#include "script/trigger_messages.h"
#include "sys/http_fake.h"
#include "tests/multiplayer/lobby/lobby_fixture.h"
#include "tests/multiplayer/lobby/lobby_server_fixture.h"
#include "tests/support/log_capture.h"
#include "world/session/frame_messages.h"

namespace {

constexpr sysIPv4 kHostA = 0x0701A8C0u;  // 192.168.1.7
constexpr sysIPv4 kHostB = 0x0801A8C0u;  // 192.168.1.8

// A beacon as a host sends it: the game's identifier unless another is given.
Bytes Beacon(int32_t hostId, int32_t port, const std::string& name, int32_t players, int32_t gameId = 0x022B00B2) {
  const Bytes block =
      ConstructBuild("block", "text=" + NarrowHex("Race") + " players=" + std::to_string(players) + " maxPlayers=4");
  return ConstructBuild("beacon", "gameId=" + std::to_string(gameId) + " hostId=" + std::to_string(hostId) +
                                      " port=" + std::to_string(port) + " hostName=" + NarrowHex(name) +
                                      " block=" + Hex(block.data(), block.size()));
}

// Counts the game resets the session's scene hears.
class ResetCounter : public qzEntity {
  QZ_DECLARE_TYPE(ResetCounter)

 public:
  bool CanHandle(int32_t id) override { return id == qzGameResetMessage.id; }
  int32_t HandleMessage(int32_t id, void*, int32_t, int32_t) override {
    resets += id == qzGameResetMessage.id;
    return 1;
  }
  int resets = 0;
};

class Browser : public ScriptedLobbyTest {
 protected:
  void SetUp() override {
    ScriptedLobbyTest::SetUp();
    unsetenv("CORVANTIS_NET_PORT");
    unsetenv("CORVANTIS_NET_BROADCAST");
    // The browser's pictures, which size its buttons.
    const std::filesystem::path game(GameDir());
    std::filesystem::copy(game / "Menu", Path("Menu"),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    RegisterTextureDecoders();
  }
  void TearDown() override {
    // A game opened or joined left its hub current.
    if (auto* hub = dynamic_cast<qzSelectScreen*>(engine.CurrentMLP())) {
      engine.SetMLP(&idle, false);
      delete hub;
    }
    ScriptedLobbyTest::TearDown();
  }
  // A new browser made current, as the main menu's multiplayer entry does.
  qzMPScreen& Open() {
    OpenHostBrowser();
    auto* screen = dynamic_cast<qzMPScreen*>(engine.CurrentMLP());
    EXPECT_NE(screen, nullptr);
    return *screen;
  }
  qzMPScreen_Local& Local(qzMPScreen& screen) { return *dynamic_cast<qzMPScreen_Local*>(screen.mode.get()); }
  void Hear(qzMPScreen& screen, const Bytes& beacon, sysIPv4 from) {
    fake.FeedDatagram(Local(screen).client->Socket(), beacon, from);
  }
  std::vector<std::string> Rows(qzMPScreen& screen, size_t column) {
    std::vector<std::string> cells;
    for (const qzNewColumnRow& row : screen.hostList.rows)
      cells.push_back(qzWideToUtf8(row.cells[column].text.GetText()));
    return cells;
  }
  // The lobby of the hub a game opened or joined, or null.
  qzNewCarMPSection* CurrentLobby() {
    auto* hub = dynamic_cast<qzSelectScreen*>(engine.CurrentMLP());
    return hub ? hub->Menu()->Lobby() : nullptr;
  }
};

TEST_F(Browser, LaysOutItsButtonsAndListAndOpensOnTheStoredSource) {
  g_settings.localBrowser = 1;
  qzMPScreen& screen = Open();
  EXPECT_EQ(screen.Name(), u"MPMenu");
  EXPECT_EQ(screen.backgroundName, u"MPJoin.QZT");
  EXPECT_EQ(screen.Commands().count(u"CONNECT"), 1u);
  EXPECT_TRUE(screen.endSessionPending);
  const struct {
    const char* name;
    qzNewWidget& widget;
    float x, y, w, h;
  } places[] = {
      {"create", screen.createButton, 450, 50, 80, 40},
      {"mode", screen.modeButton, 535, 50, 80, 40},
      {"refresh", screen.refreshButton, 620, 50, 80, 40},
      {"list", screen.hostList, 100, 200, 600, 280},
      {"back", screen.backButton, 750 - screen.backButton.text.Measure(screen.backButton.text.GetText()), 550, 200, 30},
  };
  for (const auto& p : places) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.widget.placement.x, p.x);
    EXPECT_EQ(p.widget.placement.y, p.y);
    EXPECT_EQ(p.widget.placement.width, p.w);
    EXPECT_EQ(p.widget.placement.height, p.h);
    EXPECT_EQ(p.widget.GetOwner(), screen.panel.get());
  }
  EXPECT_EQ(screen.hostList.rowHeight, 14.0f);
  const float widths[3] = {280, 200, 110};
  for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(screen.hostList.GetColumn(c)->width, widths[c]);
  EXPECT_EQ(screen.focus.items, (std::vector<qzNewWidget*>{screen.panel.get()}));
  ASSERT_TRUE(screen.modeIsLocal);
  EXPECT_NE(dynamic_cast<qzMPScreen_Local*>(screen.mode.get()), nullptr);
  EXPECT_TRUE(Local(screen).client->Discovering());
  EXPECT_EQ(fake.Get(Local(screen).client->Socket()).boundPort, kSysGamePort);

  // The internet browser is chosen and kept at once: the next browser opens on it.
  qzItemClicked click{screen.modeButton.GetId()};
  screen.panel->HandleMessage(qzItemClickedMessage.id, &click, sizeof click, 0);
  EXPECT_FALSE(screen.modeIsLocal);
  EXPECT_NE(dynamic_cast<qzMPScreen_Live*>(screen.mode.get()), nullptr);
  const std::string saved = Run(ConfigOvsCommand() + " parse Misc/Config.OVS");
  EXPECT_NE(saved.find("\"localBrowser\": 0"), std::string::npos) << saved;
  qzMPScreen& next = Open();
  EXPECT_FALSE(next.modeIsLocal);
  next.Connect(u"127.0.0.1");
  EXPECT_EQ(CurrentLobby(), nullptr) << "CONNECT does nothing in internet mode";
}

TEST_F(Browser, EndsTheGameSessionOnceInItsFirstUpdateAndEscapeGoesBackToTheMainMenu) {
  auto* counter = new ResetCounter;
  g_gameSession->Scene()->AddEntity(counter);
  qzMPScreen& screen = Open();
  EXPECT_EQ(counter->resets, 0);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(counter->resets, 1);
  EXPECT_FALSE(screen.endSessionPending);
  input.Press({1});
  Frame();
  EXPECT_EQ(engine.CurrentMLP(), GetMainMenu());
  g_gameSession->Scene()->DeleteEntity(counter);
}

// The port is read as far as its digits go, saturating: read into an int32
// without a limit, 4,294,967,296 + 3,000 would wrap to port 3,000 and join a
// game nobody named. A port outside 0-65,535 is not tried at all.
TEST_F(Browser, ConnectJoinsTheHostAtTheGivenPortAndRefusesPortsOutsideSixteenBits) {
  const struct {
    const char* argument;
    bool joins;
    sysIPv4 address;
    int port;
  } cases[] = {
      {"192.168.1.7", true, kHostA, 24958},
      {"192.168.1.7:3000", true, kHostA, 3000},
      {"192.168.1.7:", true, kHostA, 0},
      {"192.168.1.7:65535", true, kHostA, 65535},
      {"192.168.1.7:65536", false, 0, 0},
      {"192.168.1.7:-1", false, 0, 0},
      {"192.168.1.7:99999999999999999999", false, 0, 0},
      {"192.168.1.7:4294970296", false, 0, 0},
      {"h:99999999999999999999", false, 0, 0},
      {"h:-1", false, 0, 0},
      {"h:65536", false, 0, 0},
      {"", false, 0, 0},
      {":", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    qzMPScreen& screen = Open();
    const int before = fake.OpenCount();
    Console().QueueCommand(u"CONNECT " + qzWideFromUtf8(c.argument));
    Frame();
    qzNewCarMPSection* lobby = CurrentLobby();
    EXPECT_EQ(lobby != nullptr, c.joins);
    if (lobby) {
      const sysFakeSockets::Socket& socket = fake.Get(lobby->Client()->Socket());
      EXPECT_EQ(socket.peer, c.address);
      EXPECT_EQ(socket.peerPort, c.port);
      EXPECT_EQ(fake.connectTimeoutMs, 5000) << "a host that takes no connection holds the game 5 s at most";
      EXPECT_FALSE(lobby->IsHost());
      EXPECT_EQ(g_gameSession->Scene(), static_cast<qzScene*>(lobby->ClientScene())) << "the session's scene";
      auto* hub = dynamic_cast<qzSelectScreen*>(engine.CurrentMLP());
      engine.SetMLP(&idle, false);
      delete hub;
    } else {
      // Nothing was tried beyond the refused text, or the name that does not resolve.
      EXPECT_EQ(engine.CurrentMLP(), &screen);
      EXPECT_LE(fake.OpenCount() - before, 1);
    }
    DropBrowsers();
  }
}

TEST_F(Browser, TheLanListAgesHostsOutAndADoubleClickJoinsTheGameOfItsRow) {
  LogCapture log;
  qzMPScreen& screen = Open();
  Frame();
  // Two hosts, another game, the first host again with a new count, and a
  // second game on the first host's machine and port; the mode reads a
  // beacon a frame and runs with frame times of half a second.
  qzMPScreen_Local& lan = Local(screen);
  const Bytes bravo = Beacon(8, 3002, "Bravo den", 2);
  Hear(screen, Beacon(7, 3001, "Alpha den", 1), kHostA);
  lan.Update(0.5f);
  Hear(screen, bravo, kHostB);
  lan.Update(0.5f);
  Hear(screen, Beacon(9, 3003, "Other game", 1, 0x12345678), kHostB);
  lan.Update(0.5f);
  Hear(screen, Beacon(7, 3001, "Alpha den", 3), kHostA);
  Hear(screen, Beacon(10, 3001, "Alpha attic", 1), kHostA);
  lan.Update(0.5f);
  lan.Update(0.5f);
  ASSERT_EQ(lan.entries.size(), 3u) << "a second host ID on Alpha's machine is a game of its own";
  EXPECT_EQ(Rows(screen, 0), (std::vector<std::string>{"Alpha den", "Bravo den", "Alpha attic"}));
  EXPECT_EQ(Rows(screen, 1), (std::vector<std::string>{"Race", "Race", "Race"}));
  EXPECT_EQ(Rows(screen, 2), (std::vector<std::string>{"1 (4)", "2 (4)", "1 (4)"})) << "a known host keeps its row";
  EXPECT_EQ(DecodeGameBlock(lan.entries[0].description.data()).players, 3) << "but its entry follows";
  EXPECT_EQ(log.Count("qzMPScreen_Local: listed"), 3) << log.All();

  // Bravo keeps announcing; Alpha's two games went silent. An entry lives
  // through the frame of its beacon and 19 more of 0.5 s, and goes in the
  // 20th: the den (read a frame before the attic) first, the attic a frame
  // later.
  for (int i = 0; i < 18; ++i) {
    if (i % 2 == 0) Hear(screen, bravo, kHostB);
    lan.Update(0.5f);
  }
  ASSERT_EQ(lan.entries.size(), 3u) << "10 s after its beacon the den still counts";
  Hear(screen, bravo, kHostB);
  lan.Update(0.5f);
  EXPECT_EQ(Rows(screen, 0), (std::vector<std::string>{"Bravo den", "Alpha attic"}))
      << "the den gone within the frame after";
  lan.Update(0.5f);
  ASSERT_EQ(lan.entries.size(), 1u) << "and the attic a frame later";
  EXPECT_EQ(Rows(screen, 0), (std::vector<std::string>{"Bravo den"}));

  // A double click on the row that remains joins Bravo's game on its port.
  input.mouse = {150, 205};
  for (int click = 0; click < 2; ++click) {
    input.Press({kInputMouseButton0});
    Frame(0.05);
    if (CurrentLobby()) break;
    Frame(0.05);
  }
  qzNewCarMPSection* lobby = CurrentLobby();
  ASSERT_NE(lobby, nullptr);
  EXPECT_EQ(fake.Get(lobby->Client()->Socket()).peer, kHostB);
  EXPECT_EQ(fake.Get(lobby->Client()->Socket()).peerPort, 3002);
}

// A beacon's port is a 32-bit field: one outside 1-65,535 would be cut to
// 16 bits by the socket layer and join a game nobody announced.
TEST_F(Browser, ABeaconWhosePortIsNoPortIsNotListed) {
  qzMPScreen& screen = Open();
  Frame();
  const struct {
    int32_t port;
    bool listed;
  } cases[] = {{0, false},         {-1, false}, {65536, false}, {65536 + 3001, false},
               {INT32_MIN, false}, {1, true},   {65535, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    const size_t before = Local(screen).entries.size();
    Hear(screen, Beacon(c.port, c.port, "Port game", 1), kHostA);
    Frame();
    EXPECT_EQ(Local(screen).entries.size(), before + (c.listed ? 1 : 0));
    EXPECT_EQ(screen.hostList.rows.size(), Local(screen).entries.size());
  }
}

TEST_F(Browser, AFullGameIsNotJoined) {
  qzMPScreen& screen = Open();
  Frame();
  Hear(screen, Beacon(8, 3002, "Bravo den", 4), kHostB);
  Frame();
  ASSERT_EQ(screen.hostList.rows.size(), 1u);
  const int before = fake.OpenCount();
  screen.JoinHost(0);
  screen.JoinHost(5);
  EXPECT_EQ(CurrentLobby(), nullptr);
  EXPECT_EQ(fake.OpenCount(), before);
}

TEST_F(Browser, CreateHostsOnTheGamePortWithTheBeaconAndTheLobbyTakesTheSessionsEntities) {
  qzMPScreen& screen = Open();
  Frame();
  auto* counter = new ResetCounter;
  g_gameSession->Scene()->AddEntity(counter);
  const int32_t counterId = counter->GetId();
  qzScene* before = g_gameSession->Scene();
  qzItemClicked click{screen.createButton.GetId()};
  screen.panel->HandleMessage(qzItemClickedMessage.id, &click, sizeof click, 0);
  qzNewCarMPSection* lobby = CurrentLobby();
  ASSERT_NE(lobby, nullptr);
  ASSERT_TRUE(lobby->IsHost());
  EXPECT_FALSE(lobby->internetHost);
  EXPECT_EQ(g_gameSession->Scene(), static_cast<qzScene*>(lobby->HostScene()));
  EXPECT_NE(g_gameSession->Scene(), before);
  EXPECT_EQ(g_gameSession->Scene()->FindEntity(counterId), counter) << "moved under its ID";
  EXPECT_EQ(lobby->HostScene()->DefaultListener(), &lobby->receiver);
  EXPECT_EQ(lobby->ClientScene()->DefaultListener(), &lobby->receiver);
  EXPECT_EQ(fake.Get(lobby->Host()->ListeningSocket()).boundPort, kSysGamePort);
  EXPECT_EQ(fake.Get(lobby->Client()->Socket()).peerPort, kSysGamePort);
  EXPECT_EQ(lobby->startButton.text.GetText(), EngineLanguageText(50006)) << "the host's caption stays";

  // The hub covers the browser at once; the engine takes it off (and it
  // deletes itself). The host's first poll announces the game.
  Frame();
  EXPECT_TRUE(engine.MLPStack().empty() || engine.MLPStack().back() != static_cast<MLP*>(&screen));
  const std::vector<sysFakeSockets::Datagram>& beacons = fake.Get(lobby->Host()->BroadcastSocket()).sentDatagrams;
  ASSERT_FALSE(beacons.empty());
  EXPECT_EQ(beacons[0].address, 0xFFFFFFFFu) << "the game's own broadcast address";
  EXPECT_EQ(beacons[0].port, kSysGamePort);
  const auto fields = ConstructParse("beacon", beacons[0].bytes);
  EXPECT_EQ(fields.at("gameId"), std::to_string(0x022B00B2));
  EXPECT_EQ(fields.at("hostName").substr(0, 24), NarrowHex("Friday night"));
  const Bytes block = FromHex(fields.at("block"));
  const qzGameBlock decoded = DecodeGameBlock(block.data());
  EXPECT_EQ(decoded.text, u"Corvantis race");
  EXPECT_EQ(decoded.maxPlayers, 4);
  EXPECT_EQ(decoded.money, 0) << "a beacon carries only the text, selection and players";
  g_gameSession->Scene()->DeleteEntity(counter);
}

TEST_F(Browser, AFailedHostOrConnectionLeavesThePlayerAtTheBrowser) {
  const struct {
    const char* name;
    bool failBind, refuseConnect;
  } cases[] = {{"the game port is taken", true, false}, {"the own connection is refused", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qzMPScreen& screen = Open();
    Frame();
    qzScene* scene = g_gameSession->Scene();
    fake.failBind = c.failBind;
    fake.refuseConnect = c.refuseConnect;
    screen.mode->Create();
    EXPECT_EQ(engine.CurrentMLP(), &screen);
    EXPECT_EQ(g_gameSession->Scene(), scene);
    EXPECT_NE(Local(screen).client, nullptr) << "the mode keeps its client";
    fake.failBind = fake.refuseConnect = false;
    screen.mode->ConnectTo(u"192.168.1.8", 3002);
    EXPECT_NE(CurrentLobby(), nullptr) << "and can still join";
    auto* hub = dynamic_cast<qzSelectScreen*>(engine.CurrentMLP());
    engine.SetMLP(&idle, false);
    delete hub;
    DropBrowsers();
  }
}

// Leaving a lobby (the back button, Escape, a kick, a host gone silent)
// pushes a new browser while the hub stays on the engine's stack until the
// browser has faded in. A game opened from that browser meanwhile makes its
// own network scene the session's and deletes the one the old lobby used:
// the old lobby lets go of its connections and scenes as it leaves, so its
// hub's end later reads no scene (it read the freed one before).
TEST_F(Browser, AGameOpenedWhileTheLeftHubIsStillStackedTakesTheSessionFromIt) {
  const auto click = [](qzNewSelectMenu& menu) {
    qzItemClicked clicked{menu.backButton.GetId()};
    menu.HandleMessage(qzItemClickedMessage.id, &clicked, sizeof clicked, 0);
  };
  const auto escape = [](qzNewSelectMenu& menu) {
    qzKeyDownMessage key{menu.GetId(), 1};
    menu.HandleMessage(qzKeyDownMessageMessage.id, &key, sizeof key, 0);
  };
  const struct {
    const char* way;
    bool host;
    std::function<void(qzNewSelectMenu&)> leave;
  } rows[] = {
      {"the host's back button", true, click},
      {"the host's Escape", true, escape},
      {"a client's back button", false, click},
      {"a client's Escape", false, escape},
      {"a kicked client", false,
       [this](qzNewSelectMenu& menu) {
         Send(menu.Lobby()->Client()->Socket(), 1, qzKickedMessageMessage, Bytes{0});
         Frame();
       }},
      {"a client whose host went silent", false,
       [this](qzNewSelectMenu& menu) {
         for (int i = 0; i < 40 && !menu.leaving; ++i) Frame(0.5);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.way);
    qzMPScreen& first = Open();
    Frame();
    if (row.host) first.mode->Create();
    else first.mode->ConnectTo(u"192.168.1.8", 3002);
    ASSERT_NE(CurrentLobby(), nullptr);
    Frame();
    auto* left = dynamic_cast<qzSelectScreen*>(engine.CurrentMLP());
    row.leave(*left->Menu());
    ASSERT_TRUE(left->Menu()->leaving);
    auto* next = dynamic_cast<qzMPScreen*>(engine.CurrentMLP());
    ASSERT_NE(next, nullptr);
    const std::vector<MLP*>& stack = engine.MLPStack();
    ASSERT_NE(std::find(stack.begin(), stack.end(), static_cast<MLP*>(left)), stack.end()) << "still stacked";
    EXPECT_EQ(left->Menu()->Lobby()->Client(), nullptr) << "the lobby let go as it left";
    EXPECT_EQ(left->Menu()->Lobby()->Host(), nullptr);

    // Create before the browser's first frame: the old hub goes once the
    // new one covers everything.
    next->mode->Create();
    qzNewCarMPSection* lobby = CurrentLobby();
    ASSERT_NE(lobby, nullptr);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(std::find(stack.begin(), stack.end(), static_cast<MLP*>(left)), stack.end()) << "the old hub went";
    EXPECT_EQ(CurrentLobby(), lobby);
    EXPECT_EQ(g_gameSession->Scene(), static_cast<qzScene*>(lobby->HostScene()));
    EXPECT_EQ(lobby->HostScene()->DefaultListener(), &lobby->receiver);
    auto* hub = dynamic_cast<qzSelectScreen*>(engine.CurrentMLP());
    engine.SetMLP(&idle, false);
    delete hub;
    DropBrowsers();
  }
}

}  // namespace

namespace {

// The internet browser over the scripted HTTP, the lobby server set.
class LiveBrowser : public Browser {
 protected:
  void SetUp() override {
    setenv("CORVANTIS_LOBBY_SERVER", "127.0.0.1:8080", 1);
    sysSetHttp(&http);
    Browser::SetUp();
    g_settings.localBrowser = 0;
  }
  void TearDown() override {
    Browser::TearDown();
    sysSetHttp(nullptr);
    unsetenv("CORVANTIS_LOBBY_SERVER");
  }
  // The last request's path and body.
  std::string Last() {
    const sysHttpRequest& r = http.Get(http.Last()).request;
    return r.path + " " + r.body;
  }
  void Answer(const std::vector<std::string>& replies) { AnswerTo(http.Last(), replies); }
  void AnswerTo(int handle, const std::vector<std::string>& replies) {
    std::string body;
    for (const std::string& reply : replies) {
      char size[16];
      std::snprintf(size, sizeof size, "%zX\r\n", reply.size());
      body += size + reply + "\r\n";
    }
    http.Feed(handle, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n" + body + "0\r\n\r\n");
  }
  // A listed game as the server escapes it: the ID, a space, the name in
  // 64 bytes and the description block.
  static std::string Listed(const std::string& id, const std::string& name, int32_t players) {
    Bytes data(name.begin(), name.end());
    data.resize(64, 0);
    const Bytes block =
        ConstructBuild("block", "text=" + NarrowHex("Race") + " players=" + std::to_string(players) + " maxPlayers=4");
    data.insert(data.end(), block.begin(), block.end());
    std::string escaped;
    EXPECT_TRUE(LobbyEncode(data.data(), data.size(), escaped));
    return "<GH_OK " + id + " " + escaped + ">";
  }
  sysFakeHttp http;
};

// Without a server the list stays empty and Create does nothing: the browser
// says why on the screen, naming the setting, and the console once. The
// notice went only to the console, and the player saw an empty list.
TEST_F(LiveBrowser, WithoutALobbyServerRefreshAndCreateSendNothingAndTheBrowserSaysWhy) {
  unsetenv("CORVANTIS_LOBBY_SERVER");
  LogCapture log;
  qzMPScreen& screen = Open();
  for (qzNewButton* button : {&screen.refreshButton, &screen.createButton}) {
    qzItemClicked click{button->GetId()};
    screen.panel->HandleMessage(qzItemClickedMessage.id, &click, sizeof click, 0);
    Frame();
  }
  EXPECT_TRUE(http.transfers.empty());
  EXPECT_EQ(log.Count("CORVANTIS_LOBBY_SERVER"), 1) << log.All();
  qzWideString said;
  for (const qzNewImageLabel& notice : screen.offlineNotice) {
    EXPECT_TRUE(notice.IsVisible());
    EXPECT_GE(notice.placement.x, 100.0f) << "within the list's width";
    EXPECT_LE(notice.placement.x + notice.placement.width, 700.0f);
    EXPECT_EQ(notice.GetOwner(), screen.panel.get());
    said += notice.text.GetText() + u" ";
  }
  EXPECT_NE(said.find(u"No lobby server set"), qzWideString::npos) << qzWideToUtf8(said);
  EXPECT_NE(said.find(u"CORVANTIS_LOBBY_SERVER"), qzWideString::npos) << qzWideToUtf8(said);

  // The LAN list needs no server; with a server set the internet list has none.
  screen.SwitchMode(true);
  for (const qzNewImageLabel& notice : screen.offlineNotice) EXPECT_FALSE(notice.IsVisible());
  setenv("CORVANTIS_LOBBY_SERVER", "127.0.0.1:8080", 1);
  screen.SwitchMode(false);
  for (const qzNewImageLabel& notice : screen.offlineNotice) EXPECT_FALSE(notice.IsVisible());
}

TEST_F(LiveBrowser, ListsTheServersGamesAndADoubleClickJoinsOnlyOnceTheServerGivesTheAddress) {
  qzMPScreen& screen = Open();
  EXPECT_EQ(Last(), "/Game_GetHosts.php GameID=36372658") << "the list is asked for at once";
  Answer({Listed("42", std::string("Bravo den  \0 \0", 15), 1), "<GH_OK 7 short>", "<GH_OK 8>",
          Listed("99999999999", "Saturated", 2)});
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(Rows(screen, 0), (std::vector<std::string>{"Bravo den", "Saturated"})) << "short games are ignored";
  EXPECT_EQ(Rows(screen, 1), (std::vector<std::string>{"Race", "Race"}));
  EXPECT_EQ(Rows(screen, 2), (std::vector<std::string>{"1 (4)", "2 (4)"}));
  ASSERT_EQ(screen.mode->entries.size(), 2u);
  EXPECT_EQ(screen.mode->entries[0].hostId, 42);
  EXPECT_EQ(screen.mode->entries[1].hostId, INT32_MAX);
  // Internet entries never age.
  for (int i = 0; i < 30; ++i) screen.mode->Update(0.5f);
  EXPECT_EQ(screen.mode->entries.size(), 2u);

  // A double click on the first row asks the server, and nothing else.
  const size_t requests = http.transfers.size();
  const int sockets = fake.OpenCount();
  input.mouse = {150, 205};
  for (int click = 0; click < 2; ++click) {
    input.Press({kInputMouseButton0});
    Frame(0.05);
    Frame(0.05);
  }
  ASSERT_EQ(http.transfers.size(), requests + 1);
  EXPECT_EQ(Last(), "/Game_ClientConnect.php HostID=42&GameID=0xb00b");
  EXPECT_EQ(fake.OpenCount(), sockets);
  EXPECT_EQ(CurrentLobby(), nullptr);

  // An answer that is no address is ignored; an address is joined on the
  // game port.
  Answer({"<CC_OK lobby.example>", "<CC_OK 192.168.1.9$00x>", "<CC_OK 192.168.1.8>"});
  Frame();
  qzNewCarMPSection* lobby = CurrentLobby();
  ASSERT_NE(lobby, nullptr);
  EXPECT_FALSE(lobby->IsHost());
  EXPECT_EQ(fake.Get(lobby->Client()->Socket()).peer, kHostB);
  EXPECT_EQ(fake.Get(lobby->Client()->Socket()).peerPort, kSysGamePort);
  EXPECT_EQ(fake.OpenCount(), sockets + 1) << "one client for the one address";
}

TEST_F(LiveBrowser, CreateRegistersTheGameAndOpensItAsAnInternetGameOnlyWhenTheServerAgrees) {
  qzMPScreen& screen = Open();
  Answer({"<CH_OK>"});  // to the list: not an answer to it
  Frame();
  EXPECT_EQ(CurrentLobby(), nullptr) << "a word counts only for its own request";
  screen.mode->Create();
  EXPECT_EQ(Last(), "/Game_CreateHost.php GameID=36372658\r\n");
  Answer({"<CH_NOTOK>"});
  Frame();
  EXPECT_EQ(CurrentLobby(), nullptr);
  screen.mode->Create();
  Answer({"<CH_OK>"});
  Frame();
  qzNewCarMPSection* lobby = CurrentLobby();
  ASSERT_NE(lobby, nullptr);
  EXPECT_TRUE(lobby->IsHost());
  EXPECT_TRUE(lobby->internetHost);
  EXPECT_EQ(fake.Get(lobby->Host()->ListeningSocket()).boundPort, kSysGamePort);
}

// The browser acts on one answer that opens or joins a game: a server that
// answers one join twice, or a game opened and another joined answered in
// one frame, would build a second lobby whose scene the session takes while
// the first lobby still holds it. The answers after the first, and every
// request still out, are dropped.
TEST_F(LiveBrowser, OneAnswerOpensOrJoinsOneGameAndTheRestIsDropped) {
  const struct {
    const char* what;
    bool host;  // which answer the browser acts on
    std::function<void(qzMPScreen&)> ask;
  } rows[] = {
      {"a join answered twice", false,
       [this](qzMPScreen& screen) {
         screen.JoinHost(0);
         AnswerTo(http.Last(), {"<CC_OK 192.168.1.8>", "<CC_OK 192.168.1.7>"});
       }},
      {"a game opened and one joined in one frame", true,
       [this](qzMPScreen& screen) {
         screen.mode->Create();
         const int create = http.Last();
         screen.JoinHost(0);
         AnswerTo(create, {"<CH_OK>"});
         AnswerTo(http.Last(), {"<CC_OK 192.168.1.8>"});
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    qzMPScreen& screen = Open();
    Answer({Listed("42", "Bravo den", 1)});
    Frame();
    ASSERT_EQ(screen.mode->entries.size(), 1u);
    const int sockets = fake.OpenCount();
    row.ask(screen);
    // A request the server has not answered yet.
    static_cast<qzMPScreen_Live*>(screen.mode.get())->web.GetHosts();
    const int unanswered = http.Last();
    for (int i = 0; i < 3; ++i) Frame();
    qzNewCarMPSection* lobby = CurrentLobby();
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->IsHost(), row.host);
    const qzScene* scene = row.host ? static_cast<qzScene*>(lobby->HostScene()) : lobby->ClientScene();
    EXPECT_EQ(g_gameSession->Scene(), scene);
    EXPECT_EQ(fake.OpenCount(), sockets + (row.host ? 3 : 1)) << "one game's sockets";
    EXPECT_TRUE(http.Get(unanswered).cancelled) << "the list asked for is of no use now";
    auto* hub = dynamic_cast<qzSelectScreen*>(engine.CurrentMLP());
    engine.SetMLP(&idle, false);
    delete hub;
    DropBrowsers();
  }
}

// A join answered with the game's address again and again is tried once,
// and fails once: a connect that fails may take seconds (to a host that
// takes no connection), and trying each answer in turn held one frame that
// long for every one of them, about 40,000 in a mebibyte of answer. The
// answer comes through libcurl from the test lobby server on loopback; the
// game's own sockets stay scripted, so every connect is seen.
TEST_F(LiveBrowser, AJoinAnsweredManyTimesIsTriedOnce) {
  sysSetHttp(nullptr);
  LobbyServer server("joinmany");
  setenv("CORVANTIS_LOBBY_SERVER", ("127.0.0.1:" + std::to_string(server.port)).c_str(), 1);
  qzMPScreen& screen = Open();
  auto& live = *static_cast<qzMPScreen_Live*>(screen.mode.get());
  ASSERT_TRUE(PollUntil([&] { return live.web.Pending() == 0; }, [&] { Frame(); }));
  ASSERT_EQ(live.entries.size(), 1u);
  fake.refuseConnect = true;
  const size_t sockets = fake.Sockets().size();  // every socket ever made
  screen.JoinHost(0);
  ASSERT_TRUE(PollUntil([&] { return live.web.Pending() == 0; }, [&] { Frame(); }));
  EXPECT_EQ(fake.Sockets().size(), sockets + 1) << "one connect tried";
  EXPECT_EQ(CurrentLobby(), nullptr) << "the player stays at the browser";
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].find("POST /Game_ClientConnect.php"), std::string::npos);

  // The player may try again: a new request, answered again, is tried again.
  screen.JoinHost(0);
  ASSERT_TRUE(PollUntil([&] { return live.web.Pending() == 0; }, [&] { Frame(); }));
  EXPECT_EQ(fake.Sockets().size(), sockets + 2);
}

}  // namespace

// A mission started from the multiplayer entry and played without a network
// game ends in the host browser, not in the single-player hub.
TEST_F(Browser, ARushMissionFromTheMultiplayerEntryEndsInTheBrowser) {
  const uint8_t chosen = SinglePlayerChosen;
  SinglePlayerChosen = 0;
  qzRushEndGame end;
  int32_t phase = 1;
  end.HandleMessage(qzTriggerMessageMessage.id, &phase, 4, 0);
  auto* screen = dynamic_cast<qzMPScreen*>(engine.CurrentMLP());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->Name(), u"MPMenu");
  EXPECT_EQ(g_settings.money, 700) << "a healthy career goes on";
  SinglePlayerChosen = chosen;
}
