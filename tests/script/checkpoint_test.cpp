// The race gate on its own: activation and the time it adds, the pass sphere
// from the model's half extents, one pass a step, alternates before targets,
// the pass feedback for the local car, the host's relays and the client that
// only follows them, and files of both forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "render/models/mesh.h"
#include "script/messages/orientation_message.h"
#include "script/race_nodes.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/script/script_fixture.h"
#include "tools/models/mesh_builder.h"
#include "tools/models/qzm_writer.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/player.h"
#include "world/session/game.h"

namespace {

// A car as the gate sees it: where it stands, and the route messages it gets.
class GateCar : public qzEntity {
  QZ_DECLARE_TYPE(GateCar)

 public:
  explicit GateCar(const qzVector3& at) : at(at) {}
  bool CanHandle(int32_t id) override {
    return id == qzOrientationMessage.id || id == qzAddCheckpointMessage.id || id == qzDelCheckpointMessage.id;
  }
  int32_t HandleMessage(int32_t id, void* data, int32_t, int32_t) override {
    if (id == qzOrientationMessage.id) {
      if (!answers) return 0;
      static_cast<qzOrientation*>(data)->position = at;
      return 1;
    }
    if (id == qzAddCheckpointMessage.id) {
      const auto* add = static_cast<qzCheckpointAdd*>(data);
      timer += add->timeBonus;
      route.push_back(add->checkpointId);
      return 1;
    }
    if (id == qzDelCheckpointMessage.id) {
      const int32_t gate = *static_cast<int32_t*>(data);
      ++passed;
      auto at = std::find(route.begin(), route.end(), gate);
      if (at != route.end()) route.erase(at);
      return 1;
    }
    return 0;
  }

  qzVector3 at;
  bool answers = true;
  float timer = 0.0f;
  int32_t passed = 0;
  std::vector<int32_t> route;
};

// A gate model whose half extents across the ground are 3 and 4: the pass
// sphere's radius is 2 x 5 = 10.
void WriteGateModel(const std::string& path) {
  qzMeshBuilder builder(false);
  const int32_t material = builder.AddMaterial(u"Model.QZS");
  builder.AddQuad(material, {-3, 0, -4}, {-3, 6, 4}, {3, 6, 4}, {3, 0, -4});
  const std::vector<uint8_t> bytes = WriteMeshFile(builder.Build(u"Gate"));
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class Checkpoint : public ScriptFolderTest {
 protected:
  void SetUp() override {
    ScriptFolderTest::SetUp();
    qzSetModelVideo(&video_);
    WriteGateModel("Gate.QZM");
    game = new qzGame;
    scene.AddEntity(game);
    session->currentGame = game;
    for (const auto& entry : scene.Entities()) kept_.push_back(entry.first);
  }
  // Deletes what a row made; the game and its camera stay.
  void Restart() {
    for (const auto& entry : Nodes())
      if (std::find(kept_.begin(), kept_.end(), entry.first) == kept_.end()) scene.DeleteEntity(entry.second);
    game->LocalPlayer()->carId = 0;
  }
  void TearDown() override {
    session->hostScene = nullptr;
    session->clientScene = nullptr;
    ScriptFolderTest::TearDown();
    qzSetModelVideo(nullptr);
  }
  qzCheckpoint* Gate(float time = 20.0f) {
    auto* gate = new qzCheckpoint;
    gate->modelName = u"Gate.QZM";
    gate->time = time;
    scene.AddEntity(gate);
    return gate;
  }
  GateCar* Car(float x, float z) {
    auto* car = new GateCar(qzVector3(x, 0, z));
    scene.AddEntity(car);
    return car;
  }
  // A probe answering the cars, to activate a gate for them.
  Probe* Cars(std::vector<int32_t> ids) {
    Probe* probe = AddProbe();
    probe->answers = true;
    probe->stands = std::move(ids);
    return probe;
  }
  static void Update(qzEntity* node, float dt = 1.0f / 75.0f) { node->HandleMessage(qzUpdateMessage.id, &dt, 4, 0); }
  static void Alternate(qzEntity* node, int32_t activator) {
    node->HandleMessage(qzTriggerAlternateMessageMessage.id, &activator, 4, 0);
  }

  qzGame* game = nullptr;

 private:
  RecordingVideo video_;
  std::vector<int32_t> kept_;
};

TEST_F(Checkpoint, ActivationAddsTheTimeToEachCarAndAPassNeedsTheSphere) {
  struct Row {
    const char* name;
    float x, z;  // the car, the gate at the origin
    bool answers;
    bool passes;
    const char16_t* model = u"Gate.QZM";
    float radius = 10.0f;
  };
  const Row rows[] = {
      {"on the sphere's surface", 6.0f, 8.0f, true, true},
      {"inside", 1.0f, -2.0f, true, true},
      {"just outside", 6.0f, 8.01f, true, false},
      {"silent about its place", 0.0f, 0.0f, false, false},
      // A model that is not there has no extents: the gate is passed by no
      // one, where the empty bounds' -1e8 would have let every car pass.
      {"a gate without its model, far off", 5000.0f, 0.0f, true, false, u"Missing.QZM", 0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    qzCheckpoint* gate = Gate(12.5f);
    gate->modelName = row.model;
    GateCar* car = Car(row.x, row.z);
    Trigger(gate, Cars({car->GetId()})->GetId());
    EXPECT_FLOAT_EQ(gate->PassRadius(), row.radius);
    EXPECT_EQ(car->route, std::vector<int32_t>{gate->GetId()});
    EXPECT_EQ(car->timer, 12.5f);
    car->answers = row.answers;
    Update(gate);
    EXPECT_EQ(car->passed, row.passes ? 1 : 0);
    EXPECT_EQ(gate->ActiveCars().empty(), row.passes);
    Restart();
  }
}

TEST_F(Checkpoint, OnePassAStepTwoActivationsNeedTwoPasses) {
  qzCheckpoint* gate = Gate(5.0f);
  GateCar* first = Car(1, 1);
  GateCar* second = Car(-1, 1);
  Trigger(gate, Cars({first->GetId(), second->GetId()})->GetId());
  Trigger(gate, Cars({first->GetId()})->GetId());
  EXPECT_EQ(gate->ActiveCars(), (std::vector<int32_t>{first->GetId(), second->GetId(), first->GetId()}));
  EXPECT_EQ(first->timer, 10.0f) << "each activation adds the time again";

  Update(gate);
  EXPECT_EQ(first->passed, 1);
  EXPECT_EQ(second->passed, 0) << "the second car inside waits for the next step";
  Update(gate);
  EXPECT_EQ(second->passed, 1);
  EXPECT_EQ(first->passed, 1);
  Update(gate);
  EXPECT_EQ(first->passed, 2) << "the second activation needs a pass of its own";
  EXPECT_TRUE(gate->ActiveCars().empty());
  Update(gate);
  EXPECT_EQ(first->passed, 2);
}

// The alternates let the car go before the targets hear of the pass, and a
// target asking the gate gets the passing car, during the pass only.
TEST_F(Checkpoint, APassDeactivatesTheAlternatesThenFiresTheTargetsWithThePassingCar) {
  qzCheckpoint* gate = Gate();
  qzCheckpoint* other = Gate();
  GateCar* car = Car(0, 0);
  Probe* cars = Cars({car->GetId()});
  Trigger(gate, cars->GetId());
  Trigger(other, cars->GetId());
  gate->alternates = {other->GetId()};
  Probe* next = AddProbe();
  gate->targets = {next->GetId()};
  std::vector<int32_t> answered;
  int32_t routeAtTarget = -1;
  next->onTrigger = [&] {
    answered = AskEntities(&scene, gate->GetId());
    routeAtTarget = static_cast<int32_t>(car->route.size());
  };
  other->position = qzVector3(500, 0, 0);
  Update(gate);
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{next->GetId(), gate->GetId()}}));
  EXPECT_EQ(answered, std::vector<int32_t>{car->GetId()});
  EXPECT_EQ(routeAtTarget, 0) << "the alternate let the car go first";
  EXPECT_EQ(car->passed, 2) << "the alternate's removal counts as a pass too";
  EXPECT_TRUE(other->ActiveCars().empty());
  EXPECT_TRUE(AskEntities(&scene, gate->GetId()).empty());

