// The show-model and boss nodes on the sample city: the model drawn in each
// subject's frame (against GLM), the bosses each kind makes on the host and
// on its clients under one ID, and their files of every version.
#include "script/model_boss_nodes.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "effects/messages/entity_messages.h"
#include "multiplayer/net/net_client_node.h"
#include "render/models/mesh.h"
#include "script/messages/orientation_message.h"
#include "script/script_holds.h"
#include "script/trigger_messages.h"
#include "tests/script/script_city_fixture.h"
#include "tests/support/glm_values.h"
#include "tests/support/log_capture.h"
#include "vehicles/bosses/chopper_boss.h"
#include "vehicles/bosses/rock_boss.h"
#include "vehicles/bosses/tank.h"
#include "world/session/frame_messages.h"

namespace {

// An entity standing somewhere: it answers the target query (with its
// health) or only the orientation query, or neither.
class PosedEntity : public qzEntity {
  QZ_DECLARE_TYPE(PosedEntity)

 public:
  enum Answers { Target, OrientationOnly, Nothing };
  PosedEntity(Answers answers, const qzVector3& at, const qzQuaternion& turn, float health = 5.0f)
      : answers_(answers), at_(at), turn_(turn), health_(health) {}
  bool CanHandle(int32_t) override { return answers_ != Nothing; }
  int32_t HandleMessage(int32_t id, void* data, int32_t, int32_t) override {
    if (id == qzTargetMessageMessage.id && answers_ == Target) {
      auto* target = static_cast<qzTargetMessage*>(data);
      target->position = at_;
      target->rotation = turn_;
      target->health = health_;
      target->maxHealth = 10.0f;
      return 1;
    }
    if (id == qzOrientationMessage.id && answers_ != Nothing) {
      auto* where = static_cast<qzOrientation*>(data);
      where->position = at_;
      where->rotation = turn_;
      return 1;
    }
    return 0;
  }

 private:
  Answers answers_;
  qzVector3 at_;
  qzQuaternion turn_;
  float health_;
};

glm::mat4 GlmPlacement(const qzVector3& at, const qzQuaternion& turn) {
  return glm::translate(glm::mat4(1.0f), Glm(at)) * glm::mat4_cast(Glm(turn));
}

void ExpectMatrix(const qzMatrix& drawn, const glm::mat4& expected) {
  const glm::mat4 got = Glm(drawn);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(got[c][r], expected[c][r], 1e-4f) << c << "," << r;
}

class ModelBossCity : public ScriptCityTest {
 protected:
  void SetUp() override {
    ScriptCityTest::SetUp();
    qzSetScriptDeliveryObserver(TraceTriggers);
  }
  void TearDown() override {
    qzSetScriptDeliveryObserver(nullptr);
    session->hostScene = nullptr;
    session->clientScene = nullptr;
    ScriptCityTest::TearDown();
  }
  std::vector<int32_t> Answer(qzEntity* node) {
    std::vector<int32_t> out;
    node->HandleMessage(qzGetTriggerTargetMessage.id, &out, sizeof out, 0);
    return out;
  }
  int32_t AddPosed(PosedEntity::Answers answers, const qzVector3& at, const qzQuaternion& turn, float health = 5.0f) {
    auto* entity = new PosedEntity(answers, at, turn, health);
    Scene().AddEntity(entity);
    return entity->GetId();
  }
  void Render(qzEntity* node, int32_t pass) {
    qzRender render(&camera, pass);
    node->HandleMessage(qzRenderMessage.id, &render, sizeof render, 0);
  }
};

// Each subject's last entity gives the frame the node's own placement is
// turned and moved by; a dead target is skipped, a subject with nothing to
// answer too, and an entity that answers neither query puts the model at
// the world origin.
TEST_F(ModelBossCity, AShownModelIsPlacedInEachSubjectsFrame) {
  const qzVector3 own(1.0f, 2.0f, 3.0f);
  const qzQuaternion ownTurn = qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), 0.5f);
  const qzVector3 carAt(100.0f, -25.0f, -40.0f);
  const qzQuaternion carTurn = qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), 1.2f);
  const qzVector3 markAt(-30.0f, 5.0f, 60.0f);
  const qzQuaternion markTurn = qzQuaternion::FromAxisAngle(qzVector3(1.0f, 0.0f, 0.0f), -0.7f);
  const int32_t car = AddPosed(PosedEntity::Target, carAt, carTurn);
  const int32_t mark = AddPosed(PosedEntity::OrientationOnly, markAt, markTurn);
  const int32_t dead = AddPosed(PosedEntity::Target, carAt, carTurn, 0.0f);
  const int32_t mute = AddPosed(PosedEntity::Nothing, carAt, carTurn);
  const std::vector<int32_t> subjects = {Standing({mute, car})->GetId(), Standing({mark})->GetId(),
                                         Standing({dead})->GetId(), Standing({})->GetId(),
                                         Standing({car, mute})->GetId()};
  auto* node = new qzShowModel;
  Scene().AddEntity(node);
  node->position = own;
  node->rotation = ownTurn;
  const glm::mat4 ownMatrix = GlmPlacement(own, ownTurn);

  const std::vector<qzMatrix> none = node->Placements();
  ASSERT_EQ(none.size(), 1u);
  ExpectMatrix(none[0], ownMatrix);

  node->subjects = subjects;
  const std::vector<qzMatrix> drawn = node->Placements();
  ASSERT_EQ(drawn.size(), 3u);
  ExpectMatrix(drawn[0], GlmPlacement(carAt, carTurn) * ownMatrix);
  ExpectMatrix(drawn[1], GlmPlacement(markAt, markTurn) * ownMatrix);
  ExpectMatrix(drawn[2], glm::mat4(1.0f));
}

