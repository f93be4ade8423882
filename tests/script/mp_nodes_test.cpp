// Network team games: the team every machine holds, the car-creation node,
// the score and end-game actions and the score menu.
#include "script/mp_nodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "engine/physics/physics_geom.h"
#include "frontend/front_end.h"
#include "frontend/front_end_menu.h"
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/wire_table.h"
#include "script/car_actions.h"
#include "script/mp_team.h"
#include "script/script_holds.h"
#include "script/trigger_target.h"
#include "tests/script/script_fixture.h"
#include "tests/support/command_output.h"
#include "tests/world/session/session_fixture.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/car/car_gadgets.h"
#include "vehicles/car/car_messages.h"
#include "vehicles/drivers/human_driver.h"
#include "vehicles/drivers/player.h"

namespace {

std::vector<qzMPTeamPlayer> ManyPlayers(int count) {
  std::vector<qzMPTeamPlayer> players;
  for (int i = 0; i < count; ++i) {
    qzMPTeamPlayer player;
    player.clientId = 100 + i;
    qzFormat(player.name, "Player %d", i + 1);
    player.carName = u"Scooter1";
    players.push_back(player);
  }
  return players;
}

// The nodes on the sample car "Scooter1" of the built game folder, in a
// session whose client is this machine's network player 101.
class MPNodes : public ScriptFolderTest {
 protected:
  static constexpr int32_t kLocalClient = 101;

  void SetUp() override {
    ScriptFolderTest::SetUp();
    const char* game = std::getenv("CORVANTIS_GAME_DIR");
    ASSERT_NE(game, nullptr);
    std::filesystem::copy(std::filesystem::path(game) / "Vehicles", std::filesystem::path(dir_.Path()) / "Vehicles",
                          std::filesystem::copy_options::recursive);
    ClearCarCatalogue();
    LoadCarCatalogue(false);
    ASSERT_EQ(CarTypeCount(), 1);
    session->client = std::make_unique<qzNetClient>();
    session->client->ownClientId = kLocalClient;
  }
  void TearDown() override {
    session->teamId = 0;
    session->hostScene = nullptr;
    session->clientScene = nullptr;
    Wipe();
    session->client.reset();
    ClearCarCatalogue();
    ScriptFolderTest::TearDown();
  }
  template <class T>
  T* Add(T* node) {
    scene.AddEntity(node);
    return node;
  }
  // A start location on the ground line at x.
  int32_t Location(float x) {
    auto* target = Add(new qzTriggerTarget);
    target->position = qzVector3(x, 0.0f, 100.0f);
    return target->GetId();
  }
  // A team of the players' client IDs.
  qzMPTeam* Team(const std::vector<int32_t>& clients, const char16_t* name = u"Reds") {
    std::vector<qzMPTeamPlayer> players;
    for (int32_t client : clients) {
      qzMPTeamPlayer player;
      player.clientId = client;
      qzFormat(player.name, "P%d", client);
      player.carName = u"Scooter1";
      players.push_back(player);
    }
    return qzMPTeam::Create(scene, 0, name, players);
  }
  // The network runs' create-car node: two locations 15 apart and a team of
  // this machine's player and another's, numbered from the first ID as the
  // host and each client number the mission. ids: the node, both locations,
  // the team.
  qzMPCreateCar* TwoPlayerCreateCar(int32_t other, std::vector<int32_t>& ids) {
    scene.SetNextId(kFirstId);
    auto* node = Add(new qzMPCreateCar);
    node->locations = {Location(0.0f), Location(15.0f)};
    qzMPTeam* team = Team({kLocalClient, other});
    ids = {node->GetId(), node->locations[0], node->locations[1], team->GetId()};
    return node;
  }
  // The same mission loaded again on the other player's machine, whose client
  // scene is the one given: the world wiped, the node made under the host's
  // IDs, then the client's own entities numbered from the top bit.
  qzMPCreateCar* TwoPlayerCreateCarOnClient(int32_t other, qzNetClientNode& clientScene, std::vector<int32_t>& ids) {
    Wipe();
    session->client->ownClientId = other;
    session->clientScene = &clientScene;
    qzMPCreateCar* node = TwoPlayerCreateCar(other, ids);
    scene.SetNextId(INT32_MIN);
    return node;
  }
  static float CarX(qzCar* car) {
    qzVector3 at;
    car->GetPosition(at);
    return at.x;
  }
  static std::vector<int32_t> Answer(qzEntity* node) {
    std::vector<int32_t> out;
    node->HandleMessage(qzGetTriggerTargetMessage.id, &out, sizeof out, 0);
    return out;
  }
  static void Act(qzEntity* node, int32_t kind, int32_t value) {
    qzMPActionBytes bytes = EncodeMPAction({kind, value, 0});
    node->HandleMessage(qzMPActionMessageMessage.id, bytes.data(), kMPActionSize, 0);
  }
};

// Every machine makes the team under the same ID; an ID it cannot hold
// makes nothing rather than a second entity under a taken ID, and a team
// too large for the creation message keeps its first 32 records.
TEST_F(MPNodes, ATeamIsMadeUnderItsIdAndKeepsAtMost32Records) {
  qzMPTeam* team = qzMPTeam::Create(scene, 7000, u"Contact1", ManyPlayers(40));
  ASSERT_NE(team, nullptr);
  EXPECT_EQ(scene.FindEntity(7000), team);
  EXPECT_EQ(team->name, u"Contact1");
  ASSERT_EQ(team->Players().size(), qzMPTeam::kMaxPlayers);
  EXPECT_EQ(team->Players().front().clientId, 100);
  EXPECT_EQ(team->Players().back().clientId, 131);
  EXPECT_EQ(team->Players().back().name, u"Player 32");

  LogCapture log;
  EXPECT_EQ(qzMPTeam::Create(scene, 7000, u"Again", ManyPlayers(1)), nullptr);
  EXPECT_EQ(qzMPTeam::Create(scene, 1, u"Reserved", ManyPlayers(1)), nullptr);
  EXPECT_EQ(scene.FindEntity(7000), team);
  EXPECT_EQ(scene.FindEntity(1), nullptr);
  EXPECT_EQ(log.Count("cannot hold the team"), 2) << log.All();

  qzMPTeam* fresh = qzMPTeam::Create(scene, 0, u"New", {});
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetId(), kFirstId);
  EXPECT_TRUE(fresh->Players().empty());
}

