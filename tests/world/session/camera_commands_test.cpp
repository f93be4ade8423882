// The developer commands on the game camera and the camera-mode records:
// "CAMLOC", "CAMFIX" (against GLM), "TELEPORT" in a car and on foot, the
// record switches and "SAVECAM" parsed by the python description of ".CAM"
// files, with their refusals.
#include <filesystem>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <sstream>

#include "tests/world/session/devtools_fixture.h"

namespace {

using CameraCommandsTest = DevToolsTest;

std::map<std::string, std::string> Parsed(const std::string& out) {
  std::map<std::string, std::string> fields;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}

// The camera's rotation turns the world into its view (then a half turn
// about y): its view looks along the third column of the rotation, negated.
glm::vec3 LookDirection(const qzQuaternion& q) {
  const glm::mat3 m = glm::mat3_cast(glm::quat(q.w, q.x, q.y, q.z));
  // GLM's matrix turns column vectors: our row-vector matrix is its transpose.
  return -glm::vec3(glm::transpose(m)[2][0], glm::transpose(m)[2][1], glm::transpose(m)[2][2]);
}

TEST_F(CameraCommandsTest, CamLocPrintsTheComputedPoseAndCamFixTakesOutTheRoll) {
  camera->SetPosition(qzVector3(12.345f, -6.0f, 1000.0f));
  // Looking half right and a little down, rolled by 0.4 rad.
  const glm::quat turn = glm::angleAxis(0.7f, glm::vec3(0, 1, 0)) * glm::angleAxis(0.3f, glm::vec3(1, 0, 0)) *
                         glm::angleAxis(0.4f, glm::vec3(0, 0, 1));
  camera->SetOrientation(qzQuaternion(turn.x, turn.y, turn.z, turn.w));
  camera->ownPosition = qzVector3(1.0f, 2.0f, 3.0f);
  camera->ownRotation = qzQuaternion(turn.x, turn.y, turn.z, turn.w);
  LogCapture lines;
  ASSERT_TRUE(Run(u"CAMLOC"));
  char rot[128];
  std::snprintf(rot, sizeof rot, "Rot = %.2f, %.2f, %.2f, %.2f", turn.x, turn.y, turn.z, turn.w);
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"Pos = 12.35, -6.00, 1000.00", rot}));

  const glm::vec3 look = LookDirection(camera->Orientation());
  ASSERT_TRUE(Run(u"CAMFIX"));
  for (const qzQuaternion& fixed : {camera->Orientation(), camera->ownRotation}) {
    const glm::vec3 after = LookDirection(fixed);
    EXPECT_NEAR(glm::length(after - look), 0.0f, 1e-5f) << "it still looks the same way";
    // Our camera's view matrix: its first column is the screen's right in
    // the world, which must be level.
    qzCamera check;
    check.SetOrientation(fixed);
    check.Update();
    EXPECT_NEAR(check.View().m[1][0], 0.0f, 1e-5f) << "no roll: the screen's right is level";
    EXPECT_GT(check.View().m[1][1], 0.0f) << "and its up points up";
  }
  EXPECT_EQ(camera->ownPosition, qzVector3(1.0f, 2.0f, 3.0f));
}

TEST_F(CameraCommandsTest, TeleportBringsTheCarOrTheCharacterToTheCamera) {
  LogCapture lines;
  ASSERT_TRUE(Run(u"TELEPORT"));
  EXPECT_TRUE(lines.Saw("TELEPORT: the local player has no car or character")) << lines.All();

  const qzVector3 at(250.0f, 40.0f, -125.0f);
  const glm::quat turn = glm::angleAxis(1.1f, glm::normalize(glm::vec3(0.2f, 1.0f, 0.1f)));
  camera->SetPosition(at);
  camera->SetOrientation(qzQuaternion(turn.x, turn.y, turn.z, turn.w));
  camera->ownPosition = qzVector3(-1.0f, -1.0f, -1.0f);  // not this one

  qzCharacter* character = OnFoot();
  ASSERT_TRUE(Run(u"TELEPORT"));
  EXPECT_EQ(character->position, at) << "the stored position";
  EXPECT_EQ(character->GetPosition(), at) << "and its box";

  qzCar* car = InCar();
  car->Body()->SetLinearVel(qzVector3(30.0f, 0.0f, 5.0f));
  character->position = qzVector3::Zero;
  ASSERT_TRUE(Run(u"TELEPORT"));
  EXPECT_EQ(character->position, qzVector3::Zero) << "in the car, the character stays";
  qzVector3 position, velocity;
  qzQuaternion rotation;
  car->GetPosition(position);
  car->GetOrientation(rotation);
  car->GetVelocity(velocity);
  EXPECT_EQ(position.x, at.x);
  EXPECT_EQ(position.z, at.z);
  EXPECT_GE(position.y, at.y) << "raised by its chassis height";
  // The opposite of the camera's turn: it faces where the camera looks.
  const float dot = rotation.x * -turn.x + rotation.y * -turn.y + rotation.z * -turn.z + rotation.w * turn.w;
  EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
  EXPECT_EQ(velocity, qzVector3::Zero);
}