// The model exists from the trigger (relayed to clients) to a reset, and is
// drawn once a subject in the passes its model draws in.
TEST_F(ModelBossCity, AShownModelDrawsOncePerSubjectFromItsTriggerToAReset) {
  const int32_t first = AddPosed(PosedEntity::Target, qzVector3(0.0f, -20.0f, 100.0f), qzQuaternion());
  const int32_t second = AddPosed(PosedEntity::Target, qzVector3(10.0f, -20.0f, 100.0f), qzQuaternion());
  const std::vector<int32_t> roots = LoadMission("roots m\nnode m qzShowModel\n targets p\nnode p qzDummyTrigger\n");
  auto* node = Node<qzShowModel>(roots.at(0));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->modelName, u"Models\\Arrow.QZM");
  int32_t pass = -1;
  for (int32_t p = 0; p < 32 && pass < 0; ++p) {
    qzMesh probe(node->modelName, u"");
    if (probe.SelectStyle(0) & PassBit(p)) pass = p;
  }
  ASSERT_GE(pass, 0) << "the arrow draws in some pass";
  const auto draws = [&](int32_t inPass) {
    const int before = Count("DrawIndexedPrimitive");
    Render(node, inPass);
    return Count("DrawIndexedPrimitive") - before;
  };
  EXPECT_EQ(draws(pass), 0) << "nothing before the trigger";
  RelayingHostScene host;
  session->hostScene = &host;
  Trigger(node, 77);
  session->hostScene = nullptr;
  const std::vector<RelayedFrame> sent = host.Sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], (RelayedFrame{node->GetId(), qzTriggerMessageMessage.id, {77, 0, 0, 0}}));
  ASSERT_FALSE(g_traced.empty());
  EXPECT_EQ(g_traced.back(), (Traced{"qzDummyTrigger", node->targets[0], 77})) << "fired as the activator";
  const int once = draws(pass);
  EXPECT_GT(once, 0);
  node->subjects = {Standing({first})->GetId(), Standing({second})->GetId()};
  EXPECT_EQ(draws(pass), 2 * once);
  EXPECT_EQ(draws(pass == 31 ? 30 : 31), 0) << "a pass the model does not draw in";
  uint8_t unused = 0;
  node->HandleMessage(qzTriggerResetMessage.id, &unused, 1, 0);
  EXPECT_EQ(node->Model(), nullptr);
  EXPECT_EQ(draws(pass), 0);
}