// Players take the locations in turn, each once before any is used again;
// every player gets a car, a player and a driver, a human one only for the
// record of this machine.
// A team's cars count against the bound on the cars a scene's nodes hold
// alive: a team that would pass it is made on no machine, with one warning.
TEST_F(MPNodes, ATeamThatWouldPassTheCarsBoundIsNotMade) {
  auto* filler = Add(new qzCreateCar);
  filler->typeName = u"Scooter1";
  filler->targets = {filler->GetId()};
  Trigger(filler, 1);
  ASSERT_EQ(filler->Created().size(), kMostScriptCars);
  scene.DeleteEntityById(filler->Created()[0]);
  LogCapture log;
  auto* node = Add(new qzMPCreateCar);
  Trigger(node, Team({7, 8})->GetId());
  EXPECT_TRUE(node->created.empty()) << "room for one car, not two";
  EXPECT_EQ(log.Count("the qzMPCreateCar node " + std::to_string(node->GetId()) +
                      " would hold more than 256 cars alive at once"),
            1)
      << log.All();
  Trigger(node, Team({7}, u"Blues")->GetId());
  EXPECT_EQ(node->created.size(), 1u);
}

TEST_F(MPNodes, PlayersTakeTheLocationsInTurnAndOnlyThisMachinesPlayerIsHuman) {
  const struct {
    std::vector<int32_t> clients;
    int locationCount;
    std::vector<float> xs;
  } rows[] = {
      {{7, kLocalClient, 9}, 2, {0.0f, 15.0f, 0.0f}},
      {{kLocalClient, 7, 8, 9}, 4, {0.0f, 15.0f, 30.0f, 45.0f}},
      {{7, 8}, 0, {0.0f, 0.0f}},  // no locations: the origin
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.clients.size());
    auto* node = Add(new qzMPCreateCar);
    for (int i = 0; i < row.locationCount; ++i) node->locations.push_back(Location(15.0f * static_cast<float>(i)));
    qzMPTeam* team = Team(row.clients);
    Trigger(node, team->GetId());
    ASSERT_EQ(node->created.size(), row.clients.size());
    EXPECT_EQ(node->teamName, u"Reds");
    EXPECT_EQ(All<qzCar>().size(), row.clients.size());
    EXPECT_EQ(All<qzPlayer>().size(), row.clients.size());
    EXPECT_EQ(All<qzDriver>().size(), row.clients.size());
    int humans = 0;
    for (size_t i = 0; i < row.clients.size(); ++i) {
      qzCar* car = Car(node->created[i]);
      ASSERT_NE(car, nullptr);
      EXPECT_NEAR(CarX(car), row.xs[i], 1e-3f) << i;
      qzWideString name;
      qzFormat(name, "P%d", row.clients[i]);
      EXPECT_EQ(car->playerName, name);
      auto* driver = dynamic_cast<qzHumanDriver*>(car->GetDriver());
      EXPECT_EQ(driver != nullptr, row.clients[i] == kLocalClient) << i;
      humans += driver ? 1 : 0;
      ASSERT_NE(car->GetDriver(), nullptr);
      ASSERT_NE(car->GetDriver()->player, nullptr);
      EXPECT_EQ(car->GetDriver()->player->GetCar(), car);
    }
    EXPECT_EQ(humans, std::count(row.clients.begin(), row.clients.end(), kLocalClient));
    Wipe();
  }
}

TEST_F(MPNodes, ACarCarriesTheNodesFieldsAndTheDriverModelReplacesTheTypes) {
  auto* node = Add(new qzMPCreateCar);
  node->locations = {Location(5.0f)};
  node->health = 700.0f;
  node->maxHealth = 900.0f;
  node->priority = 0.8f;
  node->lights = 1;
  node->horn = 1;
  node->velocity = qzVector3(0.0f, 0.0f, 100.0f);
  node->driverModel = u"Models\\NoSuchDriver.QZM";
  Trigger(node, Team({7})->GetId());
  ASSERT_EQ(node->created.size(), 1u);
  qzCar* car = Car(node->created[0]);
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->health, 700.0f);
  EXPECT_EQ(car->maxHealth, 900.0f);
  EXPECT_EQ(car->targetWeight, 0.8f);
  EXPECT_EQ(car->lights, 1);
  EXPECT_EQ(car->skin, 0);
  ASSERT_NE(car->GetSpecial(), nullptr);
  EXPECT_NE(car->GetSpecial()->on, 0);
  EXPECT_NE(car->driverModel, nullptr);
  qzVector3 v;
  car->GetVelocity(v);
  EXPECT_NEAR(v.z, -36.0f, 0.01f) << "100 along the car's own z is 36 a second along its nose";

  // Without a model name the car has none, and without the horn flag its
  // special is off.
  node->driverModel.clear();
  node->horn = 0;
  Trigger(node, Team({8})->GetId());
  ASSERT_EQ(node->created.size(), 2u);
  qzCar* second = Car(node->created[1]);
  EXPECT_EQ(second->driverModel, nullptr);
  ASSERT_NE(second->GetSpecial(), nullptr);
  EXPECT_EQ(second->GetSpecial()->on, 0);
}

