// A host lobby with its own client and three client lobbies in one process
// over loopback sockets: joining, the player list every machine shows, names
// and readiness, chat, kicking, leaving, the host's departure and the start.
#include <ctime>

#include "engine/core/hash.h"
#include "frontend/load_screen.h"
#include "script/rush_nodes.h"
#include "tests/multiplayer/lobby/lobby_fixture.h"
#include "tests/support/log_capture.h"
#include "world/session/player_list.h"

namespace {

const qzColour kGreen{0.0f, 1.0f, 0.0f, 1.0f}, kRed{1.0f, 0.0f, 0.0f, 1.0f}, kWhite{1.0f, 1.0f, 1.0f, 1.0f};

bool Same(const qzColour& a, const qzColour& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

class Lobby : public LoopbackLobbyTest {
 protected:
  // The host "Olvek" and the clients in the order given, each joining once
  // everyone before has seen the last one arrive and learnt the names.
  std::vector<qzNewCarMPSection*> Gather(const std::vector<std::u16string>& clients) {
    std::vector<qzNewCarMPSection*> lobbies{&OpenHost(u"Olvek")};
    std::vector<std::u16string> names{u"Olvek"};
    const auto settled = [&] {
      if (!AllList(names.size())) return false;
      for (qzNewCarMPSection* lobby : lobbies)
        for (size_t i = 0; i < names.size(); ++i)
          if (lobby->players[i].name != names[i]) return false;
      return true;
    };
    EXPECT_TRUE(StepUntil(settled));
    for (const std::u16string& name : clients) {
      lobbies.push_back(&Join(name));
      names.push_back(name);
      EXPECT_TRUE(StepUntil(settled)) << qzWideToUtf8(name) << " joined";
    }
    return lobbies;
  }
};

TEST_F(Lobby, EveryLobbyListsTheFourPlayersInArrivalOrderAndTheHostAnnouncedEach) {
  LogCapture log;
  const std::vector<qzNewCarMPSection*> lobbies = Gather({u"Ana", u"Bo", u"Cy"});
  qzNewCarMPSection& host = *lobbies[0];
  ASSERT_EQ(host.players.size(), 4u);
  ASSERT_TRUE(StepUntil([&] { return Chat(host).size() == 4 && Chat(*lobbies[3]).size() == 1; }));
  // The first connection the host accepts is its own machine's.
  EXPECT_EQ(host.hostClientId, host.players[0].clientId);
  EXPECT_EQ(host.OwnClientId(), host.hostClientId);
  for (size_t i = 0; i < lobbies.size(); ++i) {
    SCOPED_TRACE(i);
    qzNewCarMPSection& lobby = *lobbies[i];
    EXPECT_EQ(Names(lobby), (std::vector<std::string>{"Olvek", "Ana", "Bo", "Cy"}));
    EXPECT_EQ(lobby.OwnClientId(), host.players[i].clientId) << "the host's qzLogin";
    for (size_t r = 0; r < 4; ++r) EXPECT_EQ(lobby.players[r].clientId, host.players[r].clientId);
    EXPECT_EQ(Cells(lobby, 0), (std::vector<std::string>{"Olvek", "Ana", "Bo", "Cy"}));
    EXPECT_EQ(Cells(lobby, 1), std::vector<std::string>(4, "Alpha car")) << "the profile's first car";
    EXPECT_EQ(Cells(lobby, 2), (std::vector<std::string>{"READY", "WAITING", "WAITING", "WAITING"}))
        << "the host's own player is always ready";
    EXPECT_EQ(lobby.playerList.rows[2].key, host.players[2].clientId) << "rows keyed by client ID";
  }
  EXPECT_EQ(Chat(host), (std::vector<std::string>{"Olvek joined", "Ana joined", "Bo joined", "Cy joined"}));
  EXPECT_EQ(Chat(*lobbies[3]), (std::vector<std::string>{"Cy joined"})) << "a newcomer hears only what follows";
  EXPECT_EQ(log.Count("qzNewCarMPSection: client "), 4) << log.All();
  // The host's caption tells whether everyone is ready; the clients wait.
  EXPECT_TRUE(Same(host.startButton.text.GetColour(), kWhite));
  EXPECT_EQ(lobbies[1]->startButton.text.GetText(), u"READY");
  EXPECT_FALSE(lobbies[1]->kickButton.IsVisible()) << "a client never shows kick";
  EXPECT_TRUE(host.kickButton.IsVisible());
}

TEST_F(Lobby, ReadinessNamesAndChatGoThroughTheHostToEveryLobby) {
  const std::vector<qzNewCarMPSection*> lobbies = Gather({u"Ana", u"Bo"});
  qzNewCarMPSection& host = *lobbies[0];
  qzNewCarMPSection& ana = *lobbies[1];
  qzNewCarMPSection& bo = *lobbies[2];
  LogCapture log;

  // Ready, then not, then ready: every list follows, and Ana's caption.
  const struct {
    const char* listed;
    qzColour caption;
  } toggles[] = {{"READY", kGreen}, {"WAITING", kRed}, {"READY", kGreen}};
  for (const auto& t : toggles) {
    ana.OnStartPressed();
    EXPECT_TRUE(Same(ana.startButton.text.GetColour(), t.caption));
    ASSERT_TRUE(StepUntil([&] { return Cells(host, 2)[1] == t.listed && Cells(bo, 2)[1] == t.listed; })) << t.listed;
  }
  EXPECT_TRUE(log.Saw("Ana is not ready")) << log.All();
  EXPECT_FALSE(host.MayStart()) << "Bo is not ready";
  EXPECT_TRUE(Same(host.startButton.text.GetColour(), kWhite));
  bo.OnStartPressed();
  ASSERT_TRUE(StepUntil([&] { return host.MayStart(); }));
  Step();
  EXPECT_TRUE(Same(host.startButton.text.GetColour(), kGreen)) << "everyone is ready";

  // A new name: the lists follow and the host tells the chat.
  ana.playerName.SetText(u"Anna");
  ana.SendPlayerInfo();
  ASSERT_TRUE(StepUntil([&] { return Names(bo)[1] == "Anna" && Names(host)[1] == "Anna"; }));

  bo.chatInput.SetText(u"hello");
  bo.SendChatLine();
  EXPECT_TRUE(bo.chatInput.typed.text.empty());
  ASSERT_TRUE(StepUntil([&] {
    for (qzNewCarMPSection* lobby : lobbies)
      if (Chat(*lobby).empty() || Chat(*lobby).back() != "Bo: hello") return false;
    return true;
  }));
  for (qzNewCarMPSection* lobby : lobbies) {
    const std::vector<std::string> chat = Chat(*lobby);
    ASSERT_GE(chat.size(), 2u);
    EXPECT_EQ(chat[chat.size() - 2], "Ana is now Anna");
  }
  EXPECT_TRUE(log.Saw("chat from client")) << log.All();
  // An empty line is not sent.
  bo.SendChatLine();
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(Chat(host).back(), "Bo: hello");
}

TEST_F(Lobby, TheHostKicksAClientKeepsItsOwnRowAndItsDepartureSendsTheRestAway) {
  const std::vector<qzNewCarMPSection*> lobbies = Gather({u"Ana", u"Bo", u"Cy"});
  qzNewCarMPSection& host = *lobbies[0];
  LogCapture log;

  host.playerList.SetSelection(0);
  host.KickSelectedPlayer();
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(host.players.size(), 4u) << "the host's own row cannot be kicked";

  host.playerList.SetSelection(2);
  host.KickSelectedPlayer();
  ASSERT_TRUE(StepUntil([&] { return hubs[2]->Menu()->leaving; }));
  // The kick goes out before the connection closes: Bo is sent away by it,
  // not by the silence that follows a closed connection.
  EXPECT_TRUE(log.Saw("the host sent this player away")) << log.All();
  EXPECT_FALSE(log.Saw("the host stopped answering")) << log.All();
  ASSERT_TRUE(StepUntil([&] { return Names(host).size() == 3 && Names(*lobbies[1]).size() == 3; }));
  EXPECT_EQ(Names(*lobbies[3]), (std::vector<std::string>{"Olvek", "Ana", "Cy"}));
  EXPECT_NE(dynamic_cast<qzMPScreen*>(engine.CurrentMLP()), nullptr) << "Bo is back at the host browser";
  EXPECT_TRUE(log.Saw("kicked client")) << log.All();

  // Ana leaves by herself.
  lobbies[1]->Leave();
  ASSERT_TRUE(StepUntil([&] { return Names(host).size() == 2 && Names(*lobbies[3]).size() == 2; }));
  EXPECT_EQ(Names(*lobbies[3]), (std::vector<std::string>{"Olvek", "Cy"}));

  // The host leaves: its lobby's end sends Cy away.
  hubs[0].reset();
  ASSERT_TRUE(StepUntil([&] { return hubs[3]->Menu()->leaving; }));
}

// A client on slow frames (a busy machine: 2.5 s each here, the host's a
// tenth of that) pings as often as any, and the host keeps it: its next ping
// is due five seconds after the last one went, by its whole frame time. When
// it counted a second of each frame and waited five seconds after each
// answer, it pinged every 17.5 s and the host dropped it after ten.
TEST_F(Lobby, AClientOnSlowFramesStaysInTheHostsLobby) {
  LogCapture log;
  const std::vector<qzNewCarMPSection*> lobbies = Gather({u"Ana"});
  for (int frame = 0; frame < 24; ++frame) {
    StepHub(1, 2.5f);
    for (int i = 0; i < 10; ++i) StepHub(0, 0.25f);
  }
  EXPECT_EQ(lobbies[0]->players.size(), 2u) << log.All();
  EXPECT_FALSE(hubs[1]->Menu()->leaving) << log.All();
  EXPECT_FALSE(log.Saw("stopped pinging")) << log.All();
}

// A joining machine connects, then builds its hub, which a busy machine
// takes seconds over: its first ping comes late. The host waits ten seconds
// for a newcomer's first ping, as for any player's next one; at five it
// dropped the newcomer before its first frame, and the newcomer's lobby,
// finding its connection closed, gave the host up.
TEST_F(Lobby, ANewcomerWhoseFirstFrameComesLateStays) {
  LogCapture log;
  qzNewCarMPSection& host = OpenHost(u"Olvek");
  ASSERT_TRUE(StepUntil([&] { return AllList(1); }));
  Join(u"Ana");
  for (int i = 0; i < 32; ++i) StepHub(0, 0.25f);
  ASSERT_TRUE(StepUntil([&] { return AllList(2) && Names(host)[1] == "Ana"; })) << log.All();
  EXPECT_FALSE(log.Saw("stopped pinging")) << log.All();
}

TEST_F(Lobby, AHostAlonePressesStartAndLoadsWithThreeComputerPlayers) {
  LogCapture log;
  qzNewCarMPSection& host = OpenHost(u"Olvek");
  ASSERT_TRUE(StepUntil([&] { return AllList(1) && host.players[0].ready; }));
  // A locked mission (respect 300 against the profile's 50) does not start.
  hubs[0]->Menu()->Missions().SelectContact(0, 0, 1);
  Step();
  EXPECT_FALSE(host.MayStart());
  hubs[0]->Menu()->Missions().SelectContact(0, 0, 0);
  Step();

  const int32_t next = g_gameSession->Scene()->NextId();
  host.OnStartPressed();
  ASSERT_TRUE(StepUntil([&] { return log.Saw("the game starts"); })) << log.All();
  EXPECT_TRUE(log.Saw("first entity ID " + std::to_string(next))) << log.All();
  auto* loading = dynamic_cast<qzLoadScreen*>(engine.CurrentMLP());
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->hostReceiver.GetId(), next);
  EXPECT_EQ(loading->clientReceiver.GetId(), next);
  std::vector<std::string> drivers;
  for (int32_t id : qzPlayerParameterIds)
    if (auto* p = dynamic_cast<qzRushCreatePlayerParameter*>(g_gameSession->Scene()->FindEntity(id)))
      drivers.push_back(qzWideToUtf8(p->driverName) + (p->ai ? " ai" : "") + (p->local ? " local" : ""));
  EXPECT_EQ(drivers, (std::vector<std::string>{"Olvek local", "AI 1 ai local", "AI 2 ai local", "AI 3 ai local"}));
}

}  // namespace