// The editor's views: the model made on the first one and drawn at the
// node's placement, then once for each subject node's placement; the boss
// node's white line up from its place.
TEST_F(ModelBossCity, ThePreviewsDrawTheModelAndTheBossLine) {
  auto* node = new qzShowModel;
  Scene().AddEntity(node);
  const auto preview = [&](qzEntity* of) {
    const int before = Count("DrawIndexedPrimitive") + Count("DrawPrimitiveUP 2 1 ");
    qzTriggerRender render{&camera, 2, 1 << 2};
    of->HandleMessage(qzTriggerRenderMessage.id, &render, sizeof render, 0);
    return Count("DrawIndexedPrimitive") + Count("DrawPrimitiveUP 2 1 ") - before;
  };
  const int once = preview(node);
  EXPECT_GT(once, 0);
  ASSERT_NE(node->Model(), nullptr) << "made for the preview";
  auto* first = new qzShowModel;
  auto* second = new qzShowModel;
  Scene().AddEntity(first);
  Scene().AddEntity(second);
  node->subjects = {first->GetId(), second->GetId()};
  EXPECT_EQ(preview(node), 2 * once);
  auto* boss = new qzSpawnBoss;
  Scene().AddEntity(boss);
  EXPECT_EQ(preview(boss), 1) << "one line";
}

// Each kind makes its boss (the tank of the catalogue's random type, as
// there is no "T32"), remembered for the answer; a kind in another case
// makes nothing, and the targets fire either way.
TEST_F(ModelBossCity, EachBossKindSpawnsItsBossAndAnUnknownKindNone) {
  struct Row {
    const char* kind;
    const char* made;  // null: nothing
  };
  const Row rows[] = {{"Tank", "qzTank"}, {"Chopper", "qzChopperBoss"}, {"Rock", "qzRockBoss"}, {"tank", nullptr}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    const std::vector<int32_t> roots = LoadMission(std::string("roots b\nnode b qzSpawnBoss\n kind \"") + row.kind +
                                                   "\"\n position 0 20 -200\n targets p\nnode p qzDummyTrigger\n");
    auto* node = Node<qzSpawnBoss>(roots.at(0));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Answer(node), std::vector<int32_t>{0}) << "a spawner that never fired answers 0";
    g_traced.clear();
    Trigger(node, 55);
    EXPECT_EQ(g_traced, (std::vector<Traced>{{"qzDummyTrigger", node->targets[0], node->GetId()}}));
    const std::vector<int32_t> answer = Answer(node);
    ASSERT_EQ(answer.size(), 1u);
    qzEntity* boss = Scene().FindEntity(answer[0]);
    if (!row.made) {
      EXPECT_EQ(answer[0], 0);
      continue;
    }
    ASSERT_NE(boss, nullptr);
    qzWideString name;
    boss->GetTypeName(name);
    EXPECT_EQ(qzWideToUtf8(name), row.made);
    Scene().DeleteEntity(boss);
  }
}

