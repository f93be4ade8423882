// The driver figure in the sample car "Scooter1" on the flat road world: the
// seated figure carried by the seat through turns and jumps, its steering
// layers, the throw of a car that can no longer be driven, the rag doll's
// fall, rest and respawn, the head hit on host and client, and skeletons the
// physics library would abort on. GLM works out the seat frame apart from
// our maths.
#include "characters/driver_figure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

#include "characters/player_body.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_joint.h"
#include "engine/physics/physics_messages.h"
#include "render/models/animation.h"
#include "render/models/skeleton.h"
#include "tests/support/glm_values.h"
#include "tests/support/log_capture.h"
#include "tests/vehicles/car/car_world.h"
#include "tests/vehicles/car/sample_car.h"
#include "tools/models/qzsk_writer.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/drivers/player.h"
namespace {

// A figure that notes, for each contact of two of its own bodies that a
// hinge joins, whether the contact stayed accepted.
class NotingFigure : public qzAnimatedDriver {
 public:
  using qzAnimatedDriver::qzAnimatedDriver;
  int32_t OnContact(void* data) override {
    const int32_t result = qzAnimatedDriver::OnContact(data);
    const auto& contact = *static_cast<qzContactInfo*>(data);
    if (contact.otherOwner == this && contact.ownBody && contact.otherBody &&
        contact.ownBody->IsConnectedTo(contact.otherBody)) {
      ++joinedContacts;
      if (contact.accept) ++joinedAccepted;
    }
    if (Thrown() && contact.otherOwner != this) ++outsideContacts;
    return result;
  }
  int joinedContacts = 0, joinedAccepted = 0, outsideContacts = 0;
};

class DriverFigureTest : public cartest::CarWorldTest {
 protected:
  void SetUp() override {
    CarWorldTest::SetUp();
    if (HasFatalFailure()) return;
    LoadSampleCar(type);
    if (HasFatalFailure()) return;
    const char* game = std::getenv("CORVANTIS_GAME_DIR");
    for (const char* folder : {"Players", "Moves"})
      std::filesystem::copy(
          std::filesystem::path(game) / folder, folder,
          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    if (session) {
      session->camera = nullptr;
      session->clientScene = nullptr;
    }
    CarWorldTest::TearDown();
  }

  // The sample car standing (or hanging) at the point with its driver "Olvek".
  NotingFigure* AddFigure(const qzVector3& at = qzVector3(0.0f, 0.0f, 0.0f)) {
    car = new qzCar(&type, 1, &Physics());
    Scene().AddEntity(car);
    car->SetPlacement(at, qzQuaternion(), qzVector3());
    auto body = std::make_unique<qzPlayerBody>();
    body->Load(u"Olvek.QZC");
    auto* figure = new NotingFigure(std::move(body), car);
    Scene().AddEntity(figure);
    car->figureId = figure->GetId();
    return figure;
  }
  // Seconds of fixed steps.
  void Run(float seconds) { Step(static_cast<int>(std::lround(seconds * 75.0f))); }

  const qzDriverBone& Bone(qzAnimatedDriver& figure, const char16_t* name) {
    for (const qzDriverBone& b : figure.Bones())
      if (b.bone->name == name) return b;
    ADD_FAILURE() << "no bone";
    return figure.Bones()[0];
  }

  // The seat frame as GLM builds it: the seat offset, then the car's chassis.
  glm::mat4 GlmSeat() const {
    return Glm(car->GetDriverMatrix(true, true, false)) * glm::translate(glm::mat4(1.0f), Glm(type.driverSeat));
  }

  qzCarType type;
  qzCar* car = nullptr;
};

TEST(DriverSteerWeight, EasesInAndOutOverTheBlend) {
  const float rows[][2] = {{0.0f, 0.0f},
                           {0.25f, 0.1464f},
                           {0.5f, 0.5f},
                           {0.75f, 0.8536f},
                           {1.0f, 1.0f},
                           // Outside 0..1 the source is clamped.
                           {-3.0f, 0.0f},
                           {7.0f, 1.0f}};
  for (const auto& row : rows) EXPECT_NEAR(qzSteerLayerWeight(row[0]), row[1], 1e-4f) << row[0];
}

TEST_F(DriverFigureTest, TheSampleFigureHasItsBonesClipsSoundsAndJoints) {
  NotingFigure* figure = AddFigure();
  EXPECT_EQ(figure->Skeleton()->BoneCount(), static_cast<int32_t>(figure->Bones().size()));
  EXPECT_GT(figure->Bones().size(), 20u);
  for (qzAnimation* clip : {figure->SlowSteer(), figure->Steer(), figure->JumpSteer()}) EXPECT_GT(clip->KeyCount(), 1);
  EXPECT_EQ(figure->FallSounds(),
            (std::vector<qzWideString>{u"Players\\Olvek\\Fall1.WAV", u"Players\\Olvek\\Fall2.WAV"}));
  EXPECT_EQ(figure->Body().moves.size(), 3u);
  EXPECT_NE(Bone(*figure, u"HEAD").geom, nullptr) << "the head has its box";
  for (const char16_t* finger : {u"LFingers", u"RThumb"})
    for (const qzDriverBone& b : figure->Bones()) EXPECT_NE(b.bone->name, finger) << "hands without fingers";

  // One hinge per bone but the root, each to its parent.
  int hinges = 0;
  for (const qzDriverBone& parent : figure->Bones()) {
    for (int32_t c : parent.children) {
      const qzDriverBone& child = figure->Bones()[static_cast<size_t>(c)];
      ASSERT_NE(child.hinge, nullptr);
      EXPECT_TRUE(child.body->IsConnectedTo(parent.body.get()));
      ++hinges;
    }
  }
  EXPECT_EQ(hinges, static_cast<int>(figure->Bones().size()) - 1);
}

// Each hinge turns about the cross product of its parent's and its child's
// bone directions ((0, 0, 1) for parallel bones), fixed in the parent's body:
// GLM works the axis out from the skeleton and carries it from the parent's
// rest rotation to where the seat has put the parent now.
TEST_F(DriverFigureTest, EachHingeTurnsAboutTheCrossOfItsTwoBonesInTheParentsFrame) {
  NotingFigure* figure = AddFigure(qzVector3(0.0f, 0.0f, 0.0f));
  car->SetPlacement(qzVector3(30.0f, 0.0f, -40.0f), qzQuaternion(0.0f, 0.3826834f, 0.0f, 0.9238795f), qzVector3());
  Run(0.2f);
  ASSERT_FALSE(figure->Thrown());
  const auto direction = [](const qzBone& bone) {
    const glm::vec3 d = Glm(bone.tail) - Glm(bone.head);
    return glm::length(d) > 0.0f ? glm::normalize(d) : glm::vec3(0.0f, 0.0f, 1.0f);
  };
  int checked = 0;
  for (const qzDriverBone& parent : figure->Bones()) {
    for (int32_t c : parent.children) {
      const qzDriverBone& child = figure->Bones()[static_cast<size_t>(c)];
      ASSERT_NE(child.hinge, nullptr);
      glm::vec3 rest = glm::cross(direction(*parent.bone), direction(*child.bone));
      rest = glm::length(rest) > 1e-6f ? glm::normalize(rest) : glm::vec3(0.0f, 0.0f, 1.0f);
      const glm::mat3 restBasis(Glm(parent.restBasis));
      const glm::mat3 now(Glm(parent.body->GetRotation()));
      const glm::vec3 expected = now * (glm::transpose(restBasis) * rest);
      const glm::vec3 axis = Glm(child.hinge->GetAxis());
      EXPECT_NEAR(glm::length(axis - expected), 0.0f, 1e-4f)
          << qzWideToUtf8(parent.bone->name) << " to " << qzWideToUtf8(child.bone->name);
      ++checked;
    }
  }
  EXPECT_EQ(checked, static_cast<int>(figure->Bones().size()) - 1);
}

// Seated, every body rides with the seat, still (disabled) and at its
// animated bone; the seat is the car's chassis moved by the type's offset.
TEST_F(DriverFigureTest, TheSeatedFigureFollowsTheSeatThroughTurnsAndJumps) {
  NotingFigure* figure = AddFigure();
  car->throttle = 1.0f;
  car->steering = 1.0f;
  float steerOutweighedAt = -1.0f;
  for (int step = 1; step <= 75; ++step) {
    Step();
    const glm::vec3 seat = glm::vec3(GlmSeat()[3]);
    ASSERT_NEAR(glm::length(seat - Glm(figure->seatPosition)), 0.0f, 1e-3f) << step;
    for (const qzDriverBone& b : figure->Bones()) {
      ASSERT_FALSE(b.body->IsEnabled()) << "seated bodies are carried, not simulated";
      const qzMatrix toWorld = figure->Skeleton()->BoneMatrix(b.bone->index) * figure->SeatFrame();
      const qzVector3 expected = b.restCentre.Transform(toWorld);
      ASSERT_NEAR((b.body->GetPosition() - expected).Length(), 0.0f, 1e-3f) << step;
    }
    // The layers as the skeleton plays them: the clips' bindings are in the
    // order they were registered, SlowSteer, Steer, JumpSteer.
    float weights[3] = {};
    for (const qzAnimationLayer& layer : figure->Skeleton()->Layers())
      if (layer.binding >= 0 && layer.binding < 3) weights[layer.binding] = layer.weight;
    if (steerOutweighedAt < 0.0f && weights[1] > weights[0]) steerOutweighedAt = step / 75.0f;
  }
  EXPECT_GT(steerOutweighedAt, 0.0f);
  EXPECT_LE(steerOutweighedAt, 0.5f) << "Steer takes over within half a second of full throttle";
  EXPECT_FLOAT_EQ(figure->steerBlend, 1.0f);

  // The car's respawn hint follows the seat while its wheels touch.
  EXPECT_NEAR((car->respawnPoint - figure->seatPosition).Length(), 0.0f, 1e-3f);

  // In the air the jump clip blends in; back on the road it decays and only
  // the steering layers play.
  car->SetPlacement(qzVector3(0.0f, 80.0f, 0.0f), qzQuaternion(), qzVector3());
  car->throttle = 0.0f;
  Run(0.7f);
  EXPECT_GT(figure->jumpBlend, 0.8f);
  const qzVector3 seatInAir = figure->seatPosition;
  EXPECT_GT(seatInAir.y, 40.0f) << "the figure rode up with the car";
  Run(3.0f);
  EXPECT_LT(figure->jumpBlend, 0.001f);
  for (const qzAnimationLayer& layer : figure->Skeleton()->Layers())
    EXPECT_NE(layer.binding, 2) << "JumpSteer, the third clip, no longer plays";
  EXPECT_FALSE(figure->Thrown());
}

// The car's steering angle over the type's gives the clips' phase; a type
// without a steering angle poses the figure at the middle, never from the
// NaN of 0 / 0 (a tiny angle gives full lock).
TEST_F(DriverFigureTest, ATypeWithoutASteeringAnglePosesTheFigureAtTheMiddle) {
  for (float angle : {0.0f, 1e-30f}) {
    type.steeringAngle = angle;
    NotingFigure* figure = AddFigure();
    car->steering = 1.0f;
    Run(0.2f);
    for (const qzDriverBone& b : figure->Bones()) {
      const qzMatrix& m = figure->Skeleton()->BoneMatrix(b.bone->index);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) ASSERT_TRUE(std::isfinite(m.m[r][c])) << angle;
      const qzVector3 p = b.body->GetPosition();
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << angle;
    }
    figure->Destroy();
    car->Destroy();
    Step();
  }
}

// Not driveable, the figure is thrown: the camera turns to it, the rag doll
// falls freely until it first touches something, comes to rest on the road
// and, three seconds after its root slowed below 70, has the car respawned,
// which seats it again. Its bodies stay in their contact joints with the
// road: the rule that the thrown figure keeps its own body still would leave
// no joint with the static city at all, and the rag doll fell through it.
TEST_F(DriverFigureTest, AThrownFigureFallsRestsOnTheRoadAndBringsTheCarBack) {
  const float kHeight = 200.0f;
  NotingFigure* figure = AddFigure(qzVector3(0.0f, kHeight, 0.0f));
  auto* player = new qzPlayer();
  Scene().AddEntity(player);
  car->SetPlayer(player);
  auto* camera = new qzEntityCamera();
  Scene().AddEntity(camera);
  session->camera = camera;
  camera->targetId = player->GetId();
  ASSERT_NEAR(Physics().GetGravity().y, -147.15f, 1e-3f);

  car->driveable = 0;
  Step();
  ASSERT_TRUE(figure->Thrown());
  // The car leaves: nothing but the road is below the figure.
  car->SetPlacement(qzVector3(3000.0f, 0.0f, 3000.0f), qzQuaternion(), qzVector3());
  car->driveable = 0;
  qzPhysicsBody* root = figure->Bones()[0].body.get();
  const float y0 = root->GetPosition().y;
  int steps = 0;
  float lastFree = 0.0f, lastPredicted = 0.0f;
  while (figure->outsideContacts == 0 && steps < 300) {
    Step();
    ++steps;
    if (figure->outsideContacts) break;
    const float t = steps / 75.0f;
    lastFree = y0 - root->GetPosition().y;
    lastPredicted = 147.15f * t * t / 2.0f;
  }
  ASSERT_GT(steps, 100) << "a fall long enough to measure";
  EXPECT_EQ(camera->targetId, figure->GetId()) << "the camera follows the figure";
  EXPECT_NEAR(lastFree, lastPredicted, 0.01f * lastPredicted) << "free fall until the first contact";

  float lastFast = 0.0f;
  float respawnAt = -1.0f;
  for (int n = 0; n < 75 * 8 && respawnAt < 0.0f; ++n) {
    const float now = (steps + n) / 75.0f;
    if (root->GetLinearVel().Length() >= 70.0f) lastFast = now;
    // At rest the bones lie on the road, none sunk into it.
    for (const qzDriverBone& b : figure->Bones()) {
      if (now - lastFast < 1.0f) break;
      if (!b.geom) continue;
      const qzMatrix m = b.body->GetTransform();
      const qzVector3 h = b.bone->shapeSize;
      const float low =
          m.m[3][1] - std::fabs(m.m[0][1]) * h.x - std::fabs(m.m[1][1]) * h.y - std::fabs(m.m[2][1]) * h.z;
      ASSERT_GT(low, -1.0f) << "a bone more than 1 below the road";
    }
    Step();
    if (!figure->Thrown()) respawnAt = (steps + n + 1) / 75.0f;
  }
  ASSERT_GT(respawnAt, 0.0f) << "the car was respawned";
  EXPECT_NEAR(respawnAt - lastFast, 3.0f, 2.5f / 75.0f);
  EXPECT_EQ(car->driveable, 1);
  EXPECT_GT(figure->joinedContacts, 0) << "the boxes of joined bones overlap at their joints";
  EXPECT_EQ(figure->joinedAccepted, 0) << "joined bones never make contact joints with each other";
  Step();
  EXPECT_EQ(camera->targetId, player->GetId()) << "seated, the camera goes back to the player";
  EXPECT_FALSE(figure->Bones()[3].body->IsEnabled());
}

// A blow to the head of a driveable car's figure throws it, but only where
// the host decides: a network client leaves it to the host.
TEST_F(DriverFigureTest, AHeadHitThrowsTheFigureOnTheHostNotOnAClient) {
  struct Row {
    const char* what;
    bool client;
    const char16_t* bone;
    bool thrown;
  };
  const Row rows[] = {{"host, head", false, u"HEAD", true},
                      {"client, head", true, u"HEAD", false},
                      {"host, hand", false, u"LeftHand", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    NotingFigure* figure = AddFigure();
    Step();
    car->checkTimer = 0.0f;
    qzContactInfo contact;
    contact.ownGeom = Bone(*figure, row.bone).geom.get();
    contact.ownBody = Bone(*figure, row.bone).body.get();
    contact.ownOwner = figure;
    contact.position = figure->seatPosition;
    if (row.client) session->clientScene = reinterpret_cast<qzNetClientNode*>(&contact);
    figure->HandleMessage(qzContactMessage.id, &contact, static_cast<int32_t>(sizeof contact), 0);
    session->clientScene = nullptr;
    EXPECT_EQ(car->driveable == 0, row.thrown);
    Step();
    EXPECT_EQ(figure->Thrown(), row.thrown);
    figure->Destroy();
    car->Destroy();
    Step();
  }
}

// Points or box sizes that are not numbers, or negative sizes, abort the
// physics library (sizes at once, anchors and axes at the first step), and
// so does a bone too long to measure in floats, whose rest frame came out
// as no rotation at all: such
// a figure builds no rag doll, says so naming the skeleton, and still sits
// and steers.
TEST_F(DriverFigureTest, ASkeletonThePhysicsLibraryCannotTakeGivesNoRagDoll) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* what;
    qzVector3 head, size;
  };
  const Row rows[] = {
      {"a point not a number", qzVector3(nan, 0, 0), qzVector3(1, 1, 1)},
      {"an infinite point", qzVector3(0, std::numeric_limits<float>::infinity(), 0), qzVector3(1, 1, 1)},
      {"a negative size", qzVector3(0, 0, 0), qzVector3(1, -1, 1)},
      {"a size not a number", qzVector3(0, 0, 0), qzVector3(1, 1, nan)},
      {"a bone whose length overflows", qzVector3(-2e19f, 0, 0), qzVector3(1, 1, 1)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    qzBone child;
    child.name = u"HEAD";
    child.index = 1;
    child.head = row.head;
    child.tail = qzVector3(0, 5, 0);
    child.shapeSize = row.size;
    qzBone root;
    root.name = u"Root";
    root.shapeSize = qzVector3(1, 1, 1);
    root.tail = qzVector3(0, 1, 0);
    root.children.Assign(1, child);
    const std::vector<uint8_t> bytes = WriteSkeletonFile({root});
    std::ofstream("Players/Olvek/Body.QZSK", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    LogCapture log;
    NotingFigure* figure = AddFigure();
    EXPECT_TRUE(figure->Bones().empty());
    EXPECT_EQ(log.Count("Players\\Olvek\\Body.QZSK holds a bone point or box size that is not a usable number"), 1)
        << log.All();
    car->driveable = 0;
    Run(0.1f);
    EXPECT_TRUE(figure->Thrown()) << "thrown, with nothing to fall";
    figure->Destroy();
    car->Destroy();
    Step();
  }
}

}  // namespace
