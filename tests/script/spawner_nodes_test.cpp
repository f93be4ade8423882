// The street spawners on the sample city: walkers in the camera's view,
// traffic round the player's viewpoint, parked cars at the city's "PARKED"
// markers, one member a step, members back in the pool once nothing keeps
// them, and a client whose traffic and parked cars follow the host's records.
#include "script/spawner_nodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "characters/ambient_ped.h"
#include "effects/messages/entity_messages.h"
#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "engine/maths/matrix.h"
#include "multiplayer/net/net_client_node.h"
#include "render/models/skeleton.h"
#include "script/messages/spawner_messages.h"
#include "script/trigger_messages.h"
#include "tests/script/script_city_fixture.h"
#include "tests/support/log_capture.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/player.h"
#include "vehicles/drivers/traffic_driver.h"
#include "world/session/game.h"

namespace {

// Hears what a spawner passes on to its listeners.
class SpawnerKillListener : public qzEntity {
  QZ_DECLARE_TYPE(SpawnerKillListener)

 public:
  bool CanHandle(int32_t id) override { return id == qzEntityKilledMessage.id; }
  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t) override {
    if (id != qzEntityKilledMessage.id || size < static_cast<int32_t>(sizeof(qzEntityKilled))) return 0;
    heard.push_back(*static_cast<qzEntityKilled*>(data));
    return 1;
  }
  std::vector<qzEntityKilled> heard;
};

float HorizontalApart(const qzVector3& a, const qzVector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

qzVector3 CarPlace(const qzCar* car) {
  qzVector3 p;
  car->GetPosition(p);
  return p;
}

class SpawnerCity : public ScriptCityTest {
 protected:
  void SetUp() override {
    ScriptCityTest::SetUp();
    if (HasFatalFailure()) return;
    game = new qzGame;
    Scene().AddEntity(game);
    session->currentGame = game;
    // The game object made its own camera the scene's: the tests move theirs.
    World().camera = &camera;
    // 25 above the west street's south end, looking north (a camera without
    // a turn looks along -z).
    Look(qzVector3(0.0f, 0.0f, 250.0f), qzQuaternion());
  }
  void TearDown() override {
    session->hostScene = nullptr;
    session->clientScene = nullptr;
    Wipe();
    ScriptCityTest::TearDown();
  }
  void Look(const qzVector3& from, const qzQuaternion& turn) {
    camera.SetPosition(from);
    camera.SetOrientation(turn);
    camera.Update();
  }
  // Drivers take their players and players their cars: owners go first.
  void Wipe() {
    Scene().DeletePending();
    const auto first = [this](auto* kind) -> qzEntity* {
      for (const auto& entry : Scene().Entities())
        if (dynamic_cast<decltype(kind)>(entry.second)) return entry.second;
      return nullptr;
    };
    while (qzEntity* e = first(static_cast<qzDriver*>(nullptr))) Scene().DeleteEntity(e);
    while (qzEntity* e = first(static_cast<qzPlayer*>(nullptr))) Scene().DeleteEntity(e);
    while (qzEntity* e = first(static_cast<qzCar*>(nullptr))) Scene().DeleteEntity(e);
    while (qzEntity* e = first(static_cast<qzTrigger*>(nullptr))) Scene().DeleteEntity(e);
  }
  template <class T>
  T* LoadOne(const std::string& description) {
    const std::vector<int32_t> roots = LoadMission(description);
    return roots.empty() ? nullptr : Node<T>(roots[0]);
  }
  static std::vector<int32_t> Answer(qzEntity* node) {
    std::vector<int32_t> out;
    node->HandleMessage(qzGetTriggerTargetMessage.id, &out, sizeof out, 0);
    return out;
  }
  int Count(const char* typeName) {
    int n = 0;
    for (const auto& entry : Scene().Entities()) {
      qzWideString name;
      entry.second->GetTypeName(name);
      n += qzWideToUtf8(name) == typeName ? 1 : 0;
    }
    return n;
  }
  void ViewpointAt(const qzVector3& at) {
    game->placements.clear();
    qzPlacementRecord record;
    record.position = at;
    game->placements.push_back(record);
  }
  template <class T>
  static void Send(qzEntity* node, const qzTypeRecord& message, T record) {
    node->HandleMessage(message.id, &record, sizeof record, 0);
  }

  qzGame* game = nullptr;
};

const char* const kSpawnerWalkers =
    "roots w\nnode w qzSpawnPedestrians\n spawnIn 600\n spawnOut 120\n remove 800\n count 16\n fullStart 1\n";
const char* const kSpawnerTraffic = "roots t\nnode t qzSpawnTraffic\n count 4\n fullStart 1\n";

TEST_F(SpawnerCity, AFullStartPutsWalkersInTheCamerasViewBetweenSpawnOutAndSpawnIn) {
  auto* node = LoadOne<qzSpawnPedestrians>(kSpawnerWalkers);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->PoolSize(), 16u) << "the pool is built at load";
  EXPECT_EQ(Count("qzAmbientPed"), 0) << "nobody walks before the node fires";
  Trigger(node, 1);
  // The sensor keeps a walker's length three times over clear of others (the
  // hookers in the start view among them), which leaves few of the sample
  // city's pavement nodes open at once.
  const std::vector<qzAmbientPed*> walkers = node->Active();
  EXPECT_GE(walkers.size(), 2u);
  EXPECT_EQ(walkers.size() + node->PoolSize(), 16u);
  std::vector<int32_t> expected;
  for (qzAmbientPed* w : walkers) {
    expected.push_back(w->GetId());
    EXPECT_EQ(w->state, qzSmartPed::kWalk);
    EXPECT_TRUE(w->type->kindFlags & qzPedOrdinary);
    EXPECT_GE(w->laneOffset, 5.0f);
    EXPECT_LE(w->laneOffset, 10.0f);
    const float away = HorizontalApart(w->fromNode->position, camera.Position());
    EXPECT_GT(away, 120.0f);
    EXPECT_LT(away, 600.0f);
    qzSpawnRegion view;
    view.maxDistanceSq = 1e12f;
    view.useFrustum = 1;
    view.frustum = camera.Frustum();
    EXPECT_TRUE(SpawnRegionContains(w->fromNode->position, view)) << "picked in the camera's view";
  }
  // Active walkers first, then the pooled ones.
  const std::vector<int32_t> answer = Answer(node);
  ASSERT_EQ(answer.size(), 16u);
  EXPECT_EQ(std::vector<int32_t>(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(expected.size())),
            expected);
}