// The host's boss reaches its clients as a record naming the ID; a client's
// node makes the same kind under it and refuses an ID already in use.
TEST_F(ModelBossCity, AHostsBossIsMadeOnItsClientsUnderItsId) {
  const std::string mission = "roots b\nnode b qzSpawnBoss\n kind \"Rock\"\n position 0 20 -200\n";
  const int32_t first = Scene().NextId();
  std::vector<RelayedFrame> frames;
  int32_t hostBoss = 0;
  {
    RelayingHostScene host;
    session->hostScene = &host;
    const std::vector<int32_t> roots = LoadMission(mission);
    Trigger(Node<qzSpawnBoss>(roots.at(0)), 88);
    hostBoss = Node<qzSpawnBoss>(roots.at(0))->LastBoss();
    frames = host.Sent();
    session->hostScene = nullptr;
  }
  ASSERT_NE(hostBoss, 0);
  ASSERT_FALSE(frames.empty());
  const RelayedFrame expected{first,
                              qzSpawnBossMessageMessage.id,
                              {88, 0, 0, 0, static_cast<uint8_t>(hostBoss), static_cast<uint8_t>(hostBoss >> 8),
                               static_cast<uint8_t>(hostBoss >> 16), static_cast<uint8_t>(hostBoss >> 24)}};
  EXPECT_EQ(frames[0], expected);
  uint8_t unused = 0;
  Scene().Broadcast(qzTriggerDestroyMessage.id, &unused, 1, 0);
  Scene().DeleteEntityById(hostBoss);
  Scene().DeletePending();

  OwningNetScene<qzNetClientNode> clientScene;
  session->clientScene = &clientScene;
  Scene().SetNextId(first);
  LoadMission(mission);
  Scene().SetNextId(static_cast<int32_t>(0x80000000u));
  auto* node = Node<qzSpawnBoss>(first);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(DeliverAsClient(frames[0]));
  EXPECT_NE(dynamic_cast<qzRockBoss*>(Scene().FindEntity(hostBoss)), nullptr);
  EXPECT_EQ(node->LastBoss(), hostBoss);
  LogCapture log;
  EXPECT_TRUE(DeliverAsClient(frames[0]));
  // From the top bit on a client numbers its own entities.
  RelayedFrame clientRange = frames[0];
  clientRange.payload[7] = 0x80;
  EXPECT_TRUE(DeliverAsClient(clientRange));
  EXPECT_EQ(log.Count("qzSpawnBossMessage refused"), 2) << log.All();
  int rocks = 0;
  for (const auto& entry : Scene().Entities()) rocks += dynamic_cast<qzRockBoss*>(entry.second) != nullptr;
  EXPECT_EQ(rocks, 1);
}

// A node that fires itself made a boss at each of the script's 1,024 nesting
// levels in one frame; each physics step of that pile then took a second and
// the host sent its clients a message for each. The bosses a scene's nodes
// hold alive are bounded: the node that would pass the bound makes none, on
// the host or its clients, tells the clients of none, says so once naming
// itself and its file, and makes bosses again once some have gone.
TEST_F(ModelBossCity, ANodeThatFiresItselfMakesNoMoreBossesThanTheBound) {
  LogCapture log;
  const std::vector<int32_t> roots = LoadMission(
      "roots b o\nnode b qzSpawnBoss\n kind \"Rock\"\n position 0 20 -200\n targets b\n"
      "node o qzSpawnBoss\n kind \"Rock\"\n position 0 20 -300\n");
  auto* self = Node<qzSpawnBoss>(roots.at(0));
  auto* other = Node<qzSpawnBoss>(roots.at(1));
  ASSERT_NE(self, nullptr);
  ASSERT_NE(other, nullptr);
  const auto warnings = [&log](const qzSpawnBoss* node) {
    return log.Count("Scripts\\Test.qzScript: the qzSpawnBoss node " + std::to_string(node->GetId()) +
                     " would hold more than 32 bosses alive at once");
  };
  const auto rocks = [this] {
    size_t n = 0;
    for (const auto& entry : Scene().Entities()) n += dynamic_cast<qzRockBoss*>(entry.second) != nullptr;
    return n;
  };
  std::vector<RelayedFrame> sent;
  {
    RelayingHostScene host;
    session->hostScene = &host;
    Trigger(self, 1);
    session->hostScene = nullptr;
    sent = host.Sent();
  }
  EXPECT_EQ(self->Made().size(), kMostScriptBosses);
  EXPECT_EQ(rocks(), kMostScriptBosses);
  size_t told = 0;
  for (const RelayedFrame& frame : sent) told += frame.messageId == qzSpawnBossMessageMessage.id;
  EXPECT_EQ(told, kMostScriptBosses) << "the clients hear of the bosses made, no more";
  EXPECT_EQ(warnings(self), 1) << "once, however deep the chain went on: " << log.All();
  Trigger(other, 1);
  EXPECT_TRUE(other->Made().empty()) << "the bound is the scene's, not the node's";
  EXPECT_EQ(warnings(other), 1);

  // A client holds to the bound whatever its host sends.
  OwningNetScene<qzNetClientNode> clientScene;
  session->clientScene = &clientScene;
  const RelayedFrame record{other->GetId(), qzSpawnBossMessageMessage.id, {1, 0, 0, 0, 0x40, 0x40, 0, 0}};
  EXPECT_TRUE(DeliverAsClient(record));
  EXPECT_EQ(rocks(), kMostScriptBosses);
  session->clientScene = nullptr;

  Scene().DeleteEntityById(self->Made()[0]);
  Trigger(other, 1);
  EXPECT_EQ(other->Made().size(), 1u) << "a boss gone makes room";
  EXPECT_EQ(rocks(), kMostScriptBosses);
}