// Any entity may be named a start location, and its answer may be no place
// at all: a rotation of no usable length aborts the physics library, so such
// a location stands for the origin, with a warning.
TEST_F(MPNodes, AStartLocationThatAnswersNoUsablePlaceGivesTheOrigin) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto* node = Add(new qzMPCreateCar);
  node->locations = {Location(40.0f), Location(50.0f)};
  Node<qzTriggerTarget>(node->locations[0])->rotation = qzQuaternion(0.0f, 0.0f, nan, 1.0f);
  Node<qzTriggerTarget>(node->locations[1])->position = qzVector3(nan, 0.0f, 0.0f);
  LogCapture log;
  Trigger(node, Team({7, 8})->GetId());
  ASSERT_EQ(node->created.size(), 2u);
  for (int32_t id : node->created) EXPECT_NEAR(CarX(Car(id)), 0.0f, 1e-3f);
  EXPECT_EQ(log.Count("stands nowhere a car can"), 2) << log.All();
}

// The activator when it is a team; else the game's team, the one the
// session keeps (a team a mission made is not taken for it, whatever its
// place in the scene); with none at all the node only fires its targets. A
// disabled node does nothing.
TEST_F(MPNodes, TheTeamIsTheActivatorElseTheGamesAndWithoutOneTheNodeOnlyFires) {
  auto* node = Add(new qzMPCreateCar);
  Probe* next = AddProbe();
  node->targets = {next->GetId()};
  qzMPTeam* other = Team({5, 6}, u"Other");
  Trigger(node, next->GetId());
  EXPECT_TRUE(node->created.empty()) << "a team in the scene is not the game's unless the session says so";
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{next->GetId(), node->GetId()}}));

  qzMPTeam* game = Team({7}, u"Game");
  session->teamId = game->GetId();
  ASSERT_LT(other->GetId(), game->GetId());
  Trigger(node, next->GetId());
  EXPECT_EQ(node->created.size(), 1u);
  EXPECT_EQ(node->teamName, u"Game");
  Trigger(node, Team({8, 9}, u"Fired")->GetId());
  EXPECT_EQ(node->created.size(), 3u);
  EXPECT_EQ(node->teamName, u"Fired");
  EXPECT_NE(game, nullptr);

  Send1(node, qzTriggerDisableMessage);
  Trigger(node, game->GetId());
  EXPECT_EQ(node->created.size(), 3u);
  EXPECT_EQ(deliveries.size(), 3u);
}

// Scores add and subtract in 64 bits and stop at the ends of 32; the other
// kinds change nothing here.
TEST_F(MPNodes, ScoresAddAndSubtractSaturatingAndOtherKindsAreIgnored) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const struct {
    int32_t start, kind, value, score;
  } rows[] = {
      {0, kMPAddScore, 5, 5},
      {5, kMPDelScore, 7, -2},
      {kMax - 1, kMPAddScore, 5, kMax},
      {kMin + 1, kMPDelScore, 5, kMin},
      {0, kMPDelScore, kMin, kMax},
      {kMax, kMPAddScore, kMin, -1},
      {3, kMPAddDeath, 5, 3},
      {3, kMPDelKill, 5, 3},
      {3, kMPEndGame, 5, 3},
      {3, 99, 5, 3},
  };
  auto* node = Add(new qzMPCreateCar);
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.start) + " " + std::to_string(row.kind) + " " + std::to_string(row.value));
    node->score = row.start;
    Act(node, row.kind, row.value);
    EXPECT_EQ(node->score, row.score);
  }
  // A payload that is not the 12-byte record changes nothing.
  node->score = 0;
  qzMPActionBytes bytes = EncodeMPAction({kMPAddScore, 5, 0});
  node->HandleMessage(qzMPActionMessageMessage.id, bytes.data(), 11, 0);
  EXPECT_EQ(node->score, 0);
}

// A wrecked car comes back after four seconds at its location (car index
// modulo the list), whole and at rest; a car that has gone leaves the list at
// the next question.
TEST_F(MPNodes, AWreckedCarComesBackAfterFourSecondsAndAGoneCarLeavesTheList) {
  auto* node = Add(new qzMPCreateCar);
  node->locations = {Location(0.0f), Location(15.0f)};
  Trigger(node, Team({7, 8, 9})->GetId());
  ASSERT_EQ(node->created.size(), 3u);
  const int32_t third = node->created[2];
  qzCar* car = Car(third);
  node->locations = {node->locations[1], Location(-40.0f), Location(60.0f)};
  car->health = 0.0f;
  car->wreckSpare = 2.0f;
  for (float wreck : {3.9f, 4.0f}) {
    car->wreckTime = wreck;
    float dt = 0.01f;
    node->HandleMessage(qzUpdateMessage.id, &dt, 4, 0);
    EXPECT_EQ(car->health, 0.0f) << wreck;
  }
  car->wreckTime = 4.01f;
  float dt = 0.01f;
  node->HandleMessage(qzUpdateMessage.id, &dt, 4, 0);
  EXPECT_EQ(car->health, car->maxHealth);
  EXPECT_EQ(car->wreckSpare, 0.0f);
  EXPECT_NEAR(CarX(car), 60.0f, 1e-3f) << "the third car takes entry 2";
  qzVector3 v;
  car->GetVelocity(v);
  EXPECT_EQ(v.Length(), 0.0f);

  // With no locations the car comes back at the origin.
  node->locations.clear();
  car->health = 0.0f;
  node->HandleMessage(qzUpdateMessage.id, &dt, 4, 0);
  EXPECT_NEAR(CarX(car), 0.0f, 1e-3f);

  const int32_t first = node->created[0];
  Car(first)->Destroy();
  scene.DeletePending();
  ASSERT_EQ(scene.FindEntity(first), nullptr);
  EXPECT_EQ(Answer(node), (std::vector<int32_t>{node->created[0], third}));
  EXPECT_EQ(node->created.size(), 2u);
}

// The bytes in hex, one line, as the description tool prints them.
std::string HexLine(const uint8_t* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 15]);
  }
  return out + "\n";
}