namespace {

// Python peers of lobby_peer.py, each in a process of its own, stepped in
// real time; their findings come back through a file each, ending with
// "DONE".
class LobbyPeer : public LoopbackLobbyTest {
 protected:
  void SetUp() override {
    LoopbackLobbyTest::SetUp();
    realTime = true;
  }
  // The peer in the mode, with the port and its findings file (Path(name +
  // ".txt")) as its first arguments.
  void Launch(const std::string& mode, const std::string& arguments = "", const std::string& name = "peer") {
    result = Path(name + ".txt");
    const std::string command = "/usr/bin/python3 '" + SourcePath("tests/multiplayer/lobby/lobby_peer.py") + "' " +
                                mode + " " + Port() + " '" + result + "' " + arguments + " > '" + Path(name + ".out") +
                                "' 2>&1 &";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string Findings(const std::string& name = "peer") {
    return ReadFile(Path(name + ".txt")) + ReadFile(Path(name + ".out"));
  }
  bool Says(const std::string& line, const std::string& name = "peer") {
    return ReadFile(Path(name + ".txt")).find(line + "\n") != std::string::npos;
  }
  static std::string Port() { return std::getenv("CORVANTIS_NET_PORT"); }

  std::string result;
};

TEST_F(LobbyPeer, AJoiningClientIsSentEveryPlayerTheGameAndItsOwnArrivalByteForByte) {
  qzNewCarMPSection& host = OpenHost(u"Olvek");
  ASSERT_TRUE(StepUntil([&] { return AllList(1) && !Names(host)[0].empty(); }));
  for (const char16_t* name : {u"Ana", u"Bo"}) {
    Join(name);
    const size_t count = hubs.size();
    ASSERT_TRUE(StepUntil([&] {
      if (!AllList(count)) return false;
      for (const qzLobbyPlayer& player : host.players)
        if (player.name.empty()) return false;
      return true;
    }));
  }
  std::string players;
  for (const qzLobbyPlayer& p : host.players)
    players += (players.empty() ? "" : ",") + std::to_string(p.clientId) + ":" + qzWideToUtf8(p.name) + ":" +
               std::to_string(p.car) + ":" + std::to_string(p.colour) + ":" + std::to_string(p.ready);
  const qzHostRecord game = host.MakeHostRecord();
  const qzGameBlock& b = game.block;
  const std::string block = std::to_string(b.money) + "," + std::to_string(b.respect) + "," + std::to_string(b.homies) +
                            "," + std::to_string(b.progress) + "," + std::to_string(b.contact) + "," +
                            std::to_string(b.slide) + "," + std::to_string(b.mission) + "," + std::to_string(b.players);
  Launch("client", "'" + players + "' '" + qzWideToUtf8(game.gameName) + "' '" + block + "'");
  ASSERT_TRUE(StepUntil([&] { return Says("DONE"); })) << Findings();
  EXPECT_TRUE(Says("OK")) << Findings();
  // The peer said its name and a line, then left.
  ASSERT_TRUE(StepUntil([&] { return !Chat(host).empty() && Chat(host).back() == "Py: hi all"; }));
  ASSERT_TRUE(StepUntil([&] { return AllList(3); }));
}

TEST_F(LobbyPeer, AClientLobbyFollowsAHostThatIsNotTheGame) {
  Launch("host");
  for (int i = 0; i < 60000 && !Says("LISTENING") && !Says("DONE"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(Says("LISTENING")) << Findings();
  qzNewCarMPSection& ana = Join(u"Ana");
  ASSERT_TRUE(StepUntil([&] { return Says("DONE") && hubs[0]->Menu()->leaving; })) << Findings();
  EXPECT_TRUE(Says("RECORD 7 Ana")) << Findings();
  EXPECT_TRUE(Says("OK")) << Findings();
  EXPECT_EQ(ana.Client(), nullptr) << "the lobby let go of its connection as it left";
  EXPECT_EQ(Names(ana), (std::vector<std::string>{"Host", "Ana"}));
  EXPECT_EQ(Cells(ana, 1)[0], "no such car");
  EXPECT_EQ(Cells(ana, 2)[0], "READY");
  EXPECT_EQ(ana.gameName.GetText(), u"Py game");
  EXPECT_EQ(hubs[0]->Menu()->money, 1) << "the host's profile copy";
  EXPECT_EQ(Chat(ana), (std::vector<std::string>{"Host: hi"}));
  EXPECT_NE(dynamic_cast<qzMPScreen*>(engine.CurrentMLP()), nullptr) << "kicked back to the browser";
}

// The processor time this thread has spent, in seconds: a frame's own work,
// whatever else the machine runs meanwhile.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A third connection floods the host's lobby with chat while two players
// stay in it and start. The host passes on a burst of a client's lines at
// most and drops the client past it, with a line naming it; the host
// machine's own client and the other player stay, and the start reaches
// both, and no frame of the host's is held up by the flood. Relaying every
// line to everyone, the host fell more than a kilobyte behind on its own
// client and the other player and dropped them instead; and relaying all a
// poll read (thousands of lines, each shown by the host machine's own
// lobby) held every frame for tens of times its usual work until the
// flooder, which reads nothing, fell behind and was dropped.
TEST_F(LobbyPeer, AChatFloodDropsTheFlooderWhileTwoPlayersStayAndStart) {
  LogCapture log;
  qzNewCarMPSection& host = OpenHost(u"Olvek");
  ASSERT_TRUE(StepUntil([&] { return AllList(1) && !Names(host)[0].empty(); }));
  Launch("player", "Py", "player");
  ASSERT_TRUE(StepUntil([&] { return host.players.size() == 2 && host.players[1].ready; })) << Findings("player");
  // The host's worst frame during the flood, by the processor time its
  // thread spent in it: the test's steps are the host machine's frames, and
  // the time a busy machine gives the peers and its other work is not the
  // host's. Relaying all a poll read took 0.4 s of it a frame (a second
  // and more by the clock on a busy machine); with the flooder held to its
  // burst, about 0.01 s. What makes the difference is counted too: the
  // flooder's lines the host passed on in one frame, a burst of 64 against
  // some 2,300 in a 32 KB read.
  double last = 0.0, worst = 0.0;
  size_t seen = 0, mostLines = 0;
  const auto timed = [&](const std::function<bool()>& done) {
    return [&, done] {
      const double now = ThreadSeconds();
      worst = std::max(worst, now - last);
      last = now;
      size_t lines = 0;
      for (; seen < log.lines.size(); ++seen) lines += log.lines[seen].find("chat from client") != std::string::npos;
      mostLines = std::max(mostLines, lines);
      return done();
    };
  };
  Launch("flood", "", "flood");
  last = ThreadSeconds();
  seen = log.lines.size();
  ASSERT_TRUE(StepUntil(timed([&] { return Says("DROPPED", "flood"); }))) << Findings("flood") << log.All();
  ASSERT_TRUE(StepUntil(timed([&] { return host.players.size() == 2; }))) << log.All();
  EXPECT_LT(worst, 0.2) << "processor seconds of the host's worst frame during the flood";
  EXPECT_LE(mostLines, 100u) << "the flooder's chat lines passed on in one frame";
  EXPECT_EQ(log.Count("had the host pass on"), 1) << log.All();
  EXPECT_EQ(Names(host), (std::vector<std::string>{"Olvek", "Py"}));
  EXPECT_FALSE(log.Saw("stopped answering")) << log.All();

  host.OnStartPressed();
  ASSERT_TRUE(StepUntil([&] { return Says("STARTED", "player") && log.Saw("the game starts"); }))
      << Findings("player") << log.All();
  EXPECT_EQ(Findings("player").find("FAIL"), std::string::npos) << Findings("player");
}

}  // namespace
