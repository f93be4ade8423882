// The developer keys of the session's input step, one input step at a time:
// the checkpoint teleport, the visibility switch, turning the flare and the
// selected light (against GLM), placing the mission editor's selected nodes
// and leaving the free camera with F1.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "editor/editor_state.h"
#include "effects/view_ray.h"
#include "script/messages/orientation_message.h"
#include "script/trigger_messages.h"
#include "tests/support/glm_values.h"
#include "tests/world/session/devtools_fixture.h"
#include "tools/world/qzw_writer.h"
#include "tools/world/sample_worlds.h"
#include "world/city/world_geometry.h"
#include "world/session/session_shared.h"

namespace {

// A checkpoint that says where it stands.
class Beacon : public qzEntity {
  QZ_DECLARE_TYPE(Beacon)
  QZ_DECLARE_DISPATCH(Beacon, qzEntity)

 public:
  // Ties Answer to the orientation message's id, so a query sent to this entity reaches it through
  // qzForward with the message's payload.
  Beacon() { QZ_REGISTER_HANDLER(s_messages, qzOrientationMessage.id, (&qzForward<Beacon, &Beacon::Answer>)); }
  // The payload belongs to the sender: the pose is written straight into its struct, and the 1
  // reports that somebody answered.
  int32_t Answer(void* data) {
    auto* query = static_cast<qzOrientation*>(data);
    query->position = position;
    query->rotation = rotation;
    return 1;
  }
  qzVector3 position;
  qzQuaternion rotation;
};

// An editor node: notes every placement it is sent.
class PlacedNode : public qzEntity {
  QZ_DECLARE_TYPE(PlacedNode)
  QZ_DECLARE_DISPATCH(PlacedNode, qzEntity)