// A game folder that counts the files it opens by path.
class OpenCountingFolder : public qzFolderSource {
 public:
  explicit OpenCountingFolder(std::map<std::string, int>& opens) : opens_(opens) {}
  qzReadStream* Open(const qzWideString& path) const override {
    ++opens_[qzWideToUtf8(path)];
    return qzFolderSource::Open(path);
  }

 private:
  std::map<std::string, int>& opens_;
};

// A spawner builds its whole pool while the mission loads, up to 1,024
// walkers: each reading its type's skeleton file anew made a small mission
// load for seconds. The file is read once for all of them, and each walker
// still poses a skeleton of its own over the bones they share.
TEST_F(SpawnerCity, AThousandWalkersReadTheirTypesSkeletonOnceAndEachPosesItsOwn) {
  std::map<std::string, int> opens;
  qzFileSystem::RemoveAllSources();
  qzFileSystem::AddSource(new OpenCountingFolder(opens));
  auto* node = LoadOne<qzSpawnPedestrians>(
      "roots w\nnode w qzSpawnPedestrians\n spawnIn 600\n spawnOut 120\n remove 800\n count 1024\n fullStart 1\n");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->PoolSize(), 1024u);
  EXPECT_EQ(opens["Pedestrians\\BOB\\Body.QZSK"], 1) << "the only ordinary type's skeleton, once";

  Trigger(node, 1);
  const std::vector<qzAmbientPed*> walkers = node->Active();
  ASSERT_GE(walkers.size(), 2u);
  const qzSkeleton& a = *walkers[0]->Skeleton();
  const qzSkeleton& b = *walkers[1]->Skeleton();
  EXPECT_EQ(&a.Roots(), &b.Roots()) << "one set of bones";
  ASSERT_GT(a.BoneCount(), 0);
  const auto pose = [](const qzSkeleton& skeleton) {
    std::vector<float> values;
    for (int32_t i = 0; i < skeleton.BoneCount(); ++i)
      for (const auto& row : skeleton.BoneMatrix(i).m) values.insert(values.end(), std::begin(row), std::end(row));
    return values;
  };
  const std::vector<float> aBefore = pose(a), bBefore = pose(b);
  walkers[0]->Skeleton()->Advance(0.4f);
  EXPECT_NE(pose(a), aBefore) << "the walker advanced moves";
  EXPECT_EQ(pose(b), bBefore) << "the other keeps its own pose";
}

// Without viewers the walkers' zone is the game camera's: a walker the
// widened camera still sees stays, however far; once the camera turns away
// and it is beyond the remove distance it goes back to the pool.
// What the mission editor reads a spawner with: the saved fields alone.
template <class Spawner>
class SpawnerFieldsOnly : public Spawner {
 public:
  void Load(qzSerializeLoad* reader) override { this->LoadFields(reader); }
};