// Old files: a single subject before 16 and a single target before 29 become
// one-element lists (none when null); every version saves as 35.
class ModelBossFiles : public ScriptTest {};

TEST_F(ModelBossFiles, SingleReferencesOfOldFilesBecomeOneElementLists) {
  struct Row {
    int32_t version;
    const char* body;
    size_t subjects;
    size_t targets;
  };
  const Row rows[] = {
      {15, " subject s\n", 1, 0}, {15, " subject null\n", 0, 0}, {16, " subjects s s\n", 2, 0},
      {28, " target s\n", 0, 1},  {28, " target null\n", 0, 0},  {29, " targets s s\n", 0, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.version) + row.body);
    const bool model = std::string(row.body).find("subject") != std::string::npos;
    const std::string description = "version " + std::to_string(row.version) + "\nroots n\nnode n " +
                                    (model ? "qzShowModel\n model \"Models\\\\Mark.QZM\"\n position 1 2 3\n"
                                           : "qzSpawnBoss\n kind \"Rock\"\n position 4 5 6\n") +
                                    row.body + "node s qzDummyTrigger\n";
    const std::vector<int32_t> roots = Load(description);
    ASSERT_EQ(roots.size(), 1u);
    if (model) {
      auto* node = Node<qzShowModel>(roots[0]);
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->subjects.size(), row.subjects);
      EXPECT_EQ(node->modelName, u"Models\\Mark.QZM");
      EXPECT_EQ(node->position.z, 3.0f);
    } else {
      auto* node = Node<qzSpawnBoss>(roots[0]);
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->bossTargets.size(), row.targets);
      EXPECT_EQ(node->kind, u"Rock");
      EXPECT_EQ(node->position.z, 6.0f);
    }
    ClearNodes();
  }
}

TEST_F(ModelBossFiles, BothNodesSaveWhatTheyLoadedByteForByte) {
  const std::string description = R"(version 35
roots m b
node m qzShowModel
  model "Models\\Mark.QZM"
  collision 1
  subjects s b
  position 1 2 3
  rotation 0 0.70710677 0 0.70710677
  targets s
node b qzSpawnBoss
  kind "Tank"
  position -1 -2 -3
  rotation 0 0 0.6 0.8
  subject s
  targets s m
node s qzDummyTrigger
)";
  const std::vector<uint8_t> written = Mission(description);
  EXPECT_EQ(Save(LoadBytes(written)), written);
}

// A placement the physics library could not take becomes the default.
TEST_F(ModelBossFiles, AnUnusablePlacementBecomesTheDefaultWithAWarning) {
  for (const char* cls : {"qzShowModel", "qzSpawnBoss"}) {
    SCOPED_TRACE(cls);
    LogCapture log;
    const std::vector<int32_t> roots =
        Load(std::string("roots n\nnode n ") + cls + "\n position 1 nan 3\n rotation 0 0 0 0\n");
    ASSERT_EQ(roots.size(), 1u);
    qzOrientation where;
    if (auto* model = Node<qzShowModel>(roots[0])) {
      where.position = model->position;
      where.rotation = model->rotation;
    } else {
      auto* boss = Node<qzSpawnBoss>(roots[0]);
      ASSERT_NE(boss, nullptr);
      where.position = boss->position;
      where.rotation = boss->rotation;
    }
    EXPECT_EQ(where.position.x, 0.0f);
    EXPECT_EQ(where.rotation.w, 1.0f);
    EXPECT_EQ(log.Count("unusable placement"), 1) << log.All();
    ClearNodes();
  }
}

}  // namespace