int32_t PayloadWord(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                              static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// The sample network mission, started as the game starts a mission (its
// root gets no team): the game's team of four gets its cars on the west
// street's road, one per start location, all facing north along it, no two
// overlapping, and no player's camera (any of the car's modes) starting
// inside another player's car: with the team in one file 43 apart, the chase
// camera 40 behind stood in the next car.
TEST_F(MPNodes, TheSampleMissionPutsAFourPlayerTeamOnTheRoadFacingNorthWithEveryCameraClear) {
  std::ifstream file(std::string(std::getenv("CORVANTIS_GAME_DIR")) + "/Scripts/MP/Contact1_C1.qzScript",
                     std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  session->teamId = Team({kLocalClient, 7, 8, 9})->GetId();
  const std::vector<int32_t> roots = LoadBytes(bytes);
  ASSERT_EQ(roots.size(), 1u);
  Trigger(scene.FindEntity(roots[0]), 0);
  const std::vector<qzMPCreateCar*> nodes = All<qzMPCreateCar>();
  ASSERT_EQ(nodes.size(), 1u);
  ASSERT_EQ(nodes[0]->created.size(), 4u);
  // The sample car's footprint: 18 wide, 28 long; the road is 40 wide.
  constexpr float kHalfWidth = 9.0f, kHalfLength = 14.0f, kHalfRoad = 20.0f;
  std::vector<qzCar*> cars;
  for (int32_t id : nodes[0]->created) {
    qzCar* car = Car(id);
    ASSERT_NE(car, nullptr);
    qzVector3 at;
    car->GetPosition(at);
    EXPECT_LE(std::fabs(at.x) + kHalfWidth, kHalfRoad) << "on the west street's road";
    EXPECT_GT(at.z, -280.0f);
    EXPECT_LT(at.z, 320.0f);
    qzQuaternion turn;
    car->GetOrientation(turn);
    EXPECT_NEAR(std::fabs(turn.w), 1.0f, 1e-5f) << "unturned: facing -z";
    cars.push_back(car);
  }
  const auto inside = [&](const qzCar* car, const qzVector3& point, float margin) {
    qzVector3 at;
    car->GetPosition(at);
    return std::fabs(point.x - at.x) < kHalfWidth + margin && std::fabs(point.z - at.z) < kHalfLength + margin;
  };
  for (const qzCar* car : cars) {
    qzVector3 at;
    car->GetPosition(at);
    for (const qzCar* other : cars) {
      if (other == car) continue;
      qzVector3 there;
      other->GetPosition(there);
      EXPECT_FALSE(std::fabs(there.x - at.x) < 2 * kHalfWidth && std::fabs(there.z - at.z) < 2 * kHalfLength)
          << "cars at " << at.x << "," << at.z << " and " << there.x << "," << there.z << " overlap";
      // An unturned car's look frame is the world's: a camera's offset adds
      // straight to the car's position.
      for (const qzCamMode& mode : car->Type()->camModes) {
        const qzVector3 camera = at + mode.offset;
        EXPECT_FALSE(inside(other, camera, 2.0f))
            << "the camera at " << camera.x << "," << camera.z << " of the car at " << at.x << "," << at.z
            << " starts inside the car at " << there.x << "," << there.z;
      }
    }
  }
}

// The host makes the team's cars and tells the clients their IDs; a client
// running the same nodes makes them under the same IDs at the same places,
// with the human driver on its own player's car. The creation message goes
// before each car's set-up, which every car on the client takes: sent as the
// host made each car, before the message, it reached no car and was refused.
// On the host the other machine's car takes input only from that machine.
TEST_F(MPNodes, AClientMakesTheHostsCarsUnderTheHostsIdsAndHearsEachCarsSetUp) {
  constexpr int32_t kOther = 202;
  std::vector<int32_t> hostIds;
  std::vector<RelayedFrame> sent;
  std::vector<int32_t> hostCars;
  {
    auto* host = static_cast<qzNetHostNode*>(session->Scene());
    RelayingConnection net(*host);
    session->hostScene = host;
    qzMPCreateCar* node = TwoPlayerCreateCar(kOther, hostIds);
    Trigger(node, hostIds[3]);
    hostCars = node->created;
    ASSERT_EQ(hostCars.size(), 2u);
    EXPECT_EQ(Car(hostCars[0])->controllingClient, 0) << "this machine's own car";
    EXPECT_EQ(Car(hostCars[1])->controllingClient, kOther);
    sent = net.Sent();
    session->hostScene = nullptr;
  }
  size_t create = sent.size();
  for (size_t i = 0; i < sent.size(); ++i)
    if (sent[i].messageId == qzMPCreateCarMessageMessage.id) create = i;
  ASSERT_LT(create, sent.size());
  const RelayedFrame& message = sent[create];
  EXPECT_EQ(message.target, hostIds[0]);
  ASSERT_EQ(message.payload.size(), 260u);
  EXPECT_EQ(PayloadWord(message.payload, 0), hostIds[3]);
  EXPECT_EQ(PayloadWord(message.payload, 4), hostIds[1]);
  EXPECT_EQ(PayloadWord(message.payload, 8), hostIds[2]);
  EXPECT_EQ(PayloadWord(message.payload, 4 + 128), hostCars[0]);
  EXPECT_EQ(PayloadWord(message.payload, 8 + 128), hostCars[1]);
  for (size_t at = 12; at < 128; at += 4) EXPECT_EQ(PayloadWord(message.payload, at), 0) << at;

  OwningNetScene<qzNetClientNode> clientScene;
  std::vector<int32_t> clientIds;
  qzMPCreateCar* node = TwoPlayerCreateCarOnClient(kOther, clientScene, clientIds);
  ASSERT_EQ(clientIds, hostIds);
  std::vector<int32_t> setUp;
  for (const RelayedFrame& frame : sent) {
    const bool admitted = ::DeliverAsClient(&scene, frame);
    if (frame.messageId != qzCarInitMessage.id) continue;
    EXPECT_TRUE(admitted) << "the set-up of car " << frame.target << " came before the car";
    setUp.push_back(frame.target);
  }
  EXPECT_EQ(setUp, hostCars) << "each car's set-up once, the car there";
  ASSERT_EQ(node->created, hostCars);
  EXPECT_NEAR(CarX(Car(hostCars[0])), 0.0f, 1e-3f);
  EXPECT_NEAR(CarX(Car(hostCars[1])), 15.0f, 1e-3f);
  EXPECT_EQ(dynamic_cast<qzHumanDriver*>(Car(hostCars[0])->GetDriver()), nullptr);
  EXPECT_NE(dynamic_cast<qzHumanDriver*>(Car(hostCars[1])->GetDriver()), nullptr);
  EXPECT_TRUE(deliveries.empty()) << "the client's copy fires nothing";
}

// The host's machine holds its own player's client scene beside the host
// scene, yet it is the one that decides the game: as its player drives, it
// sends every car's state to the clients, and a client's copy of the host's
// car follows it there. A host that took itself for a client (it has a
// client scene) sent nothing, and no other player ever saw its car move.
TEST_F(MPNodes, TheHostSendsItsCarsStateAndAClientsCopyFollowsItThere) {
  constexpr int32_t kOther = 202;
  const qzVector3 drivenTo(100.0f, 0.0f, 40.0f);
  qzUpdate step{0.1f};
  std::vector<int32_t> hostIds;
  std::vector<RelayedFrame> sent;
  std::vector<int32_t> hostCars;
  {
    auto* host = static_cast<qzNetHostNode*>(session->Scene());
    RelayingConnection net(*host);
    OwningNetScene<qzNetClientNode> ownClient;
    session->hostScene = host;
    session->clientScene = &ownClient;
    qzMPCreateCar* node = TwoPlayerCreateCar(kOther, hostIds);
    Trigger(node, hostIds[3]);
    hostCars = node->created;
    ASSERT_EQ(hostCars.size(), 2u);
    net.Sent();  // the cars' making, heard before the drive
    qzCar* mine = Car(hostCars[0]);
    mine->SetPlacement(drivenTo, qzQuaternion(), qzVector3(0.0f, 0.0f, -20.0f));
    mine->throttle = 1.0f;
    for (int32_t id : hostCars) Car(id)->HandleMessage(qzUpdateMessage.id, &step, sizeof step, 0);
    sent = net.Sent();
    session->hostScene = nullptr;
    session->clientScene = nullptr;
  }
  std::vector<int32_t> stated;
  for (const RelayedFrame& frame : sent)
    if (frame.messageId == qzCarDataMessage.id) stated.push_back(frame.target);
  EXPECT_EQ(stated, hostCars) << "each car's state, to every client";

  OwningNetScene<qzNetClientNode> clientScene;
  std::vector<int32_t> clientIds;
  qzMPCreateCar* node = TwoPlayerCreateCarOnClient(kOther, clientScene, clientIds);
  ASSERT_EQ(clientIds, hostIds);
  qzMPCreateCarData made;
  made.team = hostIds[3];
  made.locations[0] = node->locations[0];
  made.locations[1] = node->locations[1];
  made.cars[0] = hostCars[0];
  made.cars[1] = hostCars[1];
  const qzMPCreateCarBytes bytes = EncodeMPCreateCar(made);
  ASSERT_TRUE(::DeliverAsClient(&scene, RelayedFrame{node->GetId(), qzMPCreateCarMessageMessage.id,
                                                     std::vector<uint8_t>(bytes.begin(), bytes.end())}));
  qzCar* copy = Car(hostCars[0]);
  ASSERT_NE(copy, nullptr);
  EXPECT_NEAR(CarX(copy), 0.0f, 1e-3f);
  for (const RelayedFrame& frame : sent)
    if (frame.messageId == qzCarDataMessage.id) EXPECT_TRUE(::DeliverAsClient(&scene, frame)) << frame;
  EXPECT_EQ(copy->throttle, 1.0f) << "the host's player's controls";
  for (int i = 0; i < 60; ++i) copy->HandleMessage(qzUpdateMessage.id, &step, sizeof step, 0);
  qzVector3 at;
  copy->GetPosition(at);
  EXPECT_GT(at.x, 90.0f) << "the copy is drawn to where the host's car stands";
  EXPECT_NEAR(at.z, drivenTo.z, 10.0f);
}

// The host's machine also runs its own player's client, whose connection
// hears every frame the host sends: the creation message, each car's set-up
// and state. Only the host's scene makes cars; its own client's scene,
// holding none of the mission's entities, makes nothing of what it hears, so
// the host's world holds one car body per player, and the host's player's
// car, driven straight ahead over flat ground, stays upright and in its lane.
TEST_F(MPNodes, TheHostsWorldHoldsOneCarPerPlayerWhateverItsOwnClientHears) {
  constexpr int32_t kOther = 202;
  qzPhysicsWorld& physics = session->World().Physics();
  physics.CreateSpace(qzBox{qzVector3(), qzVector3(10000.0f, 5000.0f, 10000.0f)}, 4);
  qzPhysicsPlane ground(qzPlane{qzVector3(0.0f, 1.0f, 0.0f), 0.0f});
  ground.SetCategoryBits(1);
  ground.SetCollideBits(0);
  ground.AddToWorld(&physics);
  const size_t bodiesBefore = physics.Bodies().size();

  auto* host = static_cast<qzNetHostNode*>(session->Scene());
  RelayingConnection net(*host);
  OwningNetScene<qzNetClientNode> ownClient;
  session->hostScene = host;
  session->clientScene = &ownClient;
  auto* node = Add(new qzMPCreateCar);
  // One behind the other, as the sample mission stands them.
  auto* behind = Add(new qzTriggerTarget);
  behind->position = qzVector3(0.0f, 0.0f, 143.0f);
  node->locations = {Location(0.0f), behind->GetId()};
  Trigger(node, Team({kLocalClient, kOther})->GetId());
  ASSERT_EQ(node->created.size(), 2u);
  qzCar* mine = Car(node->created[0]);
  ASSERT_NE(mine, nullptr);
  // Every frame of the mission reaches no entity there and is refused (the
  // first such refusal is the one line its log shows): the host's scene has
  // already acted on it, so nothing is lost.
  size_t heard = 0;
  const auto hear = [&] {
    for (const RelayedFrame& frame : net.Sent()) {
      ++heard;
      EXPECT_FALSE(::DeliverAsClient(&ownClient, frame)) << "the own client took message " << frame.messageId;
    }
  };
  hear();
  for (int i = 0; i < 75; ++i) {  // a second of full throttle in first gear
    mine->gear = 1;
    mine->throttle = 1.0f;
    Step();
    hear();
  }
  EXPECT_GT(heard, 0u);
  EXPECT_EQ(All<qzCar>().size(), 2u);
  EXPECT_EQ(physics.Bodies().size() - bodiesBefore, 2u) << "one body per player";
  for (const auto& entry : ownClient.Entities())
    EXPECT_EQ(dynamic_cast<qzCar*>(entry.second), nullptr) << "the own client's scene made car " << entry.first;
  qzVector3 at;
  mine->GetPosition(at);
  qzQuaternion rotation;
  mine->GetOrientation(rotation);
  qzMatrix m;
  rotation.ToMatrix(m);
  EXPECT_LT(at.z, 100.0f - 50.0f) << "the car drove ahead";
  EXPECT_NEAR(at.x, 0.0f, 1.0f) << "in its lane";
  EXPECT_GT(m.m[1][1], 0.99f) << "upright";
  EXPECT_NE(mine->driveable, 0);
  session->hostScene = nullptr;
  session->clientScene = nullptr;
  Wipe();
}

// A creation message whose car ID the client cannot give (a listener's, one
// of the client's own numbering, one held, one the same message used) skips
// that player with one warning for the message; an unknown team makes
// nothing.
TEST_F(MPNodes, AClientSkipsCarIdsItCannotGiveAndUnknownTeamsWithOneWarning) {
  OwningNetScene<qzNetClientNode> clientScene;
  session->clientScene = &clientScene;
  auto* node = Add(new qzMPCreateCar);
  const int32_t held = AddProbe()->GetId();
  const int32_t team = Team({7, 8})->GetId();
  const struct {
    int32_t team, first, second;
    size_t made;
  } rows[] = {
      {team, 9001, 9002, 2}, {team, 0, 9003, 1},           {team, 1, 9004, 1},    {team, held, 9005, 1},
      {team, 9006, 9006, 1}, {team, INT32_MIN + 5, -2, 0}, {held, 9007, 9008, 0}, {4242, 9009, 9010, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.team) + " " + std::to_string(row.first) + " " + std::to_string(row.second));
    node->created.clear();
    qzMPCreateCarData data;
    data.team = row.team;
    data.cars[0] = row.first;
    data.cars[1] = row.second;
    LogCapture log;
    qzMPCreateCarBytes bytes = EncodeMPCreateCar(data);
    ASSERT_TRUE(::DeliverAsClient(&scene, RelayedFrame{node->GetId(), qzMPCreateCarMessageMessage.id,
                                                       std::vector<uint8_t>(bytes.begin(), bytes.end())}));
    EXPECT_EQ(node->created.size(), row.made);
    EXPECT_EQ(log.Count("qzMPCreateCarMessage"), row.made == 2 ? 0 : 1) << log.All();
  }
}

// Both messages travel only from the host, to an entity that takes them, at
// their exact sizes; what the host frames the client decodes to the same
// record.
TEST_F(MPNodes, BothMessagesCrossFromHostToClientAtTheirSizesAndDecodeAsSent) {
  auto* node = Add(new qzMPCreateCar);
  Probe* probe = AddProbe();
  qzMPCreateCarData cars;
  cars.team = -7;
  for (int32_t i = 0; i < kMPTeamSlots; ++i) {
    cars.locations[static_cast<size_t>(i)] = 1000 + i;
    cars.cars[static_cast<size_t>(i)] = INT32_MIN + i;
  }
  const qzMPActionData action{kMPEndGame, -5, 123456789};
  const qzMPCreateCarBytes carBytes = EncodeMPCreateCar(cars);
  const qzMPActionBytes actionBytes = EncodeMPAction(action);
  qzMPCreateCarData carsBack;
  qzMPActionData actionBack;
  ASSERT_TRUE(DecodeMPCreateCar(carBytes.data(), kMPCreateCarSize, carsBack));
  ASSERT_TRUE(DecodeMPAction(actionBytes.data(), kMPActionSize, actionBack));
  EXPECT_EQ(carsBack.team, cars.team);
  EXPECT_EQ(carsBack.locations, cars.locations);
  EXPECT_EQ(carsBack.cars, cars.cars);
  EXPECT_EQ(actionBack.kind, action.kind);
  EXPECT_EQ(actionBack.value, action.value);
  EXPECT_EQ(actionBack.entity, action.entity);
  // The independent description reads and builds the same bytes.
  std::string locations, carIds;
  for (int32_t i = 0; i < kMPTeamSlots; ++i) {
    locations += (i ? "," : "") + std::to_string(cars.locations[static_cast<size_t>(i)]);
    carIds += (i ? "," : "") + std::to_string(cars.cars[static_cast<size_t>(i)]);
  }
  const char* source = std::getenv("CORVANTIS_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string formats = std::string("/usr/bin/python3 '") + source + "/tests/multiplayer/net/net_formats.py' ";
  EXPECT_EQ(CommandOutput(formats + "build mpcreatecar team=-7 locations=" + locations + " cars=" + carIds),
            HexLine(carBytes.data(), carBytes.size()));
  EXPECT_EQ(CommandOutput(formats + "parse mpaction " + HexLine(actionBytes.data(), actionBytes.size())),
            "kind=6\nvalue=-5\nentity=123456789\n");

  const struct {
    const qzTypeRecord& message;
    int32_t size;
  } messages[] = {{qzMPCreateCarMessageMessage, kMPCreateCarSize}, {qzMPActionMessageMessage, kMPActionSize}};
  for (const auto& m : messages) {
    SCOPED_TRACE(qzWideToUtf8(m.message.name));
    const auto check = [&](qzNetDirection direction, int32_t target, int32_t size) {
      return CheckWireFrame(direction, &scene, target, m.message.id, size, 0).refusal;
    };
    EXPECT_EQ(check(qzNetDirection::ToClient, node->GetId(), m.size), qzWireRefusal::None);
    EXPECT_EQ(check(qzNetDirection::ToClient, node->GetId(), m.size - 1), qzWireRefusal::WrongSize);
    EXPECT_EQ(check(qzNetDirection::ToClient, node->GetId(), m.size + 1), qzWireRefusal::WrongSize);
    EXPECT_EQ(check(qzNetDirection::ToHost, node->GetId(), m.size), qzWireRefusal::WrongDirection);
    EXPECT_EQ(check(qzNetDirection::ToClient, 1, m.size), qzWireRefusal::WrongTarget);
    EXPECT_EQ(check(qzNetDirection::ToClient, probe->GetId(), m.size), qzWireRefusal::NotHandled);
  }
  EXPECT_FALSE(DecodeMPAction(actionBytes.data(), kMPActionSize - 1, actionBack));
  EXPECT_FALSE(DecodeMPCreateCar(carBytes.data(), kMPCreateCarSize + 1, carsBack));
}

// An action goes to each subject that takes it, else to the entities the
// subject stands for; without subjects to the activator. The host sends each
// delivery to the clients addressed alike, and the payload carries the last
// entity of the entity source. The node then fires as itself.
TEST_F(MPNodes, AnActionReachesSubjectsOrTheirEntitiesAndTheHostSendsEachDelivery) {
  auto* host = static_cast<qzNetHostNode*>(session->Scene());
  RelayingConnection net(*host);
  session->hostScene = host;
  auto* team = Add(new qzMPCreateCar);
  auto* first = Add(new qzMPCreateCar);
  auto* second = Add(new qzMPCreateCar);
  Probe* standing = AddProbe();
  standing->answers = true;
  standing->stands = {first->GetId(), second->GetId()};
  Probe* source = AddProbe();
  source->answers = true;
  source->stands = {11, 4321};
  Probe* next = AddProbe();
  auto* action = Add(new qzMPAction);
  action->subjects = {team->GetId(), 777777, standing->GetId()};
  action->entitySource = source->GetId();
  action->value = 5;
  action->targets = {next->GetId()};
  Trigger(action, 99);
  EXPECT_EQ(team->score, 5);
  EXPECT_EQ(first->score, 5);
  EXPECT_EQ(second->score, 5);
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{next->GetId(), action->GetId()}}));
  const qzMPActionBytes bytes = EncodeMPAction({kMPAddScore, 5, 4321});
  const std::vector<uint8_t> payload(bytes.begin(), bytes.end());
  const int32_t id = qzMPActionMessageMessage.id;
  EXPECT_EQ(net.Sent(),
            (std::vector<RelayedFrame>{
                {team->GetId(), id, payload}, {first->GetId(), id, payload}, {second->GetId(), id, payload}}));

  // No subjects: the activator; no source: entity 0. A disabled node does nothing.
  action->subjects.clear();
  action->entitySource = 0;
  action->kind = kMPDelScore;
  action->value = 2;
  Trigger(action, first->GetId());
  EXPECT_EQ(first->score, 3);
  Send1(action, qzTriggerDisableMessage);
  Trigger(action, first->GetId());
  EXPECT_EQ(first->score, 3);
  const qzMPActionBytes taken = EncodeMPAction({kMPDelScore, 2, 0});
  const std::vector<RelayedFrame> all = net.Sent();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[3], (RelayedFrame{first->GetId(), id, std::vector<uint8_t>(taken.begin(), taken.end())}));
  EXPECT_EQ(deliveries.size(), 2u);
  session->hostScene = nullptr;
}

