// The world scene on a test engine: the fixed step's step counts, order and
// remainders, the physics world against raw ODE, the damage table, and the
// passes that draw the world.
#include "world/session/world_scene.h"

#include <ode/ode.h>

#include <cmath>
#include <limits>

#include "engine/physics/physics_body.h"
#include "engine/physics/physics_geom.h"
#include "render/models/camera.h"
#include "tests/engine/core/engine_fixture.h"
#include "world/city/path_graph.h"
#include "world/city/world_geometry.h"
#include "world/city/world_render.h"
#include "world/environment/sky_set.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"

namespace {

class TestScene : public qzScene {
 public:
  int32_t NewId() override { return nextId_++; }
};

// Notes the frame messages it gets, and what the physics world had done then.
class StepEntity : public qzEntity {
  QZ_DECLARE_TYPE(StepEntity)
  QZ_DECLARE_DISPATCH(StepEntity, qzEntity)

 public:
  // The log and the physics world are held by reference and must outlive the entity. Sharing one
  // log among all entities is what makes the order between them visible.
  StepEntity(std::vector<std::string>& log, std::string name, qzPhysicsWorld& physics)
      : log_(log), name_(std::move(name)), physics_(physics) {
    QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (&qzForward<StepEntity, &StepEntity::OnUpdate>));
  }
  // steps and lastPhysicsStep grow together, one entry per update. The notes are made before
  // Destroy, so an entity's last update is still logged.
  virtual int32_t OnUpdate(void* data) {
    steps.push_back(static_cast<qzUpdate*>(data)->time);
    lastPhysicsStep.push_back(physics_.GetLastStepLength());
    log_.push_back(name_ + " update");
    if (destroyOnUpdate) Destroy();
    return 1;
  }
  std::vector<float> steps, lastPhysicsStep;
  bool destroyOnUpdate = false;

 protected:
  std::vector<std::string>& log_;
  std::string name_;
  qzPhysicsWorld& physics_;
};

// Also hears the final update. The base constructor registers the update handler, this one adds
// the second, so steps and finals can be compared entry by entry.
class FinalEntity : public StepEntity {
  QZ_DECLARE_TYPE(FinalEntity)
  QZ_DECLARE_DISPATCH(FinalEntity, StepEntity)

 public:
  FinalEntity(std::vector<std::string>& log, std::string name, qzPhysicsWorld& physics)
      : StepEntity(log, std::move(name), physics) {
    QZ_REGISTER_HANDLER(s_messages, qzFinalUpdateMessage.id, (&qzForward<FinalEntity, &FinalEntity::OnFinal>));
  }
  int32_t OnFinal(void* data) {
    finals.push_back(static_cast<qzFinalUpdate*>(data)->time);
    log_.push_back(name_ + " final");
    return 1;
  }
  std::vector<float> finals;
};

class LoggingGeometry : public qzWorldGeometry {
 public:
  explicit LoggingGeometry(std::vector<std::string>& log) : log_(log) {}
  // std::to_string writes six decimals, so a frame of 0.02 s reads "geometry 0.020000" in the log.
  void ProcessForces(float frameTime) override { log_.push_back("geometry " + std::to_string(frameTime)); }

 private:
  std::vector<std::string>& log_;
};