  // A disabled gate neither activates nor lets go.
  Send1(other, qzTriggerDisableMessage);
  Trigger(other, cars->GetId());
  EXPECT_TRUE(other->ActiveCars().empty());
  Send1(other, qzTriggerEnableMessage);
  Trigger(other, cars->GetId());
  Send1(other, qzTriggerDisableMessage);
  Alternate(other, cars->GetId());
  EXPECT_EQ(other->ActiveCars().size(), 1u);
}

TEST_F(Checkpoint, OnlyTheLocalCarsPassShowsTheMessageUnlessATargetTookTheFeedback) {
  qzCheckpoint* gate = Gate();
  GateCar* mine = Car(0, 0);
  GateCar* theirs = Car(0, 0);
  game->LocalPlayer()->carId = mine->GetId();
  Trigger(gate, Cars({theirs->GetId(), mine->GetId()})->GetId());
  Update(gate);
  EXPECT_EQ(gate->messageTimer, 0.0f) << "another car's pass";
  Update(gate);
  EXPECT_EQ(gate->messageTimer, 1.0f);
  Update(gate, 0.75f);
  EXPECT_FLOAT_EQ(gate->messageTimer, 0.75f) << "a third a second";

  // A target that announces the pass itself clears the flag: no message,
  // and the flag is set again for the next pass.
  gate->messageTimer = 0.0f;
  Probe* announcer = AddProbe();
  announcer->onTrigger = [&] { gate->passFeedback = 0; };
  gate->targets = {announcer->GetId()};
  Trigger(gate, Cars({mine->GetId()})->GetId());
  Update(gate);
  EXPECT_EQ(gate->messageTimer, 0.0f);
  EXPECT_EQ(gate->passFeedback, 1);
}