// The scores show in pass 31 while Tab is held or the game has ended, only
// with two teams or more: two columns 400 apart, rows 300 apart from 100; a
// list entry that names no create-car node keeps its place.
TEST_F(MPNodes, TheScoreMenuLaysOutTeamsInTwoColumnsAndNeedsTwoTeams) {
  auto* menu = Add(new qzMPScoreMenu);
  qzMPCreateCar* teams[3];
  const char16_t* names[3] = {u"Reds", u"Blues", u"Greens"};
  for (int i = 0; i < 3; ++i) {
    teams[i] = Add(new qzMPCreateCar);
    teams[i]->teamName = names[i];
    teams[i]->score = 10 * i - 5;
  }
  menu->teams = {teams[0]->GetId()};
  EXPECT_TRUE(menu->ScoreLines(true).empty()) << "one team";
  menu->teams = {teams[0]->GetId(), AddProbe()->GetId(), teams[1]->GetId(), teams[2]->GetId()};
  EXPECT_TRUE(menu->ScoreLines(false).empty()) << "neither Tab nor the end";
  const std::vector<qzMPScoreMenu::Line> lines = menu->ScoreLines(true);
  const struct {
    const char16_t* text;
    float x, y;
  } expected[] = {{u"Reds", 80, 100}, {u"-5", 280, 100},     {u"Blues", 80, 400},
                  {u"5", 280, 400},   {u"Greens", 480, 400}, {u"15", 680, 400}};
  ASSERT_EQ(lines.size(), std::size(expected));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].text, expected[i].text) << i;
    EXPECT_EQ(lines[i].x, expected[i].x) << i;
    EXPECT_EQ(lines[i].y, expected[i].y) << i;
  }
  Act(menu, kMPAddKill, 1);
  EXPECT_EQ(menu->ScoreLines(false).size(), lines.size()) << "any action ends the game and shows the scores";
}