// Reading the fields builds no pool: a spawner opened in the editor over a
// running game must not put its cars and walkers into the game's world.
TEST_F(SpawnerCity, ReadingTheFieldsAloneBuildsNoPoolOverARunningGame) {
  ASSERT_NE(g_gameSession, nullptr);
  auto read = [this](const std::string& description, qzNodeFactory& factory) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WriteMission(description, bytes, error)) << error;
    qzMemoryReadStream stream(u"Scripts\\Test.qzScript", bytes.data(), static_cast<int32_t>(bytes.size()));
    qzSerializeLoad reader;
    reader.scene = &Scene();
    reader.RegisterFactory(&factory);
    std::vector<int32_t> roots;
    reader.LoadStream(stream, roots, true);
    return roots.empty() ? nullptr : Scene().FindEntity(roots[0]);
  };
  const int carsBefore = Count("qzCar");
  qzNodeFactoryOf<SpawnerFieldsOnly<qzSpawnPedestrians>> walkerFields;
  auto* walkers = dynamic_cast<qzSpawnPedestrians*>(read(kSpawnerWalkers, walkerFields));
  ASSERT_NE(walkers, nullptr);
  EXPECT_EQ(walkers->settings.count, 16);
  EXPECT_EQ(walkers->settings.spawnIn, 600.0f);
  EXPECT_EQ(walkers->PoolSize(), 0u);
  qzNodeFactoryOf<SpawnerFieldsOnly<qzSpawnTraffic>> trafficFields;
  auto* traffic = dynamic_cast<qzSpawnTraffic*>(read(kSpawnerTraffic, trafficFields));
  ASSERT_NE(traffic, nullptr);
  EXPECT_EQ(traffic->settings.count, 4);
  EXPECT_TRUE(traffic->Pool().empty());
  EXPECT_TRUE(traffic->ParkedCars().empty());
  EXPECT_EQ(Count("qzCar"), carsBefore);
  // The game's own load of the same record still builds it.
  auto* loaded = LoadOne<qzSpawnTraffic>(kSpawnerTraffic);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Pool().size(), 4u);
}

TEST_F(SpawnerCity, WalkersStayInTheCamerasViewBeyondTheRemoveDistanceAndGoOnceItTurnsAway) {
  auto* node = LoadOne<qzSpawnPedestrians>(kSpawnerWalkers);
  ASSERT_NE(node, nullptr);
  Trigger(node, 1);
  const size_t before = node->Active().size();
  ASSERT_GT(before, 0u);
  // 1500 back down the street, looking the same way: every walker is more
  // than 800 off and still in view.
  Look(qzVector3(0.0f, 0.0f, 1750.0f), qzQuaternion());
  Step();
  ASSERT_EQ(node->Zones().regions.size(), 1u);
  EXPECT_EQ(node->Zones().regions[0].centre.z, 1750.0f) << "the zone follows the camera";
  for (qzAmbientPed* w : node->Active()) EXPECT_GT(HorizontalApart(w->GetPosition(), camera.Position()), 800.0f);
  EXPECT_GE(node->Active().size(), before);
  // Turned round: nothing sees them and none is near.
  Look(qzVector3(0.0f, 0.0f, 1750.0f), qzQuaternion(0.0f, 1.0f, 0.0f, 0.0f));
  Step();
  EXPECT_EQ(node->Active().size(), 0u);
  EXPECT_EQ(node->PoolSize(), 16u);
  EXPECT_EQ(Count("qzAmbientPed"), 0) << "out of the scene";
}

// Fired without a full start, a spawner brings at most one member into the
// world each step, and starts with none.
TEST_F(SpawnerCity, ANodeFiredWithoutFullStartFillsTheWorldOneMemberAStep) {
  const char* const rows[] = {
      "roots w\nnode w qzSpawnPedestrians\n spawnIn 600\n spawnOut 120\n count 6\n fullStart 0\n",
      "roots t\nnode t qzSpawnTraffic\n count 3\n fullStart 0\n",
  };
  for (const char* row : rows) {
    SCOPED_TRACE(row);
    Wipe();
    const std::vector<int32_t> roots = LoadMission(row);
    ASSERT_EQ(roots.size(), 1u);
    qzEntity* node = Scene().FindEntity(roots[0]);
    const auto active = [node]() -> size_t {
      if (auto* walkers = dynamic_cast<qzSpawnPedestrians*>(node)) return walkers->Active().size();
      return dynamic_cast<qzSpawnTraffic*>(node)->Active().size();
    };
    Trigger(node, 1);
    EXPECT_EQ(active(), 0u);
    size_t last = 0;
    for (int step = 0; step < 40; ++step) {
      Step();
      const size_t now = active();
      EXPECT_LE(now, last + 1) << "step " << step;
      last = now;
    }
    EXPECT_GE(last, 2u);
  }
}

