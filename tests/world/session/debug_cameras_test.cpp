// The debug cameras: the free camera of mode 16 (X, then the mouse and the
// flying keys, against GLM), the overview of mode 15 (O with R, its zoom and
// its kept state) and the editing of camera-mode records with the mouse, the
// numpad and the page keys.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "tests/support/glm_values.h"
#include "tests/world/session/devtools_fixture.h"

namespace {

class DebugCamerasTest : public DevToolsTest {
 protected:
  void SetUp() override {
    DevToolsTest::SetUp();
    engine.SetMLP(session.get(), false);
  }
  void Step(float t = kStep) { engine.ProcessInput(t); }
};

TEST_F(DebugCamerasTest, XStartsTheFreeCameraWhichFliesWithWAndShowsInCamLoc) {
  auto* steps = Add(new NotingEntity);
  Frame(0.04);
  LogCapture lines;
  ASSERT_TRUE(Run(u"CAMLOC"));
  EXPECT_EQ(lines.lines.front(), "Pos = 0.00, 0.00, 0.00");

  input.held = {45};
  Frame(0.04);
  EXPECT_EQ(camera->mode, 16);
  // W held: 75 units a second of simulation, one a step of 1/75 s, along -z
  // for an unturned camera (the frames' smoothed time decides the steps).
  input.held = {17};
  const size_t before = steps->inputs.size();
  for (int i = 0; i < 4; ++i) Frame(0.25);
  const float moved = static_cast<float>(steps->inputs.size() - before);
  EXPECT_GT(moved, 30.0f);
  EXPECT_NEAR(camera->ownPosition.z, -moved, 1e-3f);
  EXPECT_EQ(camera->Position(), camera->ownPosition) << "the final update shows the free camera's own pose";
  lines.lines.clear();
  ASSERT_TRUE(Run(u"CAMLOC"));
  char expected[64];
  std::snprintf(expected, sizeof expected, "Pos = 0.00, 0.00, %.2f", static_cast<double>(camera->ownPosition.z));
  EXPECT_EQ(lines.lines.front(), expected);
}

TEST_F(DebugCamerasTest, TheFreeCameraTurnsWithTheMouseAndFliesAlongItsOwnAxes) {
  camera->mode = 16;
  camera->ownPosition = qzVector3(5.0f, 6.0f, 7.0f);
  input.motion = qzVector3(20.0f, -10.0f, 0.0f);
  Step();
  input.motion = qzVector3();
  const glm::quat wanted =
      glm::angleAxis(-10.0f * -0.0175f, glm::vec3(-1, 0, 0)) * glm::angleAxis(20.0f * -0.0175f, glm::vec3(0, 1, 0));
  EXPECT_NEAR(std::fabs(glm::dot(Glm(camera->ownRotation), wanted)), 1.0f, 1e-5f);

  // The rotation's columns in our row-vector matrices are the rows of GLM's.
  const glm::mat3 m = glm::mat3_cast(Glm(camera->ownRotation));
  const glm::vec3 third(m[0][2], m[1][2], m[2][2]), first(m[0][0], m[1][0], m[2][0]);
  const struct {
    std::set<int32_t> keys;
    glm::vec3 move;  // per second
  } cases[] = {
      {{17}, -75.0f * third}, {{31}, 75.0f * third}, {{30}, 75.0f * first},        {{32}, -75.0f * first},
      {{79}, {0, 75, 0}},     {{82}, {0, -75, 0}},   {{17, 42}, -1875.0f * third}, {{79, 42}, {0, 1875, 0}},
  };
  for (const auto& c : cases) {
    const qzVector3 from = camera->ownPosition;
    input.held = c.keys;
    Step(0.1f);
    EXPECT_NEAR(camera->ownPosition.x - from.x, c.move.x * 0.1f, 1e-3f) << *c.keys.begin();
    EXPECT_NEAR(camera->ownPosition.y - from.y, c.move.y * 0.1f, 1e-3f) << *c.keys.begin();
    EXPECT_NEAR(camera->ownPosition.z - from.z, c.move.z * 0.1f, 1e-3f) << *c.keys.begin();
  }

  // The field of view and the far clip, each with its line.
  LogCapture lines;
  const float fov = camera->Fov();
  input.held = {78};
  Step(0.2f);
  EXPECT_NEAR(camera->Fov(), fov - 0.1f, 1e-6f);
  char line[64];
  std::snprintf(line, sizeof line, "FOV = %.2f", camera->Fov() * 57.29578f);
  EXPECT_TRUE(lines.Saw(line)) << lines.All();
  input.held = {74};
  Step(0.2f);
  EXPECT_NEAR(camera->Fov(), fov, 1e-6f);
  const float far = camera->FarClip();
  input.held = {13};
  Step(0.5f);
  EXPECT_FLOAT_EQ(camera->FarClip(), far * 1.5f);
  input.held = {12};
  Step(0.5f);
  EXPECT_FLOAT_EQ(camera->FarClip(), far * 0.75f);
  std::snprintf(line, sizeof line, "FarClipDist = %.2f", camera->FarClip());
  EXPECT_TRUE(lines.Saw(line)) << lines.All();
}

TEST_F(DebugCamerasTest, TheOverviewLooksDownOrthographicallyZoomsWithTheWheelAndKeepsItsState) {
  session->World().worldBox = qzBox{qzVector3(100.0f, 0.0f, 50.0f), qzVector3(2000.0f, 10.0f, 500.0f)};
  input.held = {24, 19};
  Step();
  ASSERT_EQ(camera->mode, 15);
  EXPECT_TRUE(camera->IsOrthographic());
  EXPECT_EQ(camera->OrthographicWidth(), 4000.0f) << "twice the larger half extent at the start";
  EXPECT_EQ(camera->Position(), qzVector3(100.0f, 0.0f, 50.0f));
  camera->Update();
  // Looking straight down with +z up the screen.
  EXPECT_NEAR(camera->View().m[1][2], -1.0f, 1e-6f) << "forward is -y";
  EXPECT_NEAR(camera->View().m[2][1], 1.0f, 1e-6f) << "up is +z";

  input.held.clear();
  input.motion = qzVector3(0.0f, 0.0f, 1000.0f);
  Step();
  input.motion = qzVector3(0.0f, 0.0f, 1000.0f);
  input.held = {42};
  Step();
  EXPECT_NEAR(camera->OrthographicWidth(), 2.0f * 1.1f * 2.0f * 2000.0f, 0.05f);
  input.motion = qzVector3();
  // D to the screen's right, +x; W along the view, down.
  input.held = {32, 17};
  Step(0.1f);
  const qzVector3 moved = camera->Position();
  EXPECT_NEAR(moved.x, 100.0f + 7.5f, 1e-3f);
  EXPECT_NEAR(moved.y, -7.5f, 1e-3f);
  EXPECT_NEAR(moved.z, 50.0f, 1e-3f);

  // Out to the free camera and back: the overview is where it was.
  input.held = {45};
  Step();
  EXPECT_EQ(camera->mode, 16);
  EXPECT_FALSE(camera->IsOrthographic()) << "the other modes see in perspective";
  input.held = {24, 19};
  Step();
  EXPECT_EQ(camera->mode, 15);
  EXPECT_EQ(camera->Position(), moved);
  EXPECT_NEAR(camera->OrthographicWidth(), 2.0f * 1.1f * 2.0f * 2000.0f, 0.05f);
}

TEST_F(DebugCamerasTest, RecordEditingTurnsAndMovesTheRecordAndModesTenAndElevenStayUpright) {
  InCar();
  // Mode 11 edits the camera's own record; the mouse turns it by 0.0175.
  camera->mode = 11;
  input.motion = qzVector3(10.0f, 0.0f, 0.0f);
  Step();
  EXPECT_NEAR(std::fabs(glm::dot(Glm(camera->ownRecord.rotation), glm::angleAxis(0.175f, glm::vec3(0, 1, 0)))), 1.0f,
              1e-5f);
  // A tilt that looks more than the limit down is undone in full.
  const qzQuaternion upright = camera->ownRecord.rotation;
  input.motion = qzVector3(0.0f, -10.0f, 0.0f);
  Step();
  EXPECT_EQ(camera->ownRecord.rotation, upright);
  input.motion = qzVector3(0.0f, 3.0f, 0.0f);
  Step();
  EXPECT_NE(camera->ownRecord.rotation, upright) << "a small tilt is kept";

  // CAMEDIT below mode 10: the car type's record of the mode, ten times finer.
  input.motion = qzVector3(10.0f, 0.0f, 0.0f);
  camera->mode = 1;
  Step();
  EXPECT_EQ(carType->camModes[1].rotation, qzQuaternion::Identity) << "not without CAMEDIT";
  ASSERT_TRUE(Run(u"CAMEDIT"));
  Step();
  EXPECT_NEAR(std::fabs(glm::dot(Glm(carType->camModes[1].rotation), glm::angleAxis(0.0175f, glm::vec3(0, 1, 0)))),
              1.0f, 1e-5f);
  input.motion = qzVector3();

  const struct {
    std::set<int32_t> keys;
    qzVector3 offset, lookAt;  // per second
  } cases[] = {
      {{75}, {-10, 0, 0}, {}}, {{77}, {10, 0, 0}, {}},  {{201}, {0, 10, 0}, {}},    {{209}, {0, -10, 0}, {}},
      {{72}, {0, 0, 10}, {}},  {{80}, {0, 0, -10}, {}}, {{77, 42}, {}, {10, 0, 0}}, {{72, 54}, {}, {0, 0, 10}},
  };
  for (const auto& c : cases) {
    const qzCamMode before = carType->camModes[1];
    input.held = c.keys;
    Step(0.5f);
    const qzCamMode& after = carType->camModes[1];
    EXPECT_NEAR(after.offset.x - before.offset.x, c.offset.x * 0.5f, 1e-5f) << *c.keys.begin();
    EXPECT_NEAR(after.offset.y - before.offset.y, c.offset.y * 0.5f, 1e-5f) << *c.keys.begin();
    EXPECT_NEAR(after.offset.z - before.offset.z, c.offset.z * 0.5f, 1e-5f) << *c.keys.begin();
    EXPECT_NEAR(after.lookAt.x - before.lookAt.x, c.lookAt.x * 0.5f, 1e-5f) << *c.keys.begin();
    EXPECT_NEAR(after.lookAt.z - before.lookAt.z, c.lookAt.z * 0.5f, 1e-5f) << *c.keys.begin();
  }
  LogCapture lines;
  const float fov = camera->Fov();
  input.held = {78};
  Step(0.5f);
  EXPECT_NEAR(camera->Fov(), fov - 0.25f, 1e-6f);
  EXPECT_EQ(carType->camModes[1].fov, camera->Fov()) << "the record takes the camera's field of view";
  EXPECT_TRUE(lines.Saw("FOV = ")) << lines.All();

  // Outside test mode only the mouse of modes 10 and 11 works.
  qzTestMode = false;
  camera->mode = 10;
  const qzCamMode before = camera->ownRecord;
  input.held = {77};
  input.motion = qzVector3(5.0f, 0.0f, 0.0f);
  Step(0.5f);
  EXPECT_NE(camera->ownRecord.rotation, before.rotation);
  EXPECT_EQ(camera->ownRecord.offset, before.offset);
  camera->mode = 1;
  const qzQuaternion typeRotation = carType->camModes[1].rotation;
  Step(0.5f);
  EXPECT_EQ(carType->camModes[1].rotation, typeRotation);
}

TEST_F(DebugCamerasTest, OnFootTheCharactersRecordIsEdited) {
  qzCharacter* character = OnFoot();
  camera->mode = 10;
  input.held = {80};
  Step(0.5f);
  EXPECT_NEAR(character->camRecord.offset.z, -5.0f, 1e-5f);
  EXPECT_EQ(camera->ownRecord.offset.z, 0.0f);
}

}  // namespace