// A video that keeps the debug lines drawn.
class WorldSceneTest : public EngineTest {
 protected:
  WorldSceneTest() {
    // Swaps the fixture's video before EngineTest::SetUp runs. video and lines point at the same
    // object; lines keeps the derived type, through which the tests reach the recorded lines.
    delete video;
    video = lines = new LineVideo;
  }
  void SetUp() override {
    EngineTest::SetUp();
    // The rate and the step accumulator are global and survive a world, so time left over from one
    // test would otherwise add or drop steps in the next.
    qzSetSimulationRate(75.0f);
    qzSetStepAccumulator(0.0f);
    world = std::make_unique<qzWorldScene>();
    // Each group listens for one message id and observes the scene before a test adds entities.
    // The world then sends its step messages to these two groups.
    update.AddMessageId(qzUpdateMessage.id);
    final.AddMessageId(qzFinalUpdateMessage.id);
    scene.AddObserver(&update);
    scene.AddObserver(&final);
    world->SetStepGroups(&update, &final);
    // Logs the length of the last physics step at input time. It is 0 until physics has run once,
    // which shows that input comes first within a step.
    stepper.onInput = [this] { log.push_back("input " + std::to_string(world->Physics().GetLastStepLength())); };
    engine.SetMLP(&stepper, false);
  }
  // The engine lets go of the stepper first. Entities are deleted before the world because they
  // hold a reference to its physics. The loop takes begin() anew each time, since every deletion
  // changes the container.
  void TearDown() override {
    engine.SetMLP(nullptr, false);
    while (!scene.Entities().empty()) scene.DeleteEntity(scene.Entities().begin()->second);
    world.reset();
    qzSetStepAccumulator(0.0f);
    EngineTest::TearDown();
  }
  // The qzUpdate steps one frame ran.
  int Steps(float frameTime, FinalEntity& counter) {
    // The counter keeps its entries across frames, so the steps of this frame are the growth of
    // the vector.
    const size_t before = counter.steps.size();
    world->FixedStep(nullptr, frameTime);
    return static_cast<int>(counter.steps.size() - before);
  }

  LineVideo* lines = nullptr;
  TestScene scene;
  qzEntityGroup update, final;
  std::unique_ptr<qzWorldScene> world;
  LoggingMLP stepper{"stepper", log};
};

TEST_F(WorldSceneTest, FramesRunWholeStepsAndCarryTheRemainderToTheNext) {
  auto* counter = new FinalEntity(log, "c", world->Physics());
  scene.AddEntity(counter);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float step = 1.0f / 75.0f;
  // Steps run while the accumulator is above 0, each taking 1/75, about 0.01333. A frame of 0.02
  // leaves 0.00667 after one step and -0.00667 after the second. The next 0.02 brings it to
  // 0.01333, enough for a single step. A stall is cut to one second; float rounding leaves a
  // sliver after 75 steps, which costs a 76th.
  const struct {
    const char* what;
    float start;
    std::vector<float> frames;
    std::vector<int> steps;
    float remainder;
  } cases[] = {
      {"0.02 s frames: two steps, then one", 0.0f, {0.02f, 0.02f}, {2, 1}, 0.0f},
      {"the first leaves two thirds of a step owed", 0.0f, {0.02f}, {2}, -0.0066667f},
      {"a 5 s stall simulates one second: 76 float steps", 0.0f, {5.0f}, {76}, -0.0133333f},
      {"so does a 30 s stall", 0.0f, {30.0f}, {76}, -0.0133333f},
      {"and an infinite one", 0.0f, {inf}, {76}, -0.0133333f},
      {"no time adds nothing", 0.0f, {0.0f}, {0}, 0.0f},
      {"a negative time adds nothing", 0.0f, {-1.0f}, {0}, 0.0f},
      {"NaN adds nothing, and the next frame steps as usual", 0.0f, {nan, 0.02f}, {0, 2}, -0.0066667f},
      {"a remainder of exactly 0 runs no step", -step, {step}, {0}, 0.0f},
      {"any positive remainder runs one more step", 1e-7f, {0.0f}, {1}, 1e-7f - step},
  };
  for (const auto& c : cases) {
    qzSetStepAccumulator(c.start);
    std::vector<int> steps;
    for (float frame : c.frames) steps.push_back(Steps(frame, *counter));
    EXPECT_EQ(steps, c.steps) << c.what;
    // The tolerance covers the rounding that builds up over as many as 76 float subtractions.
    EXPECT_NEAR(qzStepAccumulator(), c.remainder, 2e-6f) << c.what;
    // A NaN or infinity kept in the accumulator would carry into later frames and spoil their step
    // counts.
    EXPECT_TRUE(std::isfinite(qzStepAccumulator())) << c.what;
  }
  // However long the frame, every step is handed exactly 1/75, and each update is paired with one
  // final update of the same length.
  for (float s : counter->steps) ASSERT_EQ(s, step);
  EXPECT_EQ(counter->finals, counter->steps);
}