TEST_F(SpawnerCity, ATrafficNodeUsesItsOwnDistancesWhateverTheFileHolds) {
  auto* node = LoadOne<qzSpawnTraffic>(
      "roots t\nnode t qzSpawnTraffic\n spawnIn 500\n spawnOut 100\n remove 300\n count 2\n fullStart 0\n");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->settings.spawnIn, 1500.0f);
  EXPECT_EQ(node->settings.spawnOut, 1000.0f);
  EXPECT_EQ(node->settings.remove, 2000.0f);
  Trigger(node, 1);
  Step();
  ASSERT_EQ(node->Zones().regions.size(), 1u) << "the camera's, with no viewpoint";
  EXPECT_EQ(node->Zones().regions[0].maxDistanceSq, 1500.0f * 1500.0f);
  EXPECT_EQ(node->Zones().regions[0].minDistanceSq, 1000.0f * 1000.0f);
  EXPECT_EQ(node->Zones().regions[0].useFrustum, 0);
  auto* walkers = LoadOne<qzSpawnPedestrians>(
      "roots w\nnode w qzSpawnPedestrians\n spawnIn 500\n spawnOut 100\n remove 300\n count 0\n");
  ASSERT_NE(walkers, nullptr);
  EXPECT_EQ(walkers->settings.spawnIn, 500.0f) << "the walkers keep the file's";
}

// Traffic comes into the world between 1000 and 1500 from the player's
// viewpoint, each car with a traffic driver; when the viewpoint leaves the
// city every car goes back to the pool without its driver, and cars come
// again, one a step, round the viewpoint's new place.
TEST_F(SpawnerCity, TrafficFillsRoundTheViewpointAndGoesBackToThePoolWhenItLeaves) {
  ViewpointAt(qzVector3(0.0f, -25.0f, 250.0f));
  auto* node = LoadOne<qzSpawnTraffic>(kSpawnerTraffic);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->Pool().size(), 4u);
  const int players = Count("qzPlayer");
  Trigger(node, 1);
  const std::vector<qzCar*> cars = node->Active();
  ASSERT_GE(cars.size(), 1u);
  EXPECT_EQ(Count("qzTrafficDriver"), static_cast<int>(cars.size()));
  for (qzCar* car : cars) {
    const float away = HorizontalApart(CarPlace(car), qzVector3(0.0f, -25.0f, 250.0f));
    EXPECT_GT(away, 1000.0f - 1.0f);
    EXPECT_LT(away, 1500.0f + 1.0f);
    EXPECT_EQ(car->dust, 0);
    EXPECT_NE(car->GetDriver(), nullptr);
  }
  Steps(20);
  EXPECT_EQ(node->Active().size() + node->Pool().size(), 4u);

  ViewpointAt(qzVector3(9000.0f, -25.0f, 9000.0f));
  Step();
  Scene().DeletePending();
  EXPECT_EQ(node->Active().size(), 0u);
  EXPECT_EQ(node->Pool().size(), 4u);
  EXPECT_EQ(Count("qzTrafficDriver"), 0) << "a car back in the pool loses its driver";
  EXPECT_EQ(Count("qzPlayer"), players) << "and the driver's player";
  for (qzCar* car : node->Pool()) EXPECT_EQ(car->GetScene(), nullptr);

  ViewpointAt(qzVector3(0.0f, -25.0f, 250.0f));
  Step();
  EXPECT_LE(node->Active().size(), 1u);
  Steps(20);
  EXPECT_GE(node->Active().size(), 1u) << "the pool's cars come back";
}

// The parked cars' types and colours, marker by marker, as the generator
// x 1664525 + 1013904223 from 0 gives them (worked out in python: the one
// type with a parked weight, and the colour draws all even).
TEST_F(SpawnerCity, TwoMachinesPlaceTheSameParkedCarsAtTheMarkers) {
  struct Marker {
    qzVector3 at;
    qzVector3 facing;
    int32_t colour;
  };
  const Marker markers[] = {{{170, -25, 314}, {1, 0, 0}, 0},
                            {{450, -25, 314}, {1, 0, 0}, 0},
                            {{614, -25, -20}, {0, 0, -1}, 0},
                            {{614, -25, -620}, {0, 0, -1}, 0}};
  std::vector<std::vector<float>> machines;
  for (int machine = 0; machine < 2; ++machine) {
    SCOPED_TRACE(machine);
    Wipe();
    OwningNetScene<qzNetClientNode> clientScene;
    if (machine == 1) session->clientScene = &clientScene;
    auto* node = LoadOne<qzSpawnTraffic>(kSpawnerTraffic);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Pool().size(), machine == 0 ? 4u : 0u) << "a client's pool comes from the host";
    const auto& parked = node->ParkedCars();
    ASSERT_EQ(parked.size(), 4u);
    std::vector<float> seen;
    for (size_t i = 0; i < parked.size(); ++i) {
      EXPECT_EQ(parked[i].position.x, markers[i].at.x);
      EXPECT_EQ(parked[i].position.z, markers[i].at.z);
      ASSERT_NE(parked[i].car, nullptr);
      EXPECT_EQ(parked[i].car->skin, markers[i].colour);
      EXPECT_EQ(parked[i].car->Type()->name, u"Scooter1");
      EXPECT_EQ(parked[i].car->soundsOff, 1);
      EXPECT_EQ(parked[i].car->lights, 0);
      EXPECT_FALSE(node->Placed(i));
      qzMatrix turn;
      parked[i].rotation.ToMatrix(turn);
      const qzVector3 forward = qzVector3(0.0f, 0.0f, 1.0f).TransformNormal(turn);
      EXPECT_NEAR(forward.x, markers[i].facing.x, 1e-5f);
      EXPECT_NEAR(forward.z, markers[i].facing.z, 1e-5f);
      seen.insert(seen.end(), {parked[i].position.x, parked[i].position.y, parked[i].position.z, parked[i].rotation.x,
                               parked[i].rotation.y, parked[i].rotation.z, parked[i].rotation.w,
                               static_cast<float>(parked[i].car->skin)});
    }
    machines.push_back(seen);
    session->clientScene = nullptr;
  }
  EXPECT_EQ(machines[0], machines[1]);
}

