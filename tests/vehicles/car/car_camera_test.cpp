// What a car answers the camera that follows it.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/vehicles/car/test_car.h"
#include "vehicles/camera/entity_camera.h"
#include "world/session/frame_messages.h"

using namespace cartest;

namespace {

// Places a car on flat ground with a camera following it. The type's four records differ in height
// and field of view, so an answer shows which record it came from.
class CarCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) {
      type->camModes[i] = DefaultCamMode();
      // Record i stands 20 + i up with a field of view of 1 + 0.1 * i; record 2, for example, has
      // 22 and 1.2.
      type->camModes[i].offset = qzVector3(0.0f, 20.0f + i, 60.0f);
      type->camModes[i].lookAt = qzVector3(0.0f, 6.0f, 0.0f);
      type->camModes[i].fov = 1.0f + 0.1f * i;
      type->camModes[i].mode = 40 + i;  // a file's record carries whatever it was saved with
    }
    type->camModes[3].rigid = 1;
    type->camModes[3].showTarget = 0;
    car = new NotingCar(type.get(), 0, &flat.Physics());
    flat.scene.AddEntity(car);
    car->SetPlacement(qzVector3(50, 0, 20), qzQuaternion::FromAxisAngle(qzVector3(0, 1, 0), 0.5f), qzVector3());
    camera = new qzEntityCamera;
    camera->SetViewport(0, 0, 800, 600);
    flat.scene.AddEntity(camera);
    camera->targetId = car->GetId();
  }
  void TearDown() override { flat.scene.DeleteEntity(camera); }

  // Returns the mode as it stands after the car has seen the message, so a car that leaves it
  // alone gives back the mode passed in.
  int32_t Override(int32_t mode) {
    qzCamModeOverride m;
    m.mode = mode;
    car->HandleMessage(qzCamModeOverrideMessage.id, &m, sizeof m, 0);
    return m.mode;
  }

  // Declared before flat because the car keeps being handed a raw pointer to it: members are
  // destroyed in reverse order, so the type outlives flat.
  std::unique_ptr<qzCarType> type = MakeTestCarType();
  FlatWorld flat;
  NotingCar* car = nullptr;
  qzEntityCamera* camera = nullptr;
};

TEST_F(CarCameraTest, ACameraSnappedToAStandingCarIsBehindAndAboveItLookingAtIt) {
  flat.Step(20);
  camera->SnapToTarget();
  camera->Update();
  qzVector3 at;
  car->GetPosition(at);
  const qzMatrix body = car->Body()->GetTransform();
  // Row 2 of the transform is the body's +z axis in the world. The car drives towards -z, so this
  // axis points out of its rear.
  const qzVector3 rear(body.m[2][0], body.m[2][1], body.m[2][2]);
  const qzVector3 fromCar = camera->Position() - at;
  EXPECT_GT(Dot(fromCar, rear), 50.0f) << "behind: cars drive towards their -z";
  EXPECT_GT(fromCar.y, 15.0f);
  const qzVector2 seen = camera->ProjectToScreen(at);
  EXPECT_NEAR(seen.x, 400.0f, 1.0f);
  // Screen y grows downwards, so a value above 300 lies below the centre.
  EXPECT_GT(seen.y, 300.0f) << "the car stands below the look-at point, in the lower half";
  EXPECT_FLOAT_EQ(camera->Fov(), 1.0f);
}

TEST_F(CarCameraTest, TheInCarModeSitsAtTheVisualChassisAndHidesTheCar) {
  flat.Step(20);
  camera->mode = 3;
  camera->SnapToTarget();
  camera->Update();
  // The record's offset in the seat's frame: the chassis matrix carries it there.
  const qzMatrix seat = car->GetDriverMatrix(true, true, true);
  // Record 3's offset is (0, 23, 60), carried as a point through the seat's matrix, its
  // translation included.
  const qzVector3 goal = type->camModes[3].offset.Transform(seat);
  EXPECT_NEAR((camera->Position() - goal).Length(), 0.0f, 1e-3f);
  const qzVector3 forward(-seat.m[2][0], -seat.m[2][1], -seat.m[2][2]);
  // The view's z is depth, so 1 for a unit vector means the camera looks exactly along it.
  EXPECT_NEAR(forward.TransformNormal(camera->View()).z, 1.0f, 1e-4f) << "looking where the car faces";
  EXPECT_EQ(camera->showTarget, 0);
}

TEST_F(CarCameraTest, ALivingCarLeavesTheModeAndAWreckIsSeenFromWhereTheCameraIsUnlessInMode13) {
  const struct {
    int32_t asked, living, wrecked;
  } cases[] = {{0, 0, 9}, {3, 3, 9}, {13, 13, 13}, {16, 16, 9}, {-1, -1, 9}};
  for (const auto& c : cases) EXPECT_EQ(Override(c.asked), c.living) << c.asked;
  // The living answers have to be checked before this, since the same car serves both loops.
  car->Kill();
  for (const auto& c : cases) EXPECT_EQ(Override(c.asked), c.wrecked) << c.asked;
}

TEST_F(CarCameraTest, ModeRecordsZeroToThreeAreTheTypesWholeOthersAreLeftAlone) {
  for (int32_t mode : {-1, 0, 1, 2, 3, 4, 99}) {
    // These values mark the request: if all three are still there afterwards, the car did not
    // write to it.
    qzCamMode asked;
    asked.camera = camera;
    asked.mode = mode;
    asked.fov = 9.0f;
    car->HandleMessage(qzCamModeMessage.id, &asked, sizeof asked, 0);
    if (mode >= 0 && mode < 4) {
      // A request for mode 2 comes back with mode 42, a null camera and a field of view of 1.2, so
      // a caller that still needs its mode or camera must keep them itself.
      EXPECT_EQ(asked.mode, 40 + mode) << "the first two fields are the file's too";
      EXPECT_EQ(asked.camera, nullptr);
      EXPECT_FLOAT_EQ(asked.fov, 1.0f + 0.1f * mode);
    } else {
      EXPECT_EQ(asked.mode, mode);
      EXPECT_EQ(asked.camera, camera);
      EXPECT_FLOAT_EQ(asked.fov, 9.0f);
    }
  }
}

}  // namespace