TEST_F(Checkpoint, TheHostRelaysActivationsAndPassesAndItsClientFollowsWithoutSeeingPasses) {
  RelayingHostScene host;
  session->hostScene = &host;
  qzCheckpoint* gate = Gate(7.0f);
  GateCar* car = Car(0, 0);
  Trigger(gate, Cars({car->GetId(), car->GetId()})->GetId());
  Update(gate);
  Update(gate);
  const std::vector<RelayedFrame> sent = host.Sent();
  const auto carBytes = [&] {
    const int32_t id = car->GetId();
    return std::vector<uint8_t>{static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id >> 16),
                                static_cast<uint8_t>(id >> 24)};
  }();
  const RelayedFrame add{gate->GetId(), qzTriggerAddCheckpointMessage.id, carBytes};
  const RelayedFrame del{gate->GetId(), qzTriggerDelCheckpointMessage.id, carBytes};
  EXPECT_EQ(sent, (std::vector<RelayedFrame>{add, add, del, del}));
  session->hostScene = nullptr;

  // The client's copy of the gate and car, under the host's IDs.
  OwningNetScene<qzNetClientNode> client;
  session->clientScene = &client;
  auto* mirror = new qzCheckpoint;
  mirror->modelName = u"Gate.QZM";
  mirror->time = 7.0f;
  client.AddEntityWithId(mirror, gate->GetId());
  auto* mirrored = new GateCar(qzVector3(0, 0, 0));
  client.AddEntityWithId(mirrored, car->GetId());
  game->LocalPlayer()->carId = car->GetId();
  ASSERT_TRUE(DeliverAsClient(&client, sent[0]));
  ASSERT_TRUE(DeliverAsClient(&client, sent[1]));
  EXPECT_EQ(mirrored->timer, 14.0f);
  EXPECT_NE(mirror->Model(), nullptr);
  Update(mirror);
  EXPECT_EQ(mirrored->passed, 0) << "a client sees no passes of its own";
  ASSERT_TRUE(DeliverAsClient(&client, sent[2]));
  EXPECT_EQ(mirrored->passed, 2) << "the host's pass takes every listing of the car";
  EXPECT_TRUE(mirror->ActiveCars().empty());
  EXPECT_EQ(mirror->messageTimer, 1.0f);
  ASSERT_TRUE(DeliverAsClient(&client, sent[3]));
  EXPECT_EQ(mirrored->passed, 2);
  session->clientScene = nullptr;
}

TEST_F(Checkpoint, FilesBeforeVersion23HaveTwentySecondsAndNoAlternates) {
  const std::string gate =
      "node gate qzCheckpoint\n position 1 2 3\n model \"Gate.QZM\"\n alwaysVisible 1\n time 4.5\n"
      " alternates other\nnode other qzDummyTrigger\n";
  struct Row {
    const char* form;
    int32_t version;
    bool saved;  // read back from what the game wrote
    float time;
    size_t alternates;
  };
  const Row rows[] = {{"current", 23, false, 4.5f, 1}, {"old", 22, false, 20.0f, 0}, {"saved", 35, true, 4.5f, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.form);
    std::vector<int32_t> roots = Load("version " + std::to_string(row.version) + "\nroots gate other\n" + gate);
    if (row.saved) {
      const std::vector<uint8_t> bytes = Save(roots);
      Restart();
      roots = LoadBytes(bytes);
    }
    ASSERT_EQ(roots.size(), 2u);
    auto* node = Node<qzCheckpoint>(roots[0]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->time, row.time);
    ASSERT_EQ(node->alternates.size(), row.alternates);
    if (row.alternates) EXPECT_EQ(node->alternates[0], roots[1]);
    EXPECT_EQ(node->position, qzVector3(1, 2, 3));
    EXPECT_EQ(node->modelName, u"Gate.QZM");
    EXPECT_EQ(node->alwaysVisible, 1);
    EXPECT_EQ(node->soundName, u"Checkpoint.WAV");
    EXPECT_EQ(node->hudName, u"Checkpoint.QZT");
    Restart();
  }
}

// A gate's time is added to each car's time left: one that is no number left
// a car that never ran out of time. It becomes the twenty seconds of a gate
// without a time, with one warning naming the file and the class; any finite
// time stays, however large (the clock shows a day at most).
TEST_F(Checkpoint, ATimeThatIsNoFiniteNumberBecomesTwentySecondsWithOneWarning) {
  const struct {
    const char* written;
    float time;
    int warnings;
  } rows[] = {{"nan", 20.0f, 1}, {"inf", 20.0f, 1}, {"-inf", 20.0f, 1}, {"1e20", 1e20f, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.written);
    LogCapture log;
    const std::vector<int32_t> roots = Load(std::string("roots gate\nnode gate qzCheckpoint\n time ") + row.written);
    auto* node = Node<qzCheckpoint>(roots.at(0));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->time, row.time);
    EXPECT_EQ(log.Count("Scripts\\Test.qzScript: a qzCheckpoint record's time is not a finite number"), row.warnings)
        << log.All();
    Restart();
  }
}

}  // namespace