// The fields in file order with their defaults; before version 19 an action
// held one subject, taken only when set.
TEST_F(MPNodes, FilesLoadTheFieldsAndOldActionsTheirOneSubject) {
  Load("roots c m a\nnode c qzMPCreateCar\nnode m qzMPScoreMenu\nnode a qzMPAction\n");
  auto* fresh = Nth<qzMPCreateCar>(0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->health, 1000.0f);
  EXPECT_EQ(fresh->maxHealth, 1000.0f);
  EXPECT_EQ(fresh->priority, 0.5f);
  EXPECT_EQ(fresh->velocity.Length(), 0.0f);
  EXPECT_EQ(Nth<qzMPAction>(2)->value, 1);
  EXPECT_EQ(Nth<qzMPAction>(2)->kind, 0);
  Wipe();

  const std::string mission =
      "roots c m\nnode c qzMPCreateCar\n velocity 1 2 3\n health 10\n maxHealth 20\n horn 1\n lights 1\n"
      " driver \"Models\\\\D.QZM\"\n priority 0.25\n randomLocations 1\n locations t u\n targets a\n"
      "node t qzTriggerTarget\nnode u qzTriggerTarget\n"
      "node a qzMPAction\n subject c\n subjects c m\n entitySource t\n kind 6\n value -3\n"
      "node m qzMPScoreMenu\n teamNodes c c\n";
  for (int32_t version : {18, 19, 35}) {
    SCOPED_TRACE(version);
    Wipe();
    scene.SetNextId(kFirstId);
    const std::vector<uint8_t> bytes = Mission("version " + std::to_string(version) + "\n" + mission);
    const std::vector<int32_t> roots = LoadBytes(bytes);
    auto* c = Nth<qzMPCreateCar>(0);
    auto* t = Nth<qzTriggerTarget>(1);
    auto* u = Nth<qzTriggerTarget>(2);
    auto* a = Nth<qzMPAction>(3);
    auto* m = Nth<qzMPScoreMenu>(4);
    ASSERT_TRUE(c && t && u && a && m);
    EXPECT_EQ(c->velocity.z, 3.0f);
    EXPECT_EQ(c->health, 10.0f);
    EXPECT_EQ(c->maxHealth, 20.0f);
    EXPECT_EQ(c->horn, 1);
    EXPECT_EQ(c->lights, 1);
    EXPECT_EQ(c->driverModel, u"Models\\D.QZM");
    EXPECT_EQ(c->priority, 0.25f);
    EXPECT_EQ(c->randomLocations, 1);
    EXPECT_EQ(c->locations, (std::vector<int32_t>{t->GetId(), u->GetId()}));
    const std::vector<int32_t> subjects =
        version < 19 ? std::vector<int32_t>{c->GetId()} : std::vector<int32_t>{c->GetId(), m->GetId()};
    EXPECT_EQ(a->subjects, subjects);
    EXPECT_EQ(a->entitySource, t->GetId());
    EXPECT_EQ(a->kind, 6);
    EXPECT_EQ(a->value, -3);
    EXPECT_EQ(m->teams, (std::vector<int32_t>{c->GetId(), c->GetId()}));
    if (version == 35) EXPECT_EQ(Save(roots), bytes) << "saved as read";
  }
  // An old action whose one subject is null has none.
  Wipe();
  scene.SetNextId(kFirstId);
  Load("version 18\nroots a\nnode a qzMPAction\n kind 1\n");
  ASSERT_NE(Nth<qzMPAction>(0), nullptr);
  EXPECT_TRUE(Nth<qzMPAction>(0)->subjects.empty());
  EXPECT_EQ(Nth<qzMPAction>(0)->kind, 1);
}