TEST_F(CameraCommandsTest, RecordSwitchesEditTheRecordOfTheShownModeOrAreRefused) {
  LogCapture lines;
  // Nothing to edit: no car in the car, no character on foot.
  ASSERT_TRUE(Run(u"CAMSETVIEWCAR 1"));
  EXPECT_TRUE(lines.Saw("CAMSETVIEWCAR: the local player has no car")) << lines.All();
  player->inCar = 0;
  ASSERT_TRUE(Run(u"CAMSETATTACHED 1"));
  EXPECT_TRUE(lines.Saw("CAMSETATTACHED: the local player has no character")) << lines.All();

  qzCharacter* character = OnFoot();
  const struct {
    const char16_t* argument;
    uint8_t value;
  } cases[] = {{u"1", 1}, {u"0", 0}, {u"7", 1}, {u"-1", 1}, {u"ABC", 0}, {u"", 0}, {u"  3", 1}};
  for (const auto& c : cases) {
    character->camRecord.showTarget = character->camRecord.rigid = 9;
    ASSERT_TRUE(Run(qzWideString(u"CAMSETVIEWCAR ") + c.argument));
    ASSERT_TRUE(Run(qzWideString(u"CAMSETATTACHED ") + c.argument));
    EXPECT_EQ(character->camRecord.showTarget, c.value) << qzWideToUtf8(c.argument);
    EXPECT_EQ(character->camRecord.rigid, c.value) << qzWideToUtf8(c.argument);
  }

  InCar();
  for (qzCamMode& record : carType->camModes) record.showTarget = 1;
  camera->mode = 2;
  carType->camModes[2].rigid = 0;
  ASSERT_TRUE(Run(u"CAMSETATTACHED 1"));
  EXPECT_EQ(carType->camModes[2].rigid, 1) << "the car type's record of the camera's mode";
  EXPECT_EQ(carType->camModes[0].rigid, 0);
  // A car type has four records; the debug modes have none of theirs.
  for (int32_t mode : {4, 10, 16, -1}) {
    camera->mode = mode;
    lines.lines.clear();
    ASSERT_TRUE(Run(u"CAMSETVIEWCAR 0"));
    EXPECT_TRUE(lines.Saw("has no record in the car type")) << mode << lines.All();
  }
  for (const qzCamMode& record : carType->camModes) EXPECT_EQ(record.showTarget, 1);
}

TEST_F(CameraCommandsTest, SaveCamWritesTheFourCarRecordsOrTheCharactersAsTheFormatDescribesThem) {
  InCar();
  for (int i = 0; i < 4; ++i) {
    qzCamMode& record = carType->camModes[i];
    record.offset = qzVector3(1.5f * static_cast<float>(i), 2.0f, -3.25f);
    record.rotation = qzQuaternion(0.0f, 0.5f, 0.0f, 0.75f);
    record.lookAt = qzVector3(0.0f, 4.0f + static_cast<float>(i), 8.0f);
    record.fov = 0.5f + 0.25f * static_cast<float>(i);
    record.showTarget = static_cast<uint8_t>(i % 2);
    record.rigid = static_cast<uint8_t>(1 - i % 2);
  }
  camera->mode = 16;  // the mode shown does not matter: all four are saved
  LogCapture lines;
  ASSERT_TRUE(Run(u"SAVECAM"));
  EXPECT_TRUE(lines.lines.empty()) << lines.All();
  for (int i = 0; i < 4; ++i) {
    const std::string path = "Vehicles/TestCar/" + std::to_string(i + 1) + ".CAM";
    ASSERT_EQ(std::filesystem::file_size(path), 53u) << path;
    const auto fields = Parsed(Describe("tests/vehicles/car_formats.py", "parse cam '" + path + "'"));
    EXPECT_EQ(fields.at("version"), "2");
    EXPECT_EQ(fields.at("offset"), (i == 0   ? "0.0"
                                    : i == 1 ? "1.5"
                                    : i == 2 ? "3.0"
                                             : "4.5") +
                                       std::string(",2.0,-3.25"))
        << path;
    EXPECT_EQ(fields.at("rotation"), "0.0,0.5,0.0,0.75") << path;
    EXPECT_EQ(fields.at("lookAt"), "0.0," + std::to_string(4 + i) + ".0,8.0") << path;
    EXPECT_EQ(fields.at("fov"), i == 0 ? "0.5" : i == 1 ? "0.75" : i == 2 ? "1.0" : "1.25") << path;
    EXPECT_EQ(fields.at("showTarget"), std::to_string(i % 2)) << path;
    EXPECT_EQ(fields.at("rigid"), std::to_string(1 - i % 2)) << path;
  }

  qzCharacter* character = OnFoot();
  character->folder.clear();
  lines.lines.clear();
  ASSERT_TRUE(Run(u"SAVECAM"));
  EXPECT_TRUE(lines.Saw("SAVECAM: the character has no folder")) << lines.All();
  character->folder = u"Players\\Hero";
  character->camRecord.offset = qzVector3(0.0f, 20.0f, 40.0f);
  character->camRecord.fov = 1.0f;
  ASSERT_TRUE(Run(u"SAVECAM"));
  const auto fields = Parsed(Describe("tests/vehicles/car_formats.py", "parse cam 'Players/Hero/1.CAM'"));
  EXPECT_EQ(fields.at("offset"), "0.0,20.0,40.0");
  EXPECT_EQ(fields.at("fov"), "1.0");
  EXPECT_EQ(fields.at("showTarget"), "1");

  // A file that cannot be written is named by the writer.
  std::filesystem::create_directories("Blocked");
  character->folder = u"Blocked\\1.CAM";
  std::filesystem::create_directories("Blocked/1.CAM/1.CAM");
  lines.lines.clear();
  ASSERT_TRUE(Run(u"SAVECAM"));
  EXPECT_TRUE(lines.Saw("1.CAM cannot be written")) << lines.All();
}

TEST_F(CameraCommandsTest, CamEditToggles) {
  ASSERT_TRUE(Run(u"CAMEDIT"));
  EXPECT_TRUE(qzCameraEdit);
  ASSERT_TRUE(Run(u"CAMEDIT 1"));
  EXPECT_FALSE(qzCameraEdit) << "it toggles whatever follows";
}

}  // namespace