TEST_F(WorldSceneTest, EachStepRunsInputPhysicsUpdateAndFinalUpdateThenTheGeometryOnce) {
  auto* first = new FinalEntity(log, "a", world->Physics());
  auto* updateOnly = new StepEntity(log, "b", world->Physics());
  auto* last = new FinalEntity(log, "c", world->Physics());
  scene.AddEntity(first);
  scene.AddEntity(updateOnly);
  scene.AddEntity(last);
  // Scales the physics step alone: 0.5 / 75 is about 0.00667, while the input step still gets the
  // full 1/75.
  world->physicsTimeFactor = 0.5f;
  LoggingGeometry geometry(log);
  world->worldGeometry = &geometry;
  // A spent entity goes on its update; the one after it still gets its turn.
  first->destroyOnUpdate = true;

  world->FixedStep(nullptr, 0.02f);
  const std::string half = std::to_string(0.5f / 75.0f);
  // A frame of 0.02 s runs two steps. "a" destroys itself in its first update, so it has no final
  // update and is missing from the second step; "b" takes updates only. The geometry follows once,
  // after both steps.
  EXPECT_EQ(log, (std::vector<std::string>{"stepper input", "input 0.000000", "a update", "b update", "c update",
                                           "c final", "stepper input", "input " + half, "b update", "c update",
                                           "c final", "geometry 0.020000"}));
  ASSERT_EQ(last->lastPhysicsStep.size(), 2u);
  EXPECT_EQ(last->lastPhysicsStep[0], 0.5f / 75.0f) << "the physics step comes before the update, scaled";
  EXPECT_EQ(input.updates, (std::vector<float>{1.0f / 75.0f, 1.0f / 75.0f})) << "the input step sees the step";

  log.clear();
  // The steps are limited to one second of simulation, but the geometry is told the full 5
  // seconds.
  world->FixedStep(nullptr, 5.0f);
  EXPECT_EQ(log.back(), "geometry 5.000000") << "the geometry gets the unclamped frame time";
  // The geometry is local to this test, so the world must drop its pointer before the object goes.
  world->worldGeometry = nullptr;
}