// The end of the game shows the scores for ten seconds, then the main menu
// goes up once: pushed on every later update too, it stacked itself frame
// after frame over the game.
class MPScoreMenuEnd : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    BuildFrontEnd();
    engine.SetMLP(session.get(), false);
  }
};

TEST_F(MPScoreMenuEnd, TheEndShowsTheScoresTenSecondsThenPushesTheMainMenuOnce) {
  ASSERT_NE(GetMainMenu(), nullptr);
  auto* menu = Add(new qzMPScoreMenu);
  menu->teams = {Add(new qzMPCreateCar)->GetId(), Add(new qzMPCreateCar)->GetId()};
  float dt = 0.125f;  // exact in binary: 80 steps are ten seconds
  for (int i = 0; i < 10; ++i) menu->HandleMessage(qzUpdateMessage.id, &dt, 4, 0);
  const size_t depth = engine.MLPStack().size();
  EXPECT_EQ(engine.CurrentMLP(), session.get()) << "nothing before the end";

  qzMPActionBytes end = EncodeMPAction({kMPEndGame, 0, 0});
  menu->HandleMessage(qzMPActionMessageMessage.id, end.data(), kMPActionSize, 0);
  for (int i = 0; i < 80; ++i) menu->HandleMessage(qzUpdateMessage.id, &dt, 4, 0);
  EXPECT_EQ(engine.CurrentMLP(), session.get()) << "ten seconds of scores";
  EXPECT_FALSE(menu->ScoreLines(false).empty());
  menu->HandleMessage(qzUpdateMessage.id, &dt, 4, 0);
  EXPECT_EQ(engine.CurrentMLP(), GetMainMenu());
  EXPECT_EQ(engine.MLPStack().size(), depth + 1);
  for (int i = 0; i < 40; ++i) menu->HandleMessage(qzUpdateMessage.id, &dt, 4, 0);
  EXPECT_EQ(engine.MLPStack().size(), depth + 1) << "pushed once";
}

}  // namespace