// Parked cars appear within spawn out (1000) of the viewpoint and leave
// beyond remove (2000), each under a fresh ID it took when placed.
TEST_F(SpawnerCity, ParkedCarsAppearNearTheViewpointAndLeaveFarFromIt) {
  ViewpointAt(qzVector3(0.0f, -25.0f, 250.0f));
  auto* node = LoadOne<qzSpawnTraffic>("roots t\nnode t qzSpawnTraffic\n count 0\n");
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->ParkedCars().size(), 4u);
  Step();
  EXPECT_FALSE(node->Placed(0)) << "nothing before the node fires";
  Trigger(node, 1);
  Step();
  // The fourth marker lies 1065 off the viewpoint.
  EXPECT_EQ(std::vector<bool>({node->Placed(0), node->Placed(1), node->Placed(2), node->Placed(3)}),
            std::vector<bool>({true, true, true, false}));
  const int32_t firstId = node->ParkedCars()[0].id;
  EXPECT_EQ(Scene().FindEntity(firstId), node->ParkedCars()[0].car);
  ViewpointAt(qzVector3(0.0f, -25.0f, 3000.0f));
  Step();
  for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(node->Placed(i)) << i;
  EXPECT_EQ(Scene().FindEntity(firstId), nullptr);
  ViewpointAt(qzVector3(0.0f, -25.0f, 250.0f));
  Step();
  EXPECT_TRUE(node->Placed(0));
  EXPECT_NE(node->ParkedCars()[0].id, firstId) << "a fresh ID each time";
}