TEST_F(WorldSceneTest, AFasterRateShortensTheStepAndARateThatIsNoNumberIsRefused) {
  auto* counter = new FinalEntity(log, "c", world->Physics());
  scene.AddEntity(counter);
  ASSERT_TRUE(qzSetSimulationRate(150.0f));
  world->FixedStep(nullptr, 0.1f);
  ASSERT_FALSE(counter->steps.empty());
  EXPECT_EQ(counter->steps.front(), 1.0f / 150.0f);
  EXPECT_NEAR(counter->steps.front(), 0.0066667f, 1e-6f);
  EXPECT_EQ(counter->finals.size(), counter->steps.size());
  // A refused rate returns false and leaves the earlier 150 in force. Zero and infinity matter as
  // much as NaN, because the step is the inverse of the rate.
  for (float bad : {0.0f, -75.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    EXPECT_FALSE(qzSetSimulationRate(bad)) << bad;
  EXPECT_EQ(qzSimulationRate(), 150.0f);
  qzSetSimulationRate(75.0f);
}

// One simulated second of free fall through the session's world ends where
// ODE itself puts a sphere with the same settings after 76 quick steps of the
// float 1/75.
TEST_F(WorldSceneTest, AFallingSphereEndsWhereRawOdeStepsPutIt) {
  EXPECT_EQ(world->Physics().GetGravity().y, -147.15f);
  qzPhysicsBody body(&world->Physics());
  body.SetMass(2.0f);
  body.SetSphereInertia(0.5f);
  body.SetPosition(qzVector3(1.0f, 500.0f, -2.0f));
  body.SetLinearVel(qzVector3(3.0f, 0.0f, 0.0f));
  body.Enable();
  // Exactly one second is 76 steps, as in the stall cases above, so the raw world below is stepped
  // 76 times as well.
  world->FixedStep(nullptr, 1.0f);
  const dReal* ours = dBodyGetPosition(body.GetOdeBody());

  dWorldID raw = dWorldCreate();
  // The value goes through float first, as the session's gravity does. With a double dReal, a
  // plain -147.15 would differ in the last digits and break the exact comparison. The step length
  // is cast for the same reason.
  dWorldSetGravity(raw, 0.0, static_cast<dReal>(-147.15f), 0.0);
  dWorldSetERP(raw, 0.1);
  dWorldSetCFM(raw, 1e-8);
  dWorldSetQuickStepNumIterations(raw, 3);
  dBodyID sphere = dBodyCreate(raw);
  dMass mass;
  dMassSetSphereTotal(&mass, 2.0, 0.5);
  dBodySetMass(sphere, &mass);
  dBodySetPosition(sphere, 1.0, 500.0, -2.0);
  dBodySetLinearVel(sphere, 3.0, 0.0, 0.0);
  for (int i = 0; i < 76; ++i) dWorldQuickStep(raw, static_cast<dReal>(1.0f / 75.0f));
  const dReal* expected = dBodyGetPosition(sphere);
  // Exact equality is possible because both worlds do the same arithmetic in the same order; one
  // step more or less, or a slightly different step length, would show.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ours[i], expected[i]) << i;
  // ODE updates the velocity before the position, so the fall is 147.15 / 75² times 76 · 77 / 2,
  // about 76.5, a little over g / 2 and past the 70 asked for.
  EXPECT_LT(expected[1], 500.0 - 70.0) << "it fell about g / 2";
  dWorldDestroy(raw);
}

TEST_F(WorldSceneTest, DamageIsScaledByKindAndTarget) {
  // The column is the kind of damage, 0 to 4, the row the target, 0 to 2. 5 and 3 are the first
  // values past the ends, -1 the one before the start. An eighth of 80 is exactly 10, so the
  // floats compare equal.
  const struct {
    int32_t column, row;
    float expected;
  } cases[] = {
      {0, 0, 10.0f},
      {0, 1, 10.0f},
      {0, 2, 10.0f},
      {3, 1, 10.0f},  // kinds 0 and 3 do an eighth
      {1, 0, 80.0f},
      {2, 2, 80.0f},
      {4, 1, 80.0f},
      // Outside the table (a kind from the network) the amount stays.
      {5, 0, 80.0f},
      {-1, 0, 80.0f},
      {0, 3, 80.0f},
      {0, -1, 80.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(ScaleDamage(80.0f, c.column, c.row), c.expected) << c.column << " " << c.row;
}

TEST_F(WorldSceneTest, TheSceneHoldsTheWorldsShaderVariablesInOrder) {
  const struct {
    const char16_t* name;
    int32_t kind;
    bool sealed;
  } expected[] = {
      {u"World", qzShaderMatrix, true},          {u"View", qzShaderMatrix, true},
      {u"Proj", qzShaderMatrix, true},           {u"ShadowTex", qzShaderTexture, true},
      {u"DirtTex", qzShaderTexture, true},       {u"ShininessTex", qzShaderTexture, false},
      {u"ReflectionTex", qzShaderTexture, true}, {u"RockTex", qzShaderTexture, true},
  };
  const auto& variables = world->Variables();
  // Stops the test on a different count, since the loop indexes expected by the position in
  // variables.
  ASSERT_EQ(variables.size(), std::size(expected));
  for (size_t i = 0; i < variables.size(); ++i) {
    EXPECT_EQ(variables[i]->name, expected[i].name) << i;
    EXPECT_EQ(variables[i]->kind, expected[i].kind) << i;
    EXPECT_EQ(variables[i]->Sealed(), expected[i].sealed) << i;
  }
  // The three global ids must name the first three variables, so moving World, View or Proj in the
  // list breaks this as well as the table.
  EXPECT_EQ(qzWorldVariableId, variables[0]->id);
  EXPECT_EQ(qzViewVariableId, variables[1]->id);
  EXPECT_EQ(qzProjVariableId, variables[2]->id);
}

// The name table is the process's: the first payload built anywhere in it
// names the message, so the table is read, never emptied, here.
TEST_F(WorldSceneTest, RenderPayloadsCarryTheirPassAndBit) {
  // The bit is 1 shifted left by the pass: pass 5 gives 32, and pass 31 the top bit of an unsigned
  // 32-bit value.
  qzRender payload(nullptr, 5);
  EXPECT_EQ(payload.passBit, 32u);
  EXPECT_EQ(payload.style, 0);
  ASSERT_NE(qzMessageNames().Find(qzRenderMessage.id), nullptr) << "a payload built names the message";
  EXPECT_EQ(*qzMessageNames().Find(qzRenderMessage.id), u"qzRender");
  EXPECT_EQ(qzRender(nullptr, 31).passBit, 0x80000000u);
}

// Notes the passes it is asked to draw.
class Drawer : public qzEntity {
  QZ_DECLARE_TYPE(Drawer)
  QZ_DECLARE_DISPATCH(Drawer, qzEntity)

 public:
  explicit Drawer(std::vector<std::string>& log) : log_(log) {
    QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (&qzForward<Drawer, &Drawer::OnRender>));
  }
  int32_t OnRender(void* data) {
    const auto* r = static_cast<qzRender*>(data);
    log_.push_back("pass " + std::to_string(r->pass) + " bit " + std::to_string(r->passBit));
    return 1;
  }

 private:
  std::vector<std::string>& log_;
};

class LoggingSky : public qzSkySet {
 public:
  explicit LoggingSky(std::vector<std::string>& log) : log_(log) {}
  // A missing camera gets its own text, so the expected "sky" also proves that the camera was
  // passed on.
  void DrawSky(qzCamera* camera) override { log_.push_back(camera ? "sky" : "sky without camera"); }

 private:
  std::vector<std::string>& log_;
};

// Passes are drawn in increasing order, each reaching every entity that
// draws itself; a pass group with the sky draws it first, and the path graphs
// come last: road graph 2 in red, then road graph 1 in white.
TEST_F(WorldSceneTest, PassGroupsDrawTheSkyThenEachPassThenThePathGraphs) {
  qzScene& drawn = scene;
  // The visibility observer joins before the drawer is added; through it the render passes reach
  // the entities of the scene.
  drawn.AddObserver(world->Visibility());
  drawn.AddEntity(new Drawer(log));
  qzCamera camera;
  world->camera = &camera;
  world->SetSkySet(new LoggingSky(log));
  // The nodes are sized before the links are made, because a link points into the same vector and
  // a later resize could leave it dangling. Each graph has two nodes and one link, and the heights
  // 0 and 1 tell them apart.
  g_roadGraph1.nodes.resize(2);
  g_roadGraph1.nodes[0].position = qzVector3(0, 0, 0);
  g_roadGraph1.nodes[1].position = qzVector3(10, 0, 0);
  g_roadGraph1.nodes[0].links = {&g_roadGraph1.nodes[1]};
  g_roadGraph2.nodes.resize(2);
  g_roadGraph2.nodes[0].position = qzVector3(0, 1, 0);
  g_roadGraph2.nodes[1].position = qzVector3(10, 1, 0);
  g_roadGraph2.nodes[0].links = {&g_roadGraph2.nodes[1]};
  world->showPathGraphs = true;

  // The arguments are the first pass and the number of passes, so 3, 3 draws passes 3, 4 and 5
  // with bits 8, 16 and 32.
  world->RenderAll(&camera, 3, 3);
  EXPECT_EQ(log, (std::vector<std::string>{"sky", "pass 3 bit 8", "pass 4 bit 16", "pass 5 bit 32"}));
  // Each graph: a stalk per node and a line per link.
  ASSERT_EQ(lines->lines.size(), 6u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines->lines[i].a.y, 1.0f) << "road graph 2 first";
    EXPECT_EQ(lines->lines[i].colour.g, 0.0f) << "in red";
    EXPECT_EQ(lines->lines[i + 3].a.y, 0.0f);
    EXPECT_EQ(lines->lines[i + 3].colour.g, 1.0f) << "road graph 1 in white";
  }

  log.clear();
  lines->lines.clear();
  // The argument asks for the sky; with false nothing reaches the log, although a sky set and a
  // camera are still in place.
  world->BeginPass(false);
  world->showPathGraphs = false;
  world->DrawPathGraphs();
  EXPECT_TRUE(log.empty()) << "no sky unless asked";
  EXPECT_TRUE(lines->lines.empty()) << "no graphs while they are hidden";
  // The road graphs are global and would be drawn by later tests; the camera is local, so the
  // world must forget it before it goes.
  g_roadGraph1.nodes.clear();
  g_roadGraph2.nodes.clear();
  world->camera = nullptr;
}

}  // namespace