 public:
  PlacedNode() {
    QZ_REGISTER_HANDLER(s_messages, qzTriggerSendOrientationMessage.id, (&qzForward<PlacedNode, &PlacedNode::Place>));
  }
  // Stores a copy, because the payload is the sender's own struct. The order of arrival is kept,
  // so placements[0] is the oldest one and the size counts the messages delivered.
  int32_t Place(void* data) {
    placements.push_back(*static_cast<qzTriggerSendOrientation*>(data));
    return 1;
  }
  std::vector<qzTriggerSendOrientation> placements;
};

// IDs from 1: 0 names no entity.
class EditorScene : public qzScene {
 public:
  int32_t NewId() override { return ++nextId_; }
};

class DebugKeysTest : public DevToolsTest {
 protected:
  void SetUp() override {
    DevToolsTest::SetUp();
    // Needs the session that the base SetUp builds, so it has to come second; Step then reaches
    // that session through the engine.
    engine.SetMLP(session.get(), false);
  }
  // The editor's switches are globals and would carry over into the next test. qzEditorScene may
  // still point at a scene local to the test body, which is already destroyed when this runs, so
  // it is dropped before the base class tears the session down.
  void TearDown() override {
    qzEditorRunning = false;
    qzEditorScene = nullptr;
    qzEditorSelection.clear();
    DevToolsTest::TearDown();
  }
  // One input step of the session, as the fixed step runs it.
  void Step(float t = kStep) { engine.ProcessInput(t); }
};

TEST_F(DebugKeysTest, ITakesTheCarToItsFirstCheckpointAndTTogglesTheCells) {
  qzCar* car = InCar();
  auto* beacon = Add(new Beacon);
  beacon->position = qzVector3(100.0f, 5.0f, -40.0f);
  const glm::quat turn = glm::angleAxis(0.8f, glm::vec3(0, 1, 0));
  // qzQuaternion takes x, y, z, w while glm's constructor takes w first, so the parts are passed
  // by name.
  beacon->rotation = qzQuaternion(turn.x, turn.y, turn.z, turn.w);
  // Reads the car's pose afresh at each call, so an expectation sees the state after the latest
  // step.
  auto placed = [&] {
    qzVector3 p;
    qzQuaternion q;
    car->GetPosition(p);
    car->GetOrientation(q);
    return std::make_pair(p, q);
  };

  const qzVector3 start = placed().first;
  input.Press({23});
  Step();
  EXPECT_EQ(placed().first, start) << "an empty route goes nowhere";

  // Only the first id may count. 4242 names no entity, and going there would put the car at the
  // origin, as the later case shows, instead of at x = 100.
  car->checkpoints = {beacon->GetId(), 4242};
  // Gives the car a speed to lose: the zero velocity expected after the teleport would prove
  // nothing for a car at rest.
  car->Body()->SetLinearVel(qzVector3(10.0f, 0.0f, 0.0f));
  input.held.insert(23);  // held, not pressed again: nothing
  Step();
  EXPECT_NE(placed().first.x, 100.0f);
  input.held.clear();
  input.Press({23});
  Step();
  EXPECT_EQ(placed().first.x, 100.0f);
  EXPECT_EQ(placed().first.z, -40.0f);
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared
  // with 1.
  EXPECT_NEAR(std::fabs(glm::dot(Glm(placed().second), turn)), 1.0f, 1e-5f);
  qzVector3 velocity;
  car->GetVelocity(velocity);
  EXPECT_EQ(velocity, qzVector3::Zero);

  // A checkpoint that does not answer: the origin, unturned.
  car->checkpoints = {4242};
  input.Press({23});
  Step();
  EXPECT_EQ(placed().first.x, 0.0f);
  EXPECT_EQ(placed().first.z, 0.0f);
  EXPECT_NEAR(std::fabs(placed().second.w), 1.0f, 1e-6f);

  // On foot the key does nothing.
  car->checkpoints = {beacon->GetId()};
  // The car and its valid checkpoint stay in place and only the flag changes. The car still stands
  // at x = 0 from the case before, so a teleport would show as x = 100.
  player->inCar = 0;
  input.Press({23});
  Step();
  EXPECT_EQ(placed().first.x, 0.0f);

  EXPECT_FALSE(qzShowVisibilityCells);
  input.Press({20});
  Step();
  EXPECT_TRUE(qzShowVisibilityCells);
  input.held.insert(20);
  Step();
  EXPECT_TRUE(qzShowVisibilityCells) << "only a press toggles";
  input.held.clear();
  input.Press({20});
  Step();
  EXPECT_FALSE(qzShowVisibilityCells);
}

TEST_F(DebugKeysTest, TheNumpadTurnsTheFlareAndTheSelectedLightWhileTheirEditingIsOn) {
  qzSkySet* sky = Sky();
  // Starts the flare along +x, a direction that turns about both y and z will move.
  sky->flareDirection[0] = 1.0f;
  // The expected turn is a third of a radian per second, so a step of 0.3 s turns by 0.1 radian.
  const float t = 0.3f;
  input.held = {77};  // numpad 6
  Step(t);
  EXPECT_EQ(sky->flareDirection[0], 1.0f) << "editing off: nothing turns";

  ASSERT_TRUE(Run(u"LENSFLARE"));
  // The command counts lights from 1 and Light() from 0, so this selects Light(1).
  ASSERT_TRUE(Run(u"SETLIGHT 2"));
  ASSERT_TRUE(Run(u"LIGHTEDIT"));
  struct Case {
    int32_t key;
    glm::vec3 flareAxis;
    glm::vec3 lightAxis;
    float sign;
  } cases[] = {{75, {0, 1, 0}, {0, 1, 0}, -1.0f},
               {77, {0, 1, 0}, {0, 1, 0}, 1.0f},
               {72, {0, 0, 1}, {-1, 0, 0}, 1.0f},
               {80, {0, 0, 1}, {-1, 0, 0}, -1.0f}};
  // The cases build on each other, each starting from the directions the last one left. Key 75
  // takes the flare from (1, 0, 0) to about (0.995, 0, 0.100), and key 77 brings it back.
  for (const Case& c : cases) {
    const glm::vec3 flare(sky->flareDirection[0], sky->flareDirection[1], sky->flareDirection[2]);
    // A reference, so it shows the new direction after the step, while flare and rotation are
    // copies from before it. The array holds x, y, z, w, hence index 3 first for glm.
    const qzSkyLight& light = *sky->Light(1);
    const glm::quat rotation(light.direction[3], light.direction[0], light.direction[1], light.direction[2]);
    input.held = {c.key};
    Step(t);
    const glm::vec3 flareWanted = glm::angleAxis(c.sign * t / 3.0f, c.flareAxis) * flare;
    // The turn is multiplied on the left, which makes it a turn about the world's axes and not the
    // light's own.
    const glm::quat lightWanted = glm::angleAxis(c.sign * t / 3.0f, c.lightAxis) * rotation;
    EXPECT_NEAR(sky->flareDirection[0], flareWanted.x, 1e-5f) << c.key;
    EXPECT_NEAR(sky->flareDirection[1], flareWanted.y, 1e-5f) << c.key;
    EXPECT_NEAR(sky->flareDirection[2], flareWanted.z, 1e-5f) << c.key;
    const glm::quat got(light.direction[3], light.direction[0], light.direction[1], light.direction[2]);
    EXPECT_NEAR(std::fabs(glm::dot(got, lightWanted)), 1.0f, 1e-5f) << c.key;
  }
  EXPECT_EQ(sky->Light(0)->direction[3], 1.0f) << "only the selected light turns";
  EXPECT_EQ(sky->Light(0)->direction[1], 0.0f);
}

TEST_F(DebugKeysTest, BackspaceAndEqualsPlaceTheSelectedEditorNodesEveryStepWhileHeld) {
  // The nodes leave the scene as they go, before it.
  EditorScene editorScene;
  PlacedNode firstNode, secondNode;
  PlacedNode* first = &firstNode;
  PlacedNode* second = &secondNode;
  editorScene.AddEntity(first);
  editorScene.AddEntity(second);
  camera->ownPosition = qzVector3(10.0f, 200.0f, -30.0f);
  const glm::quat turn = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
  camera->ownRotation = qzQuaternion(turn.x, turn.y, turn.z, turn.w);

  // The editor not running, no scene, or nothing selected: nothing is sent.
  qzEditorSelection = {first->GetId()};
  // Three steps, each lacking one condition: first the editor is not running, then there is no
  // scene, then the selection is empty.
  input.held = {13, 14};
  Step();
  qzEditorRunning = true;
  Step();
  qzEditorScene = &editorScene;
  qzEditorSelection.clear();
  Step();
  EXPECT_TRUE(first->placements.empty());

  // IDs of 0 and unknown IDs are skipped.
  qzEditorSelection = {0, first->GetId(), 99999, second->GetId()};
  input.held = {13, 210};
  Step();
  Step();
  ASSERT_EQ(first->placements.size(), 2u) << "once per step while held";
  ASSERT_EQ(second->placements.size(), 2u);
  const qzTriggerSendOrientation& moved = first->placements[0];
  EXPECT_EQ(moved.position, camera->ownPosition);
  EXPECT_EQ(moved.rotation, qzQuaternion(-turn.x, -turn.y, -turn.z, turn.w)) << "the camera's turn reversed";
  EXPECT_EQ(moved.flag, 1) << "Insert held";

  // Nothing below the camera: the camera's place, without the flag.
  input.held = {14};
  Step();
  ASSERT_EQ(first->placements.size(), 3u);
  EXPECT_EQ(first->placements[2].position, camera->ownPosition);
  EXPECT_EQ(first->placements[2].flag, 0);

  // Calls the sender directly: a null scene, an id of 0 and an unknown id each give 0 and deliver
  // nothing, so the count stays at 3 until the valid call.
  qzTriggerSendOrientation payload;
  EXPECT_EQ(SendOrientationToEntity(nullptr, first->GetId(), &payload), 0);
  EXPECT_EQ(SendOrientationToEntity(&editorScene, 0, &payload), 0);
  EXPECT_EQ(SendOrientationToEntity(&editorScene, 99999, &payload), 0);
  EXPECT_EQ(first->placements.size(), 3u);
  EXPECT_EQ(SendOrientationToEntity(&editorScene, first->GetId(), &payload), 1);
  EXPECT_EQ(first->placements.size(), 4u);
  qzEditorScene = nullptr;
}

// Backspace casts the view ray straight down onto the loaded world's
// collision: ground rising along x (y = x / 2), so the node stands on a
// slope, its up axis the ground's normal and its forward axis the camera's
// heading laid onto the slope. The ray reaches 50,000 units.
TEST_F(DebugKeysTest, BackspaceDropsTheSelectedNodesOnTheWorldBelowTheCamera) {
  qzWorldFile file = GroundWorld(1000.0f);
  // Tilts the ground to y = x / 2, so it lies at 50 under x = 100 and at -100 under x = -200. The
  // heights in the rows below are reckoned from this.
  for (qzVector3& v : file.vertices) v.y = v.x * 0.5f;
  file.worldBox = {{0, 0, 0}, {1000, 600, 1000}};
  const std::vector<uint8_t> bytes = WriteWorldFile(file);
  Write("Maps/World.QZW", std::string(bytes.begin(), bytes.end()));
  qzWorldScene& world = session->World();
  world.worldFile = u"Maps\\World.QZW";
  // Each stage is called again until it returns 1, with step carrying its progress between calls.
  // The limit of 100 calls keeps a stage that never finishes from hanging the test; the assertions
  // after the loop then catch the missing geometry.
  for (auto stage : {qzWorldScene::LoadHeader, qzWorldScene::LoadCollision}) {
    int32_t step = 0;
    for (int call = 0; call < 100 && stage(&world, &step) != 1.0f; ++call) {
    }
  }
  ASSERT_NE(world.worldGeometry, nullptr);
  ASSERT_NE(qzShared.viewRay, nullptr);

  EditorScene editorScene;
  PlacedNode node;
  editorScene.AddEntity(&node);
  qzEditorRunning = true;
  qzEditorScene = &editorScene;
  qzEditorSelection = {node.GetId()};
  const glm::quat turn = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
  camera->ownRotation = qzQuaternion(turn.x, turn.y, turn.z, turn.w);
  // The normal of y = x / 2, about (-0.447, 0.894, 0).
  const glm::vec3 slopeUp = glm::normalize(glm::vec3(-0.5f, 1.0f, 0.0f));
  // Uses the conjugate because a placed node gets the camera's turn reversed: 0.5 radian about y
  // gives a heading of about (-0.479, 0, 0.878).
  const glm::vec3 heading = glm::conjugate(turn) * glm::vec3(0, 0, 1);
  const glm::vec3 side = glm::normalize(glm::cross(slopeUp, heading));
  // Crossing twice removes the heading's part along the normal, leaving it flat on the slope and
  // at right angles to side and slopeUp.
  const glm::vec3 forward = glm::normalize(glm::cross(side, slopeUp));

  struct Row {
    const char* what;
    qzVector3 camera;
    bool staleTarget;  // a target another user of the ray left set
    bool hits;
  };
  // The two high rows bracket the reach: with the ground at -100, a camera at 49,800 is 49,900
  // above it and hits, while one at 50,000 is 50,100 above it and misses.
  const Row rows[] = {
      {"above the slope", {100, 400, -30}, false, true},
      {"a target left on the ray is not the ray's", {100, 400, -30}, true, true},
      {"49,900 above the ground", {-200, 49800, 300}, false, true},
      {"50,100 above the ground: out of reach", {-200, 50000, 300}, false, false},
      {"beyond the ground's edge", {1500, 400, 0}, false, false},
  };
  input.held = {14};
  for (const Row& row : rows) {
    camera->ownPosition = row.camera;
    if (row.staleTarget) qzShared.viewRay->target = &world.worldGeometry->plane;
    // Keeps placements[0] the result of this row, since one node serves all of them.
    node.placements.clear();
    Step();
    ASSERT_EQ(node.placements.size(), 1u) << row.what;
    const qzTriggerSendOrientation& placed = node.placements[0];
    // A miss falls back to the camera's own position and its reversed turn, with no tilt to any
    // slope.
    if (!row.hits) {
      EXPECT_EQ(placed.position, row.camera) << row.what;
      EXPECT_EQ(placed.rotation, qzQuaternion(-turn.x, -turn.y, -turn.z, turn.w)) << row.what;
      continue;
    }
    EXPECT_NEAR(placed.position.x, row.camera.x, 1e-2f) << row.what;
    EXPECT_NEAR(placed.position.y, row.camera.x * 0.5f, 1e-1f) << row.what;
    EXPECT_NEAR(placed.position.z, row.camera.z, 1e-2f) << row.what;
    const glm::quat q = Glm(placed.rotation);
    // Turns each of the node's own axes by the placed rotation. Both vectors have unit length, so
    // a dot product near 1 means they point the same way.
    for (const auto& [axis, wanted] :
         {std::pair<glm::vec3, glm::vec3>{{0, 1, 0}, slopeUp}, {{0, 0, 1}, forward}, {{1, 0, 0}, side}}) {
      const glm::vec3 got = q * axis;
      EXPECT_NEAR(glm::dot(got, wanted), 1.0f, 1e-4f) << row.what << " axis " << axis.x << axis.y << axis.z;
    }
  }
  // The target set for the second row must not outlive the drops, or the ray's next user would
  // find it.
  EXPECT_EQ(qzShared.viewRay->target, nullptr);
}

TEST_F(DebugKeysTest, F1LeavesTheFreeCameraOnly) {
  camera->mode = 16;
  input.held = {59};
  Step();
  EXPECT_EQ(camera->mode, 0);
  camera->mode = 15;
  // Key 59 is still held from the step before, so this shows that the overview ignores it.
  Step();
  EXPECT_EQ(camera->mode, 15);
}

TEST_F(DebugKeysTest, OutsideTestModeTheKeysDoNothing) {
  qzTestMode = false;
  InCar();
  input.Press({20});
  Step();
  EXPECT_FALSE(qzShowVisibilityCells);
  camera->mode = 16;
  // In test mode 59 would leave mode 16 and 17 would fly the camera forward, so the unchanged mode
  // and position cover both keys at once.
  input.held = {59, 17};
  Step();
  EXPECT_EQ(camera->mode, 16);
  EXPECT_EQ(camera->ownPosition, qzVector3::Zero);
}

}  // namespace