// What a host tells its clients is checked against what the client's node
// holds: a record naming a pool, parked or type index out of range, a car
// that is (not) active or an ID in use is refused, with a warning naming
// the message, and changes nothing.
TEST_F(SpawnerCity, AClientRefusesTrafficRecordsThatNameWhatItDoesNotHold) {
  OwningNetScene<qzNetClientNode> clientScene;
  session->clientScene = &clientScene;
  auto* node = LoadOne<qzSpawnTraffic>("roots t\nnode t qzSpawnTraffic\n count 2\n");
  ASSERT_NE(node, nullptr);
  Send(node, qzTrafficCarPoolMessage, qzTrafficCarPool{0, 1});
  ASSERT_EQ(node->Pool().size(), 1u);
  Send(node, qzAddParkedMessage, qzAddParked{1, 900});
  ASSERT_TRUE(node->Placed(1));
  struct Row {
    const char* what;
    std::function<void()> send;
    const char* warning;
  };
  qzAddCarMessage badPool;
  badPool.poolIndex = 1;
  badPool.carId = 901;
  qzAddCarMessage usedId;
  usedId.carId = 900;
  qzAddCarMessage clientRange;  // a client numbers its own entities from the top bit
  clientRange.carId = static_cast<int32_t>(0x80000005u);
  qzAddCarMessage badRotation;
  badRotation.carId = 902;
  badRotation.rotation = qzQuaternion(0, 0, 0, 0);
  const Row rows[] = {
      {"type index",
       [&] {
         Send(node, qzTrafficCarPoolMessage, qzTrafficCarPool{7, 0});
       },
       "qzTrafficCarPool refused"},
      {"negative type",
       [&] {
         Send(node, qzTrafficCarPoolMessage, qzTrafficCarPool{-1, 0});
       },
       "qzTrafficCarPool refused"},
      {"colour",
       [&] {
         Send(node, qzTrafficCarPoolMessage, qzTrafficCarPool{0, 2});
       },
       "qzTrafficCarPool refused"},
      {"pool index", [&] { Send(node, qzAddCarMessageMessage, badPool); }, "qzAddCarMessage refused"},
      {"car ID in use", [&] { Send(node, qzAddCarMessageMessage, usedId); }, "qzAddCarMessage refused"},
      {"car ID in the client's range", [&] { Send(node, qzAddCarMessageMessage, clientRange); },
       "qzAddCarMessage refused"},
      {"rotation", [&] { Send(node, qzAddCarMessageMessage, badRotation); }, "qzAddCarMessage refused"},
      {"car not active", [&] { Send(node, qzDelCarMessageMessage, qzDelCarMessage{900}); }, "qzDelCarMessage refused"},
      {"parked index",
       [&] {
         Send(node, qzAddParkedMessage, qzAddParked{4, 903});
       },
       "qzAddParked refused"},
      {"parked already",
       [&] {
         Send(node, qzAddParkedMessage, qzAddParked{1, 904});
       },
       "qzAddParked refused"},
      {"parked ID in use",
       [&] {
         Send(node, qzAddParkedMessage, qzAddParked{2, 900});
       },
       "qzAddParked refused"},
      {"parked not placed", [&] { Send(node, qzDelParkedMessage, qzDelParked{0}); }, "qzDelParked refused"},
      {"parked far index", [&] { Send(node, qzDelParkedMessage, qzDelParked{-3}); }, "qzDelParked refused"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LogCapture log;
    row.send();
    EXPECT_EQ(log.Count(row.warning), 1) << log.All();
    EXPECT_EQ(node->Pool().size(), 1u);
    EXPECT_EQ(node->Active().size(), 0u);
    EXPECT_EQ(std::vector<bool>({node->Placed(0), node->Placed(1), node->Placed(2), node->Placed(3)}),
              std::vector<bool>({false, true, false, false}));
  }
  // The pool holds the node's count at most.
  Send(node, qzTrafficCarPoolMessage, qzTrafficCarPool{0, 0});
  LogCapture log;
  Send(node, qzTrafficCarPoolMessage, qzTrafficCarPool{0, 0});
  EXPECT_EQ(log.Count("qzTrafficCarPool refused"), 1);
  EXPECT_EQ(node->Pool().size(), 2u);
}

// The host builds its pool and tells its clients; its spawns, removals and
// parked cars reach them as records, which the client's copy of the node
// follows: the same cars under the same IDs at the same places.
TEST_F(SpawnerCity, AClientsTrafficAndParkedCarsFollowTheHostsRecords) {
  ViewpointAt(qzVector3(0.0f, -25.0f, 250.0f));
  const int32_t first = Scene().NextId();
  std::vector<RelayedFrame> frames;
  std::vector<int32_t> hostActive;
  std::vector<qzVector3> hostPlaces;
  std::vector<bool> hostParked;
  {
    RelayingHostScene host;
    session->hostScene = &host;
    auto* node = LoadOne<qzSpawnTraffic>(kSpawnerTraffic);
    ASSERT_NE(node, nullptr);
    Trigger(node, 1);
    Steps(3);
    ASSERT_GE(node->Active().size(), 1u);
    // The first car goes back to the pool: the viewpoint leaves and returns.
    ViewpointAt(qzVector3(9000.0f, -25.0f, 9000.0f));
    Step();
    ViewpointAt(qzVector3(0.0f, -25.0f, 250.0f));
    Steps(6);
    for (qzCar* car : node->Active()) {
      hostActive.push_back(car->GetId());
      hostPlaces.push_back(CarPlace(car));
    }
    for (size_t i = 0; i < 4; ++i) hostParked.push_back(node->Placed(i));
    frames = host.Sent();
    session->hostScene = nullptr;
  }
  ASSERT_FALSE(hostActive.empty());
  int pools = 0, adds = 0, dels = 0, parks = 0, unparks = 0;
  for (const RelayedFrame& frame : frames) {
    if (frame.target != first) continue;
    pools += frame.messageId == qzTrafficCarPoolMessage.id;
    adds += frame.messageId == qzAddCarMessageMessage.id;
    dels += frame.messageId == qzDelCarMessageMessage.id;
    parks += frame.messageId == qzAddParkedMessage.id;
    unparks += frame.messageId == qzDelParkedMessage.id;
  }
  EXPECT_EQ(pools, 4);
  EXPECT_GE(adds, 2);
  EXPECT_GE(dels, 1);
  EXPECT_EQ(parks, 6) << "three placed, taken away and placed again";
  EXPECT_EQ(unparks, 3);

  Wipe();
  OwningNetScene<qzNetClientNode> clientScene;
  session->clientScene = &clientScene;
  Scene().SetNextId(first);
  auto* node = LoadOne<qzSpawnTraffic>(kSpawnerTraffic);
  ASSERT_NE(node, nullptr);
  Scene().SetNextId(static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(node->Pool().size(), 0u);
  for (const RelayedFrame& frame : frames) {
    const bool ours = frame.target == first;
    const bool admitted = DeliverAsClient(frame);
    if (ours) EXPECT_TRUE(admitted) << frame;
  }
  std::vector<int32_t> clientActive;
  for (qzCar* car : node->Active()) clientActive.push_back(car->GetId());
  EXPECT_EQ(clientActive, hostActive);
  EXPECT_EQ(node->Active().size() + node->Pool().size(), 4u);
  std::vector<bool> clientParked;
  for (size_t i = 0; i < 4; ++i) clientParked.push_back(node->Placed(i));
  EXPECT_EQ(clientParked, hostParked);
  // Fired as every root is on every machine, and stepped with no viewpoint
  // near, the client's node decides nothing itself: it neither spawns (under
  // IDs of its own that the host's later records name) nor takes out or
  // parks; it follows the host.
  const int32_t nextId = Scene().NextId();
  Trigger(node, 1);
  ViewpointAt(qzVector3(9000.0f, -25.0f, 9000.0f));
  Steps(3);
  ViewpointAt(qzVector3(0.0f, -25.0f, 250.0f));
  Steps(3);
  std::vector<int32_t> after;
  for (qzCar* car : node->Active()) after.push_back(car->GetId());
  EXPECT_EQ(after, hostActive) << "a client's node decides nothing itself";
  clientParked.clear();
  for (size_t i = 0; i < 4; ++i) clientParked.push_back(node->Placed(i));
  EXPECT_EQ(clientParked, hostParked);
  EXPECT_EQ(Scene().NextId(), nextId) << "no ID of its own was taken";
}

TEST_F(SpawnerCity, TrafficPassesItsCarsDeathsToItsListenersOnce) {
  auto* node = LoadOne<qzSpawnTraffic>("roots t\nnode t qzSpawnTraffic\n count 1\n");
  ASSERT_NE(node, nullptr);
  auto* listener = new SpawnerKillListener;
  Scene().AddEntity(listener);
  qzEntityListener join(listener->GetId());
  for (int i = 0; i < 2; ++i) node->HandleMessage(qzAddEntityListenerMessage.id, &join, sizeof join, 0);
  EXPECT_EQ(node->Listeners(), std::vector<int32_t>{listener->GetId()});
  qzEntityKilled killed;
  killed.killer = 12;
  killed.killed = 34;
  node->HandleMessage(qzEntityKilledMessage.id, &killed, sizeof killed, 0);
  ASSERT_EQ(listener->heard.size(), 1u);
  EXPECT_EQ(listener->heard[0].killer, 12);
  EXPECT_EQ(listener->heard[0].killed, 34);
  node->HandleMessage(qzDelEntityListenerMessage.id, &join, sizeof join, 0);
  node->HandleMessage(qzEntityKilledMessage.id, &killed, sizeof killed, 0);
  EXPECT_EQ(listener->heard.size(), 1u);
}

// A member the scene deletes (a game reset, or anything else) leaves the
// spawner for good and is never touched again, however it goes: at once,
// after a broadcast, or deleted outright. The spawners look their members up
// again only once an entity has left the scene since the last look, so each
// row deletes a member right after a look; a spawner that missed the
// deletion would read the freed member at the next step.
TEST_F(SpawnerCity, AMemberTheSceneDeletesIsDroppedAndNeverTouched) {
  enum class Kind { kWalker, kTrafficCar, kParkedCar };
  enum class Deletion { kAtOnce, kAfterABroadcast, kOutright, kWithItsPlayer };
  struct Row {
    const char* mission;
    Kind kind;
    Deletion deletion;
  };
  const char* const walkers =
      "roots w\nnode w qzSpawnPedestrians\n spawnIn 600\n spawnOut 120\n remove 800\n count 2\n fullStart 1\n";
  const char* const traffic = "roots t\nnode t qzSpawnTraffic\n count 1\n fullStart 1\n";
  const char* const parked = "roots t\nnode t qzSpawnTraffic\n count 0\n";
  const Row rows[] = {
      {walkers, Kind::kWalker, Deletion::kAtOnce},   {walkers, Kind::kWalker, Deletion::kAfterABroadcast},
      {walkers, Kind::kWalker, Deletion::kOutright}, {traffic, Kind::kTrafficCar, Deletion::kWithItsPlayer},
      {parked, Kind::kParkedCar, Deletion::kAtOnce},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.mission << " deletion " << static_cast<int>(row.deletion));
    Wipe();
    ViewpointAt(qzVector3(0.0f, -25.0f, 250.0f));
    const std::vector<int32_t> roots = LoadMission(row.mission);
    ASSERT_EQ(roots.size(), 1u);
    qzEntity* node = Scene().FindEntity(roots[0]);
    auto* walkerNode = dynamic_cast<qzSpawnPedestrians*>(node);
    auto* trafficNode = dynamic_cast<qzSpawnTraffic*>(node);
    ASSERT_TRUE(walkerNode || trafficNode);
    Trigger(node, 1);
    Steps(3);
    // Asking for the members looks them all up: nothing leaves the scene
    // between that look and the deletion.
    qzEntity* member = nullptr;
    size_t held = 0;
    if (row.kind == Kind::kWalker) {
      ASSERT_GE(walkerNode->Active().size(), 1u);
      member = walkerNode->Active().back();
      held = 2;
    } else if (row.kind == Kind::kTrafficCar) {
      ASSERT_EQ(trafficNode->Active().size(), 1u);
      member = trafficNode->Active()[0];
      held = 1;
    } else {
      ASSERT_TRUE(trafficNode->Placed(0));
      member = trafficNode->ParkedCars()[0].car;
    }
    const int32_t id = member->GetId();
    switch (row.deletion) {
      case Deletion::kAtOnce: Scene().DeleteEntity(member); break;
      case Deletion::kAfterABroadcast:
        Scene().RaiseBroadcastDepth();
        Scene().DeleteEntity(member);
        Scene().LowerBroadcastDepth();
        Scene().DeletePending();
        break;
      case Deletion::kOutright: delete member; break;
      case Deletion::kWithItsPlayer: {
        // A player takes its car with it. The driver, which holds the car,
        // goes first, and the members are looked up again after it.
        qzDriver* driver = dynamic_cast<qzCar*>(member)->GetDriver();
        ASSERT_NE(driver, nullptr);
        qzPlayer* player = driver->player;
        ASSERT_NE(player, nullptr);
        Scene().DeleteEntity(driver);
        ASSERT_EQ(trafficNode->Active().size(), 1u);
        Scene().DeleteEntity(player);
        ASSERT_EQ(Scene().FindEntity(id), nullptr);
        break;
      }
    }
    Steps(3);
    const std::vector<int32_t> answer = Answer(node);
    EXPECT_EQ(std::count(answer.begin(), answer.end(), id), 0) << "the node no longer answers it";
    if (walkerNode) {
      EXPECT_EQ(walkerNode->Active().size() + walkerNode->PoolSize(), held - 1);
      for (qzAmbientPed* w : walkerNode->Active()) EXPECT_NE(w->GetId(), id);
    } else if (row.kind == Kind::kTrafficCar) {
      EXPECT_EQ(trafficNode->Active().size() + trafficNode->Pool().size(), held - 1);
    } else {
      EXPECT_FALSE(trafficNode->Placed(0));
      EXPECT_EQ(trafficNode->ParkedCars()[0].car, nullptr) << "nothing is left to place at the marker";
      EXPECT_TRUE(trafficNode->Placed(1)) << "the others stay";
    }
  }
}

// Without figures or a car catalogue the pools stay empty, so counts cost
// nothing here.
class SpawnerFiles : public ScriptTest {};

TEST_F(SpawnerFiles, ACountIsHeldToZeroToAThousandAndTwentyFourWithAWarningNamingTheFile) {
  struct Row {
    int32_t written;
    int32_t used;
    int warnings;
  };
  for (const char* cls : {"qzSpawnPedestrians", "qzSpawnTraffic"}) {
    for (const Row& row : {Row{16, 16, 0}, Row{-5, 0, 0}, Row{1024, 1024, 0}, Row{2000, 1024, 1}}) {
      SCOPED_TRACE(std::string(cls) + " " + std::to_string(row.written));
      LogCapture log;
      const std::vector<int32_t> roots =
          Load(std::string("roots n\nnode n ") + cls + "\n count " + std::to_string(row.written) + "\n");
      ASSERT_EQ(roots.size(), 1u);
      qzEntity* node = scene.FindEntity(roots[0]);
      const qzSpawnerSettings& settings = dynamic_cast<qzSpawnPedestrians*>(node)
                                              ? dynamic_cast<qzSpawnPedestrians*>(node)->settings
                                              : dynamic_cast<qzSpawnTraffic*>(node)->settings;
      EXPECT_EQ(settings.count, row.used);
      EXPECT_EQ(log.Count("Scripts\\Test.qzScript"), row.warnings) << log.All();
      ClearNodes();
    }
  }
}

TEST_F(SpawnerFiles, BothSpawnersSaveWhatTheyLoadedByteForByte) {
  const std::string description = R"(version 35
roots w t v
node w qzSpawnPedestrians
  viewers v
  spawnIn 700
  spawnOut 50
  remove 900
  count 3
  type 2
  fullStart 0
  instantEmpty 0
  targets v
node t qzSpawnTraffic
  viewers v w
  count 5
  type 1
  fullStart 0
  instantEmpty 1
node v qzDummyTrigger
)";
  const std::vector<uint8_t> written = Mission(description);
  const std::vector<int32_t> roots = LoadBytes(written);
  auto* walkers = Node<qzSpawnPedestrians>(roots.at(0));
  ASSERT_NE(walkers, nullptr);
  EXPECT_EQ(walkers->settings.viewers, std::vector<int32_t>{roots.at(2)});
  EXPECT_EQ(walkers->settings.spawnOut, 50.0f);
  EXPECT_EQ(walkers->settings.type, 2);
  EXPECT_EQ(walkers->settings.instantEmpty, 0);
  auto* traffic = Node<qzSpawnTraffic>(roots.at(1));
  ASSERT_NE(traffic, nullptr);
  EXPECT_EQ(traffic->settings.viewers, (std::vector<int32_t>{roots.at(2), roots.at(0)}));
  EXPECT_EQ(traffic->settings.count, 5);
  EXPECT_EQ(Save(roots), written);
}

}  // namespace
