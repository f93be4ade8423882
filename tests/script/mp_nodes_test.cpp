// Network team games: the team every machine holds, the car-creation node,
// the score and end-game actions and the score menu.
#include "script/mp_nodes.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "multiplayer/net/net_client.h"
#include "multiplayer/net/wire_table.h"
#include "script/mp_team.h"
#include "script/trigger_target.h"
#include "tests/script/script_fixture.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/car/car_gadgets.h"
#include "vehicles/car/car_messages.h"
#include "vehicles/drivers/human_driver.h"
#include "vehicles/drivers/player.h"

namespace {

std::vector<qzMPTeamPlayer> Players(int count) {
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

using MPTeam = ScriptTest;

// Every machine makes the team under the same ID; an ID it cannot hold
// makes nothing rather than a second entity under a taken ID, and a team
// too large for the creation message keeps its first 32 records.
TEST_F(MPTeam, IsMadeUnderItsIdAndKeepsAtMost32Records) {
  qzMPTeam* team = qzMPTeam::Create(scene, 7000, u"Contact1", Players(40));
  ASSERT_NE(team, nullptr);
  EXPECT_EQ(scene.FindEntity(7000), team);
  EXPECT_EQ(team->name, u"Contact1");
  ASSERT_EQ(team->Players().size(), qzMPTeam::kMaxPlayers);
  EXPECT_EQ(team->Players().front().clientId, 100);
  EXPECT_EQ(team->Players().back().clientId, 131);
  EXPECT_EQ(team->Players().back().name, u"Player 32");

  LogCapture log;
  EXPECT_EQ(qzMPTeam::Create(scene, 7000, u"Again", Players(1)), nullptr);
  EXPECT_EQ(qzMPTeam::Create(scene, 1, u"Reserved", Players(1)), nullptr);
  EXPECT_EQ(scene.FindEntity(7000), team);
  EXPECT_EQ(scene.FindEntity(1), nullptr);
  EXPECT_EQ(log.Count("cannot hold the team"), 2) << log.All();

  qzMPTeam* fresh = qzMPTeam::Create(scene, 0, u"New", {});
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetId(), kFirstId);
  EXPECT_TRUE(fresh->Players().empty());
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
    session->hostScene = nullptr;
    session->clientScene = nullptr;
    Wipe();
    session->client.reset();
    ClearCarCatalogue();
    ScriptFolderTest::TearDown();
  }
  // Drivers take their players and players their cars with them: owners go
  // first, and the scene is asked again after each deletion.
  void Wipe() {
    scene.DeletePending();
    const auto first = [this](auto* kind) -> qzEntity* {
      for (const auto& entry : Nodes())
        if (dynamic_cast<decltype(kind)>(entry.second)) return entry.second;
      return nullptr;
    };
    while (qzEntity* e = first(static_cast<qzDriver*>(nullptr))) scene.DeleteEntity(e);
    while (qzEntity* e = first(static_cast<qzPlayer*>(nullptr))) scene.DeleteEntity(e);
    while (qzEntity* e = first(static_cast<qzCar*>(nullptr))) scene.DeleteEntity(e);
    for (auto nodes = Nodes(); !nodes.empty(); nodes = Nodes()) scene.DeleteEntity(nodes.begin()->second);
  }
  template <class T>
  T* Add(T* node) {
    scene.AddEntity(node);
    return node;
  }
  template <class T>
  std::vector<T*> All() {
    std::vector<T*> found;
    for (const auto& entry : Nodes())
      if (auto* t = dynamic_cast<T*>(entry.second)) found.push_back(t);
    return found;
  }
  qzCar* Car(int32_t id) { return dynamic_cast<qzCar*>(scene.FindEntity(id)); }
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

// Players take the locations in turn, each once before any is used again;
// every player gets a car, a player and a driver, a human one only for the
// record of this machine.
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

// The activator when it is a team; else the game's team; with none at all
// the node only fires its targets. A disabled node does nothing.
TEST_F(MPNodes, TheTeamIsTheActivatorElseTheGamesAndWithoutOneTheNodeOnlyFires) {
  auto* node = Add(new qzMPCreateCar);
  Probe* next = AddProbe();
  node->targets = {next->GetId()};
  Trigger(node, next->GetId());
  EXPECT_TRUE(node->created.empty());
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{next->GetId(), node->GetId()}}));

  qzMPTeam* game = Team({7}, u"Game");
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

}  // namespace
