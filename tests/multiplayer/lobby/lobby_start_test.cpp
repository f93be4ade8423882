// Starting a network game and coming back: the seed's draws, OnStartLoad on
// each machine (the loading screen under the same entity ID in every
// network scene, a player parameter per row, computer players up to four,
// the session holding the connections), the loading screens' readiness talk
// between host and clients over the scripted sockets, and ReturnToLobby.
#include <cmath>
#include <limits>

#include "engine/core/hash.h"
#include "frontend/load_screen.h"
#include "multiplayer/lobby/lobby_return.h"
#include "script/mp_team.h"
#include "script/rush_nodes.h"
#include "tests/multiplayer/lobby/lobby_fixture.h"
#include "tests/support/log_capture.h"
#include "vehicles/car/car_catalogue.h"
#include "world/session/game.h"
#include "world/session/game_session.h"
#include "world/session/player_list.h"

namespace {

TEST(SeedDraws, EveryMachineDrawsAlikeAndTheSmallestIntIsNoNegativeIndex) {
  struct Row {
    int32_t seed;
    std::vector<int32_t> draws;  // mod 3, 2, 1, 5
  };
  // -1512697883 makes x INT32_MIN on its first draw: |x| is 2^31, 2 mod 3.
  const Row rows[] = {{0, {1, 0, 0, 2}}, {1, {0, 1, 0, 1}}, {32767, {1, 1, 0, 3}}, {-1512697883, {2, 1, 0, 4}}};
  for (const Row& row : rows) {
    qzSeedDraws draws(row.seed);
    const std::vector<int32_t> got{draws.Next(3), draws.Next(2), draws.Next(1), draws.Next(5)};
    EXPECT_EQ(got, row.draws) << "seed " << row.seed;
  }
  qzSeedDraws none(std::numeric_limits<int32_t>::min());
  EXPECT_EQ(none.Next(0), 0) << "nothing to choose from";
  EXPECT_EQ(none.Next(-4), 0);
}

struct StartRow {
  int32_t clientId;
  std::u16string name;
  int32_t car;
  int32_t colour;
};

Bytes IdBytes(int32_t clientId) {
  Bytes bytes(4);
  WriteWireInt(bytes.data(), clientId);
  return bytes;
}

Bytes StartRecordBytes(int32_t firstId, int32_t seed) {
  const auto bytes = EncodeStartRecord(qzStartRecord{firstId, seed});
  return Bytes(bytes.begin(), bytes.end());
}

// A peer's report as the description builds it.
Bytes LoadingReportBytes(const std::string& progress, int loaded) {
  return ConstructBuild("loading",
                        "clientId=0 progress=" + progress + " loaded=" + std::to_string(loaded) + " padding=000000");
}

class NetworkStart : public ScriptedLobbyTest {
 protected:
  // A client lobby (Ana, client 7) that the test's host has told of the rows.
  // Its client scene is the session's entity scene unless it is only kept.
  qzNewCarMPSection& JoinWith(const std::vector<StartRow>& rows, bool sessionScene = true) {
    qzNewCarMPSection& lobby = ClientLobby(u"Ana", sessionScene);
    Send(hostSocket, 1, qzLoginMessage, IdBytes(7));
    for (const StartRow& row : rows) {
      const auto connect = EncodeConnectMessage(qzConnectMessage{row.clientId, u"", 1, 1});
      Send(hostSocket, 1, qzConnectMessageMessage, Bytes(connect.begin(), connect.end()));
      const auto record = EncodePlayerRecord(qzPlayerRecord{row.clientId, row.name, row.car, row.colour, 1});
      Send(hostSocket, 1, qzPlayerMessageMessage, Bytes(record.begin(), record.end()));
    }
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(lobby.players.size(), rows.size());
    return lobby;
  }
  qzLoadScreen* Loading() { return dynamic_cast<qzLoadScreen*>(engine.CurrentMLP()); }
  // Engine frames, the own client's bytes carried both ways.
  void Run(float seconds, float dt = 0.1f) {
    for (; seconds > 1e-4f; seconds -= dt) {
      Carry();
      Frame(dt);
      Carry();
    }
  }
  struct Parameter {
    std::string name, driver, car;
    int32_t colour;
    bool local, ai;
    int32_t owner;
    bool operator==(const Parameter& o) const {
      return name == o.name && driver == o.driver && car == o.car && colour == o.colour && local == o.local &&
             ai == o.ai && owner == o.owner;
    }
  };
  static std::vector<Parameter> Parameters() {
    std::vector<Parameter> out;
    for (int32_t id : qzPlayerParameterIds) {
      auto* p = dynamic_cast<qzRushCreatePlayerParameter*>(g_gameSession->Scene()->FindEntity(id));
      if (!p) {
        ADD_FAILURE() << "no parameter under " << id;
        continue;
      }
      out.push_back({qzWideToUtf8(p->name), qzWideToUtf8(p->driverName), qzWideToUtf8(p->carName), p->colour, p->local,
                     p->ai, p->ownerEntity});
    }
    return out;
  }
  // The frames of one kind sent to the socket since the last look.
  std::vector<SentFrame> Sent(int socket, const qzTypeRecord& message) { return Only(Take(socket), message); }
};

TEST_F(NetworkStart, AClientDrawsTheScriptAndTheComputerPlayersCarsFromTheSeed) {
  // Delta, the only type of its class, in two colours: the computer players
  // take both, in the order the seed says.
  MakeCar({"Delta", 3, 2});
  ClearCarCatalogue();
  LoadCarCatalogue(false);
  const int32_t delta = HashNameUpper(u"Delta");
  struct Case {
    int32_t seed;
    const char* script;
    int32_t ai2Colour, ai3Colour;
  };
  const Case cases[] = {{0, "B", 0, 1}, {1, "A", 1, 0}, {32767, "B", 1, 0}, {-1512697883, "C", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    qzNewCarMPSection& lobby = JoinWith({{3, u"Olvek", delta, 1}, {7, u"Ana", delta, 0}});
    qzMissionSelect& missions = lobby.menu->Missions();
    ASSERT_GE(missions.SelectedRow(), 0);
    missions.CurrentContact().missions[static_cast<size_t>(missions.SelectedRow())].scriptFiles = {u"A", u"B", u"C"};
    Send(hostSocket, 1, qzStartLoadMessageMessage, StartRecordBytes(2000, c.seed));
    Step();
    qzLoadScreen* loading = Loading();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(qzWideToUtf8(loading->scriptPath), c.script);
    EXPECT_EQ(Parameters(), (std::vector<Parameter>{{"Player 1", "Olvek", "Delta", 1, false, false, 3},
                                                    {"Player 2", "Ana", "Delta", 0, true, false, 7},
                                                    {"Player 3", "AI 2", "Delta", c.ai2Colour, false, true, 0},
                                                    {"Player 4", "AI 3", "Delta", c.ai3Colour, false, true, 0}}));
    // The same IDs on every machine: the screen under the first ID, the
    // parameters after it.
    EXPECT_EQ(loading->clientReceiver.GetId(), 2000);
    EXPECT_EQ(loading->clientReceiver.GetScene(), g_gameSession->clientScene);
    EXPECT_EQ(qzPlayerParameterIds, (std::vector<int32_t>{2001, 2002, 2003, 2004}));
    // The team after them: the game's name and a record per row.
    EXPECT_EQ(g_gameSession->teamId, 2005);
    const auto* team = dynamic_cast<qzMPTeam*>(g_gameSession->Scene()->FindEntity(2005));
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(qzWideToUtf8(team->name), "Friday night");
    ASSERT_EQ(team->Players().size(), 2u);
    EXPECT_EQ(team->Players()[0].clientId, 3);
    EXPECT_EQ(qzWideToUtf8(team->Players()[1].name), "Ana");
    EXPECT_EQ(qzWideToUtf8(team->Players()[1].carName), "Delta");
    EXPECT_EQ(g_gameSession->hostScene, nullptr);
    EXPECT_NE(g_gameSession->client, nullptr) << "the session holds the connection";
    EXPECT_EQ(lobby.Client(), nullptr);
    EXPECT_EQ(loading->peers.size(), 2u);
    DropGame();
  }
}

TEST_F(NetworkStart, UnknownCarsAndTooFewCandidatesStillGiveEveryPlayerACar) {
  LogCapture log;
  const int32_t gamma = HashNameUpper(u"Gamma");  // class 2, one colour
  // An unknown car is drawn among its class-mates' candidates: Gamma.
  JoinWith({{3, u"Olvek", gamma, 0}, {7, u"Ana", 12345, 0}});
  Send(hostSocket, 1, qzStartLoadMessageMessage, StartRecordBytes(2000, 5));
  Step();
  ASSERT_NE(Loading(), nullptr);
  // One candidate for two computer players: it is used again.
  EXPECT_EQ(Parameters(), (std::vector<Parameter>{{"Player 1", "Olvek", "Gamma", 0, false, false, 3},
                                                  {"Player 2", "Ana", "Gamma", 0, true, false, 7},
                                                  {"Player 3", "AI 2", "Gamma", 0, false, true, 0},
                                                  {"Player 4", "AI 3", "Gamma", 0, false, true, 0}}));
}

TEST_F(NetworkStart, AStartThatCannotRegisterTheLoadingScreenOrFindTheMissionLeavesTheGame) {
  struct Case {
    const char* what;
    int32_t firstId;
    bool noMission;
    const char* logged;
  };
  const Case cases[] = {{"ID 0", 0, false, "cannot take entity ID 0"},
                        {"ID 1", 1, false, "cannot take entity ID 1"},
                        {"held ID", 3000, false, "cannot take entity ID 3000"},
                        {"no mission", 2000, true, "no mission at contact 0, row -1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    // The session keeps the scene the lobby lets go of as it leaves.
    qzNewCarMPSection& lobby = JoinWith({{3, u"Olvek", 0, 0}, {7, u"Ana", 0, 0}});
    qzScene* scene = lobby.ClientScene();
    qzRushCreatePlayerParameter held;
    scene->AddEntityWithId(&held, 3000);
    if (c.noMission) lobby.menu->Missions().CurrentList()->SetSelection(-1, false);
    Send(hostSocket, 1, qzStartLoadMessageMessage, StartRecordBytes(c.firstId, 0));
    Step();
    ASSERT_EQ(g_gameSession->Scene(), scene);
    scene->RemoveEntity(&held);
    EXPECT_EQ(Loading(), nullptr);
    EXPECT_TRUE(lobby.menu->leaving) << "back to a host browser";
    EXPECT_TRUE(log.Saw(c.logged)) << log.All();
    EXPECT_TRUE(qzPlayerParameterIds.empty());
    EXPECT_EQ(g_gameSession->client, nullptr);
    DropBrowsers();
  }
}

// The host with its own client and Ana, played by the test: reports come
// in through the host, go out again with the reporter's ID, and the host's
// go-aheads wait for every peer or its ten seconds of silence.
TEST_F(NetworkStart, TheHostHandsOutTheNextIdOnceAllHaveLoadedAndStartsOnceAllHaveStarted) {
  qzNewCarMPSection& host = HostLobby(u"Olvek", false, true);
  const int ana = Peer();
  const int32_t anaId = host.players.back().clientId;
  const int32_t ownId = host.OwnClientId();
  Send(ana, 0, qzPlayerMessageMessage,
       ConstructBuild("player", "clientId=0 name=" + WideHex(u"Ana") +
                                    " car=" + std::to_string(HashNameUpper(u"Beta")) + " colour=1 ready=1"));
  for (int i = 0; i < 3; ++i) Step();
  const int32_t first = g_gameSession->Scene()->NextId();
  host.OnStartPressed();
  for (int i = 0; i < 5 && !Loading(); ++i) Step();
  qzLoadScreen* loading = Loading();
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->hostReceiver.GetId(), first);
  EXPECT_EQ(loading->clientReceiver.GetId(), first) << "one ID in both scenes";
  ASSERT_EQ(loading->peers.size(), 2u);
  EXPECT_EQ(loading->peers[0].clientId, ownId);
  EXPECT_EQ(loading->peers[1].clientId, anaId);
  const std::vector<Parameter> parameters = Parameters();
  ASSERT_EQ(parameters.size(), 4u);
  EXPECT_EQ(parameters[0].owner, ownId);
  EXPECT_TRUE(parameters[0].local);
  EXPECT_EQ(parameters[1].owner, anaId);
  EXPECT_FALSE(parameters[1].local);
  EXPECT_TRUE(parameters[2].local && parameters[3].local) << "computer players run on the host";
  EXPECT_EQ(parameters[2].driver, "AI 2");
  EXPECT_EQ(qzPlayerParameterIds, (std::vector<int32_t>{first + 1, first + 2, first + 3, first + 4}))
      << "the IDs every client gives them too";
  EXPECT_EQ(g_gameSession->teamId, first + 5);
  Take(ana);
  const int beacon = g_gameSession->host->BroadcastSocket();
  const size_t beacons = fake.Get(beacon).sentDatagrams.size();

  // The fade-in and the stages: the host's own reports reach Ana with its
  // ID; nothing more while she has not reported.
  Run(2.0f);
  ASSERT_TRUE(loading->StagesDone());
  EXPECT_FALSE(loading->loaded);
  std::vector<SentFrame> frames = Take(ana);
  ASSERT_FALSE(Only(frames, qzLoadingMessageMessage).empty());
  for (const SentFrame& f : Only(frames, qzLoadingMessageMessage)) {
    EXPECT_EQ(f.target, first);
    EXPECT_EQ(ConstructParse("loading", f.payload)["clientId"], std::to_string(ownId));
  }
  EXPECT_TRUE(Only(frames, qzLoadScriptMessage).empty());
  EXPECT_EQ(fake.Get(beacon).sentDatagrams.size(), beacons) << "announcing stops with the start";

  // A report of nonsense holds the others back; a relay carries Ana's ID.
  Send(ana, first, qzLoadingMessageMessage, LoadingReportBytes("nan", 1));
  Run(0.2f);
  EXPECT_FALSE(loading->loaded);
  frames = Sent(ana, qzLoadingMessageMessage);
  bool relayed = false;
  for (const SentFrame& f : frames)
    relayed = relayed || ConstructParse("loading", f.payload)["clientId"] == std::to_string(anaId);
  EXPECT_TRUE(relayed) << "Ana's report comes back with her ID";

  // Ana has loaded the world: the next ID goes out once, the mission starts.
  const int32_t next = g_gameSession->hostScene->NextId();
  Send(ana, first, qzLoadingMessageMessage, LoadingReportBytes("1.0", 0));
  Run(0.2f);
  EXPECT_TRUE(loading->loaded);
  frames = Sent(ana, qzLoadScriptMessage);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(ConstructParse("loadscript", frames[0].payload)["nextId"], std::to_string(next));
  EXPECT_EQ(g_gameSession->hostScene->DefaultListener(), static_cast<qzEntity*>(g_gameSession->currentGame))
      << "the mission listens";

  // Her last word said her mission had not started: the host waits ten
  // seconds after it, then goes on without her.
  Run(9.0f);
  EXPECT_FALSE(loading->start);
  EXPECT_TRUE(Sent(ana, qzStartGameMessage).empty());
  Run(1.5f);
  EXPECT_TRUE(loading->start);
  EXPECT_EQ(Sent(ana, qzStartGameMessage).size(), 1u);
  // The host machine's own client reports no more once the host has started:
  // a report of its still in flight when the loading screen left reached
  // no entity on the host and was refused. (Relays of its reports show them.)
  Take(ana);
  Run(3.0f);
  ASSERT_EQ(engine.CurrentMLP(), g_gameSession) << "the game runs";
  EXPECT_TRUE(Sent(ana, qzLoadingMessageMessage).empty()) << "the own client reported after the start";

  // The mission ends: a new lobby takes the connections and says hello to
  // Ana again; announcing resumes.
  Take(ana);
  ASSERT_TRUE(ReturnToLobby());
  auto* hub = dynamic_cast<qzSelectScreen*>(engine.CurrentMLP());
  ASSERT_NE(hub, nullptr);
  hubs.emplace_back(hub);
  qzNewCarMPSection& again = LobbyOf(hub);
  EXPECT_NE(again.Host(), nullptr);
  EXPECT_NE(again.Client(), nullptr);
  EXPECT_EQ(g_gameSession->client, nullptr) << "the session forgets them";
  EXPECT_EQ(g_gameSession->host, nullptr);
  EXPECT_EQ(g_gameSession->hostScene, nullptr);
  EXPECT_TRUE(g_gameSession->netScenes.empty());
  for (int i = 0; i < 60; ++i) Step(0.05f);
  EXPECT_EQ(Names(again).size(), 2u);
  frames = Take(ana);
  ASSERT_FALSE(Only(frames, qzLoginMessage).empty()) << "Ana is accepted again";
  EXPECT_EQ(ConstructParse("login", Only(frames, qzLoginMessage)[0].payload)["clientId"], std::to_string(anaId));
  EXPECT_GE(Only(frames, qzConnectMessageMessage).size(), 2u) << "both rows, for her list";
  EXPECT_GT(fake.Get(beacon).sentDatagrams.size(), beacons) << "and starts again";
}

// A player who leaves a started game (Escape, then the main menu or the
// multiplayer browser) closes the connection: the host's log names the
// player by ID and name. The mission, the host scene's listener by then,
// heard of it and said nothing.
TEST_F(NetworkStart, TheHostsLogNamesAPlayerWhoLeavesTheGame) {
  qzNewCarMPSection& host = HostLobby(u"Olvek", false, true);
  const int ana = Peer();
  const int32_t anaId = host.players.back().clientId;
  Send(ana, 0, qzPlayerMessageMessage,
       ConstructBuild("player", "clientId=0 name=" + WideHex(u"Ana") +
                                    " car=" + std::to_string(HashNameUpper(u"Beta")) + " colour=1 ready=1"));
  for (int i = 0; i < 3; ++i) Step();
  const int32_t first = g_gameSession->Scene()->NextId();
  host.OnStartPressed();
  for (int i = 0; i < 5 && !Loading(); ++i) Step();
  qzLoadScreen* loading = Loading();
  ASSERT_NE(loading, nullptr);
  Run(2.0f);
  Send(ana, first, qzLoadingMessageMessage, LoadingReportBytes("1.0", 1));
  Run(0.2f);
  ASSERT_TRUE(loading->loaded);
  ASSERT_EQ(g_gameSession->hostScene->DefaultListener(), static_cast<qzEntity*>(g_gameSession->currentGame));

  LogCapture log;
  fake.Get(ana).peerClosed = true;
  Run(0.2f);
  EXPECT_EQ(log.Count("client " + std::to_string(anaId) + " (Ana) left the game"), 1) << log.All();
}

// A client: it reports every half second; what the host says while the
// stages still run waits for them.
TEST_F(NetworkStart, AClientReportsAndActsOnEarlyMessagesOnlyOnceItsStagesAreDone) {
  JoinWith({{3, u"Olvek", 0, 0}, {7, u"Ana", 0, 0}});
  Send(hostSocket, 1, qzStartLoadMessageMessage, StartRecordBytes(2000, 0));
  Step();
  qzLoadScreen* loading = Loading();
  ASSERT_NE(loading, nullptr);
  loading->stepBudget = 0.0f;  // one step a frame
  Take(hostSocket);
  Run(1.0f);  // the fade-in
  Run(0.6f);  // six steps: the catalogue is there, the host is heard
  ASSERT_GT(loading->firstStep, 5);
  ASSERT_FALSE(loading->StagesDone());
  Send(hostSocket, 2000, qzLoadScriptMessage, IdBytes(5555));
  Send(hostSocket, 2000, qzStartGameMessage, Bytes{0});
  Run(0.3f);
  EXPECT_FALSE(loading->loaded) << "no mission over a world still loading";
  EXPECT_FALSE(loading->start);
  for (int i = 0; i < 100 && !loading->start; ++i) Run(0.1f);
  EXPECT_TRUE(loading->loaded);
  EXPECT_TRUE(loading->start);

  const std::vector<SentFrame> reports = Sent(hostSocket, qzLoadingMessageMessage);
  ASSERT_GE(reports.size(), 4u);
  float last = 0.0f;
  for (const SentFrame& f : reports) {
    EXPECT_EQ(f.target, 2000);
    auto fields = ConstructParse("loading", f.payload);
    EXPECT_EQ(fields["clientId"], "0") << "the host fills it in";
    const float progress = std::stof(fields["progress"]);
    EXPECT_GE(progress, last);
    last = progress;
  }

  // Heard the go-ahead, the client reports no more while it fades out: the
  // host's loading screen goes as the host's game starts, and the host
  // refused the reports that came after.
  Run(3.0f);
  ASSERT_EQ(engine.CurrentMLP(), g_gameSession) << "the game runs";
  EXPECT_TRUE(Sent(hostSocket, qzLoadingMessageMessage).empty()) << "a report after the go-ahead";

  // Back to a lobby: it holds the client, and lists the rows the host sends.
  ASSERT_TRUE(ReturnToLobby());
  auto* hub = dynamic_cast<qzSelectScreen*>(engine.CurrentMLP());
  ASSERT_NE(hub, nullptr);
  hubs.emplace_back(hub);
  qzNewCarMPSection& again = LobbyOf(hub);
  EXPECT_NE(again.Client(), nullptr);
  EXPECT_EQ(again.Host(), nullptr);
  EXPECT_EQ(g_gameSession->clientScene, nullptr);
  Send(hostSocket, 1, qzLoginMessage, IdBytes(7));
  for (int32_t id : {3, 7}) {
    const auto connect = EncodeConnectMessage(qzConnectMessage{id, u"", 1, 1});
    Send(hostSocket, 1, qzConnectMessageMessage, Bytes(connect.begin(), connect.end()));
  }
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(again.players.size(), 2u);
}

TEST_F(NetworkStart, WithoutAClientConnectionThereIsNoLobbyToReturnTo) {
  MLP* current = engine.CurrentMLP();
  EXPECT_FALSE(ReturnToLobby());
  EXPECT_EQ(engine.CurrentMLP(), current);
}

}  // namespace
