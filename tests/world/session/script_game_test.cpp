// The script game: the bare script name, loading a graph (and a missing
// file), starting it on each side of a network game, its console commands
// and the rush test, and putting a car back on the road.
#include "world/session/script_game.h"

#include <filesystem>

#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host.h"
#include "script/flow_actions.h"
#include "script/logic_triggers.h"
#include "script/race_nodes.h"
#include "script/rush_nodes.h"
#include "script/script_loading.h"
#include "script/script_nesting.h"
#include "script/start_trigger.h"
#include "script/trigger_messages.h"
#include "tests/support/log_capture.h"
#include "tests/vehicles/car/test_car.h"
#include "tests/world/session/session_fixture.h"
#include "tools/script/mission_writer.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "vehicles/drivers/race_driver.h"
#include "vehicles/weapons/car_weapon.h"
#include "world/city/path_graph.h"
#include "world/city/world_geometry.h"
#include "world/city/world_render.h"
#include "world/environment/sky_set.h"
#include "world/session/player_list.h"

namespace {

// Notes the script messages it gets.
class Node : public qzEntity {
  QZ_DECLARE_TYPE(Node)
  QZ_DECLARE_DISPATCH(Node, qzEntity)

 public:
  Node(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {
    QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id, (&qzForward<Node, &Node::OnTrigger>));
    QZ_REGISTER_HANDLER(s_messages, qzTriggerPreCacheMessage.id, (&qzForward<Node, &Node::OnPreCache>));
    QZ_REGISTER_HANDLER(s_messages, qzTriggerDestroyMessage.id, (&qzForward<Node, &Node::OnDestroy>));
    QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (&qzForward<Node, &Node::OnReset>));
  }
  int32_t OnTrigger(void* data) {
    log_.push_back(name_ + " fired by " + std::to_string(static_cast<qzTriggerMessage*>(data)->activator));
    return 1;
  }
  int32_t OnPreCache(void*) {
    log_.push_back(name_ + " pre-cache");
    return 1;
  }
  int32_t OnDestroy(void* data) {
    log_.push_back(name_ + " destroy " + std::to_string(*static_cast<uint8_t*>(data)));
    return 1;
  }
  int32_t OnReset(void* data) {
    log_.push_back(name_ + " reset " + std::to_string(*static_cast<uint8_t*>(data)));
    return 1;
  }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

// The triggers script nodes deliver: "<receiving class> fired by <activator>".
std::vector<std::string> g_delivered;

void NoteDelivery(const qzEntity* receiver, int32_t message, const void* data, int32_t size) {
  if (message != qzTriggerMessageMessage.id || size < 4) return;
  qzWideString name;
  receiver->GetTypeName(name);
  g_delivered.push_back(qzWideToUtf8(name) + " fired by " + std::to_string(*static_cast<const int32_t*>(data)));
}

// A mission file written from its description by the independent writer.
std::string MissionFile(const std::string& description) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(WriteMission(description, bytes, error)) << error;
  return std::string(bytes.begin(), bytes.end());
}

// Two roots: a junction and a note.
const char* const kMission = "roots a b\nnode a qzDummyTrigger\nnode b qzTextNote";
// One root, a start that fires a note.
const char* const kRace = "roots s\nnode s qzStartTrigger\n targets n\nnode n qzTextNote";

// A rush: "Player 1" on a create-car node, "Player 2" (people only) on
// another, a start for both that fires a note, and a race.
const char* const kRush =
    "roots s p1 p2 go f\n"
    "node s qzStartTrigger\n"
    "node p1 qzRushCreatePlayer\n name \"Player 1\"\n targets car1\n"
    "node car1 qzCreateCar\n position 0 -25 0\n"
    "node p2 qzRushCreatePlayer\n name \"Player 2\"\n allowAI 0\n targets car2\n"
    "node car2 qzCreateCar\n position 10 -25 0\n"
    "node go qzRushStart\n players p1 p2\n targets n\n"
    "node n qzTextNote\n"
    "node f qzFinish\n racers p1";

class ScriptGameTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    g_delivered.clear();
    qzSetScriptDeliveryObserver(NoteDelivery);
    Write("Scripts/Mission.qzScript", MissionFile(kMission));
    Write("Scripts/RACE.qzScript", MissionFile(kRace));
    Write("Scripts/RUSH.qzScript", MissionFile(kRush));
    game = new qzScriptGame(u"Scripts\\Mission.qzScript");
    session->Scene()->AddEntity(game);
    session->currentGame = game;
    engine.SetMLP(session.get(), false);
  }
  void TearDown() override {
    qzSetScriptDeliveryObserver(nullptr);
    g_roadGraph1.nodes.clear();
    g_roadGraph2.nodes.clear();
    SessionTest::TearDown();
  }
  void Command(const char16_t* line) {
    Console().QueueCommand(line);
    Frame();
  }
  template <class T>
  T* Find(int32_t id) const {
    return dynamic_cast<T*>(session->Scene()->FindEntity(id));
  }
  qzScriptGame* game = nullptr;
  std::vector<std::string> log;
};

class ScriptGameTestMode : public ScriptGameTest {
 protected:
  ScriptGameTestMode() { testMode = true; }
};

TEST(BareScriptName, IsTheTextBetweenTheLastBackslashAndTheLastDotAfterIt) {
  const struct {
    const char16_t* path;
    const char16_t* name;
  } cases[] = {
      {u"Scripts\\Career\\Mission01.qzScript", u"Mission01"},  // two folder levels
      {u"Scripts\\Autoload.qzScript", u"Autoload"},
      {u"Mission.qzScript", u"Mission"},                 // no backslash: from the start
      {u"Scripts\\Mission", u"Mission"},                 // no dot: to the end
      {u"Mission", u"Mission"},                          // neither
      {u"Scripts.old\\Mission", u"Mission"},             // a dot only before the last backslash
      {u"Scripts\\My.Mission.qzScript", u"My.Mission"},  // the last dot
      {u"Scripts\\", u""},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(BareScriptName(c.path), c.name) << qzWideToUtf8(c.path);
}

TEST_F(ScriptGameTest, LoadingResetsTheGameInPlaceAndAppendsTheGraphsRoots) {
  auto* old = new Node(log, "old");
  session->Scene()->AddEntity(old);
  // The new player is told by what the old one held: it may take the old
  // one's freed block.
  game->LocalPlayer()->name = u"before the load";
  EXPECT_EQ(game->scriptName, u"Scripts\\Mission.qzScript") << "the path until the first load";

  game->PrepareMission();
  EXPECT_GT(CarTypeCount(), 0) << "the catalogue is loaded: the sample car";
  EXPECT_EQ(log, (std::vector<std::string>{"old reset 1", "old destroy 0"}));
  ASSERT_NE(game->LocalPlayer(), nullptr);
  EXPECT_TRUE(game->LocalPlayer()->name.empty()) << "the game survives the reload with a new player";
  EXPECT_EQ(session->Scene()->FindEntity(game->GetId()), game);
  EXPECT_EQ(game->scriptName, u"Mission");
  EXPECT_EQ(game->scriptPath, u"Scripts\\Mission.qzScript");
  // The file's nodes are made in the session's scene by the game's factories.
  ASSERT_EQ(game->roots.size(), 2u);
  EXPECT_NE(Find<qzDummyTrigger>(game->roots[0]), nullptr);
  EXPECT_NE(Find<qzTextNote>(game->roots[1]), nullptr);
  EXPECT_TRUE(g_delivered.empty()) << "loaded, not started";
  const std::vector<qzNodeFactory*> factories = ScriptFactoryList();
  game->LoadScript(u"Scripts\\RACE.qzScript");
  EXPECT_EQ(ScriptFactoryList(), factories) << "the factory list is built once";
  ASSERT_EQ(game->roots.size(), 3u) << "roots are appended";
  EXPECT_EQ(Find<qzDummyTrigger>(game->roots[0]), nullptr) << "the old graph's nodes went when told to";
  EXPECT_NE(Find<qzStartTrigger>(game->roots[2]), nullptr);

  // A second reload loads the path last given.
  game->ReloadScript();
  game->ReloadScript();
  ASSERT_EQ(game->roots.size(), 5u);
  EXPECT_NE(Find<qzStartTrigger>(game->roots[4]), nullptr);
  EXPECT_EQ(game->scriptName, u"RACE");
}

// A missing script used to load nothing without a word; it is now reported
// by its path, and the resets still happen.
TEST_F(ScriptGameTest, AMissingScriptIsReportedAndTheResetsStillHappen) {
  session->Scene()->AddEntity(new Node(log, "n"));
  LogCapture lines;
  game->LoadScript(u"Scripts\\Nowhere.qzScript");
  EXPECT_TRUE(lines.Saw("Cannot find script Scripts\\Nowhere.qzScript"));
  EXPECT_EQ(log, (std::vector<std::string>{"n reset 1", "n destroy 0"}));
  EXPECT_TRUE(game->roots.empty());
  EXPECT_EQ(game->scriptName, u"Nowhere");
}

TEST_F(ScriptGameTest, StartingFiresTheRootsInOrderThenPreCachesUnlessThisIsAClient) {
  auto* a = new Node(log, "a");
  auto* b = new Node(log, "b");
  session->Scene()->AddEntity(a);
  session->Scene()->AddEntity(b);
  game->roots = {b->GetId(), 0, 999999, a->GetId()};
  game->StartMission();
  EXPECT_EQ(log, (std::vector<std::string>{"b fired by 0", "a fired by 0", "a pre-cache", "b pre-cache"}));

  // A client waits for the host's relays and numbers its own entities apart.
  log.clear();
  qzNetClientNode clientScene;
  session->client = std::make_unique<qzNetClient>();
  session->clientScene = &clientScene;
  game->StartMission();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(clientScene.NextId(), static_cast<int32_t>(0x80000000u));

  // The host, which is its own client too, fires them.
  session->host = std::make_unique<qzNetHost>();
  clientScene.SetNextId(3);
  game->StartMission();
  EXPECT_EQ(log.size(), 4u);
  EXPECT_EQ(clientScene.NextId(), static_cast<int32_t>(0x80000000u));
  session->client.reset();
  session->clientScene = nullptr;
  session->host.reset();
}

TEST_F(ScriptGameTest, OutsideTestModeOnlyTheSevenWeaponCommandsComeAndGoWithTheGame) {
  // The session's own BOOST stays.
  const std::vector<qzWideString> weapons = {u"AIRSTRIKE", u"BOOST",   u"FLAMER", u"MINE",
                                             u"MINIGUN",   u"MISSILE", u"ROCK",   u"ROCKET"};
  std::vector<qzWideString> names;
  for (const auto& entry : session->Commands()) names.push_back(entry.first);
  EXPECT_EQ(names, weapons);
  game->Destroy();
  ASSERT_EQ(session->Commands().size(), 1u);
  EXPECT_EQ(session->Commands().count(u"BOOST"), 1u);
}

TEST_F(ScriptGameTestMode, InTestModeNineCommandsAndNoneAfterTheGame) {
  // The session's 35 (MISSIONEDITOR and the developer commands) and the game's nine.
  EXPECT_EQ(session->Commands().size(), 35u + 9u);
  EXPECT_EQ(session->Commands().count(u"LOADSCRIPT"), 1u);
  EXPECT_EQ(session->Commands().count(u"PCPATH"), 1u);
  game->Destroy();
  EXPECT_EQ(session->Commands().size(), 35u);
}

TEST_F(ScriptGameTest, WeaponCommandsArmTheLocalCarAndDoNothingWithoutOne) {
  const size_t before = session->Scene()->Entities().size();
  for (const char16_t* command : {u"AIRSTRIKE", u"MISSILE", u"ROCKET", u"MINE", u"FLAMER", u"MINIGUN", u"ROCK"})
    Command(command);
  EXPECT_EQ(session->Scene()->Entities().size(), before) << "on foot, nothing";

  qzPlayer* player = game->LocalPlayer();
  const std::unique_ptr<qzCarType> carType = cartest::MakeTestCarType();
  qzCar* car = qzCar::Create(carType.get(), 0);
  ASSERT_NE(car, nullptr);
  session->Scene()->AddEntity(car);
  session->Scene()->AddEntity(player);
  player->carId = car->GetId();
  const struct {
    const char16_t* command;
    const char* kind;
  } weapons[] = {{u"AIRSTRIKE", "qzCarAirStrike"}, {u"MISSILE", "qzCarMissile"}, {u"ROCKET", "qzCarRocket"},
                 {u"MINE", "qzCarMine"},           {u"FLAMER", "qzCarFlamer"},   {u"MINIGUN", "qzCarMiniGun"}};
  for (const auto& w : weapons) {
    const int32_t next = session->Scene()->NextId();
    Command(w.command);
    qzCarWeapon* weapon = car->Weapon();
    ASSERT_NE(weapon, nullptr) << w.kind;
    EXPECT_EQ(weapon->GetTypeId(), HashTypeName(w.kind));
    EXPECT_EQ(weapon->GetId(), next) << "a new ID of the car's scene";
    EXPECT_EQ(weapon->scriptFlag, 1) << w.kind;
    EXPECT_EQ(weapon->car, car);
  }
  const int32_t next = session->Scene()->NextId();
  Command(u"ROCK");
  qzCarSpecialImpl* rock = car->SpecialItem();
  ASSERT_NE(dynamic_cast<qzCarRock*>(rock), nullptr) << "the rock is the car's special item";
  EXPECT_EQ(rock->GetId(), next);
  EXPECT_EQ(static_cast<qzCarRock*>(rock)->countdown, 0.0f) << "the rock's button was pressed";
  EXPECT_EQ(static_cast<qzCarRock*>(rock)->flag, 0);
  EXPECT_EQ(static_cast<qzCarRock*>(rock)->scriptFlag, 1);
  session->Scene()->RemoveEntity(player);  // the game owns its player
}

TEST_F(ScriptGameTestMode, LoadScriptAndRushTestActOnTheCurrentGameOrSaySoWithoutOne) {
  auto* other = new Node(log, "other");
  session->Scene()->AddEntity(other);
  Command(u"LOADSCRIPT RACE");
  ASSERT_FALSE(game->roots.empty());
  EXPECT_NE(Find<qzStartTrigger>(game->roots.back()), nullptr) << "Scripts\\RACE.qzScript loaded";
  EXPECT_EQ(g_delivered, std::vector<std::string>{"qzTextNote fired by 0"})
      << "and started: its start, fired by nobody, fired the note";
  EXPECT_EQ(log.back(), "other pre-cache");

  // The rush test: four AI test players, the lists emptied, the script
  // loaded, its rush nodes started in their order: the players' cars made
  // and driving at once, the start's targets fired, the race running.
  qzFinish staleFinish;
  qzRushStart staleStart;
  qzPlayerParameterIds = {12345};
  g_delivered.clear();
  // The players drive the catalogue's current car type, here the first of
  // two: a second copy of the sample car named to sort before it.
  const std::filesystem::path vehicles = "Vehicles";
  std::filesystem::copy(vehicles / "Scooter1", vehicles / "Roadster", std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(vehicles / "Scooter1.QZC", vehicles / "Roadster.QZC");
  const bool loaded = CarTypeCount() > 0;
  ClearCarCatalogue();
  LoadCarCatalogue(false);
  ASSERT_EQ(CarTypeCount(), 2);
  ASSERT_EQ(CurrentCarType(), GetCarType(0));
  Command(u"PCPATH RUSH");
  ASSERT_EQ(qzPlayerParameterIds.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    auto* parameter = dynamic_cast<qzRushCreatePlayerParameter*>(session->Scene()->FindEntity(qzPlayerParameterIds[i]));
    ASSERT_NE(parameter, nullptr) << i;
    EXPECT_EQ(parameter->name, u"Player " + qzWideFromUtf8(std::to_string(i + 1)));
    EXPECT_EQ(parameter->driverName, u"AI " + qzWideFromUtf8(std::to_string(i + 1)));
    EXPECT_EQ(parameter->carName, u"Roadster");
    EXPECT_TRUE(parameter->ai);
  }
  ASSERT_EQ(qzRushCreatePlayerList.size(), 2u);
  ASSERT_EQ(qzRushStartList.size(), 1u) << "the lists were emptied first";
  EXPECT_EQ(qzRushCreatePlayerList[1]->Car(), 0) << "Player 2 takes no computer player";
  auto* car = Find<qzCar>(qzRushCreatePlayerList[0]->Car());
  ASSERT_NE(car, nullptr) << "Player 1's car";
  EXPECT_EQ(car->ownerParameter, qzPlayerParameterIds[0]);
  EXPECT_EQ(car->ram, 1) << "a computer player's car";
  auto* racer = dynamic_cast<qzRaceDriver*>(car->GetDriver());
  ASSERT_NE(racer, nullptr) << "a computer player drives a race driver";
  EXPECT_EQ(racer->name, u"AI 1");
  EXPECT_EQ(racer->inputEnabled, 1) << "the test start skips the countdown";
  EXPECT_EQ(qzRushStartList[0]->countdown, 0.0f);
  EXPECT_NE(std::find(g_delivered.begin(), g_delivered.end(),
                      "qzTextNote fired by " + std::to_string(qzRushStartList[0]->GetId())),
            g_delivered.end())
      << "the start's targets fired at once";
  ASSERT_EQ(qzFinishList.size(), 1u);
  EXPECT_TRUE(qzFinishList[0]->running) << "the race started after the rush start";
  EXPECT_EQ(qzFinishList[0]->clock, 0.0f) << "without the lead-in";
  EXPECT_EQ(staleStart.countdown, -1.0f);
  EXPECT_FALSE(staleFinish.running);
  g_settings.trackRecords.clear();

  // Without a current game both print a line and do nothing.
  session->currentGame = nullptr;
  LogCapture lines;
  const size_t roots = game->roots.size();
  const size_t entities = session->Scene()->Entities().size();
  Command(u"LOADSCRIPT RACE");
  Command(u"PCPATH RACE");
  EXPECT_TRUE(lines.Saw("LOADSCRIPT: no game is running"));
  EXPECT_TRUE(lines.Saw("PCPATH: no game is running"));
  EXPECT_EQ(game->roots.size(), roots);
  EXPECT_EQ(session->Scene()->Entities().size(), entities);
  session->currentGame = game;
  ClearCarCatalogue();
  if (loaded) LoadCarCatalogue(false);
}

TEST_F(ScriptGameTest, ACarGoesBackToTheRoadAtTheMatchingNodeOfTheOtherGraph) {
  // Graph 2 finds the node; graph 1 gives its place. Node 0 has no link.
  // Links by index: node 1 to 2 and node 2 to 1 in both graphs.
  const auto graph = [](qzRoadGraph& g, std::vector<qzVector3> points) {
    g.nodes.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) g.nodes[i].position = points[i];
    g.nodes[1].links = {&g.nodes[2]};
    g.nodes[2].links = {&g.nodes[1]};
  };
  graph(g_roadGraph2, {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}});
  graph(g_roadGraph1, {{1, 1, 1}, {101, 1, 0}, {1, 1, 101}});
  auto* player = new qzPlayer;
  const std::unique_ptr<qzCarType> carType = cartest::MakeTestCarType();
  qzCar* car = qzCar::Create(carType.get(), 0);
  ASSERT_NE(car, nullptr);
  auto* driver = new qzDriver;
  session->Scene()->AddEntity(car);
  session->Scene()->AddEntity(driver);
  session->Scene()->AddEntity(player);
  car->SetPlayer(player);
  driver->player = player;
  player->carId = car->GetId();
  player->driverId = driver->GetId();
  const auto where = [car] {
    qzVector3 position;
    car->GetPosition(position);
    return position;
  };
  car->SetPlacement(qzVector3(10, 0, 80), qzQuaternion(0, 1, 0, 0), qzVector3(0, 0, -30));
  game->PlaceCarOnRoad(car);
  qzQuaternion rotation;
  qzVector3 velocity;
  car->GetOrientation(rotation);
  car->GetVelocity(velocity);
  EXPECT_EQ(where(), qzVector3(1, 1, 101));
  EXPECT_EQ(rotation, qzQuaternion::Identity);
  EXPECT_EQ(velocity, qzVector3::Zero);

  // Without a driver, or with no node to go to, the car stays.
  player->driverId = 0;
  car->SetPlacement(qzVector3(90, 0, 0), qzQuaternion(), qzVector3());
  game->PlaceCarOnRoad(car);
  EXPECT_EQ(where(), qzVector3(90, 0, 0));
  player->driverId = driver->GetId();
  for (auto& node : g_roadGraph2.nodes) node.links.clear();
  game->PlaceCarOnRoad(car);
  EXPECT_EQ(where(), qzVector3(90, 0, 0));
  g_roadGraph2.nodes[2].links = {&g_roadGraph2.nodes[1]};
  g_roadGraph1.nodes.resize(2);  // graph 1 shorter than graph 2: no node to read
  game->PlaceCarOnRoad(car);
  EXPECT_EQ(where(), qzVector3(90, 0, 0));
  game->PlaceCarOnRoad(nullptr);
}

}  // namespace

namespace {

// The sky is the mission's own sky node's to load: a test-mode start, which
// used to load the evening sky itself, keeps the set it finds.
TEST_F(ScriptGameTestMode, TheMissionStartLeavesTheSkyToTheMission) {
  auto* sky = new qzSkySet;
  session->World().SetSkySet(sky);
  session->environmentMapRequest = false;
  game->StartMission();
  EXPECT_EQ(session->World().SkySet(), sky);
  EXPECT_FALSE(session->environmentMapRequest);
}

TEST_F(ScriptGameTest, OutsideTestModeTheMissionStartKeepsTheSky) {
  auto* sky = new qzSkySet;
  session->World().SetSkySet(sky);
  session->environmentMapRequest = false;
  game->StartMission();
  EXPECT_EQ(session->World().SkySet(), sky);
  EXPECT_FALSE(session->environmentMapRequest);
}

}  // namespace
