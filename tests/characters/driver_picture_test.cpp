// The sample driver in the sample car drawn by OpenGL: seated, steering to
// full lock each way, and thrown out as a rag doll lying on the ground; each
// picture kept in test-pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "characters/driver_figure.h"
#include "characters/player_body.h"
#include "render/video/video.h"
#include "tests/characters/character_fixture.h"
#include "tests/vehicles/car/sample_car.h"
#include "vehicles/car/car.h"

namespace {

class DriverPictureTest : public CharacterTestOn<GLGuiTest> {
 protected:
  void SetUp() override {
    CharacterTestOn<GLGuiTest>::SetUp();
    if (HasFatalFailure()) return;
    LoadSampleCar(type);
    const char* game = std::getenv("CORVANTIS_GAME_DIR");
    for (const char* folder : {"Players", "Moves"})
      std::filesystem::copy(
          std::filesystem::path(game) / folder, folder,
          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }

  // The figure alone over grey, seen from in front of the car and to its
  // side, above it.
  std::vector<uint32_t> Frame(qzAnimatedDriver& figure, const qzVector3& look) {
    camera.SetPosition(look + qzVector3(-40.0f, 25.0f, -40.0f));
    const qzQuaternion turn = qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), 2.3561945f);
    const qzQuaternion tilt = qzQuaternion::FromAxisAngle(qzVector3(1.0f, 0.0f, 0.0f), -0.35f);
    qzQuaternion both;
    tilt.Multiply(turn, both);
    camera.SetOrientation(both);
    return DrawAloneOverGrey(figure);
  }

  qzCarType type;
};

TEST_F(DriverPictureTest, SeatedSteeringBothWaysAndThrown) {
  qzCar* car = qzCar::Create(&type, 1);
  ASSERT_NE(car, nullptr);
  car->Spawn(qzVector3(), qzQuaternion::Identity, qzVector3(), 0);
  auto body = std::make_unique<qzPlayerBody>();
  body->Load(u"Olvek.QZC");
  auto* figure = new qzAnimatedDriver(std::move(body), car);
  Scene().AddEntity(figure);
  Run(0.3f);
  const std::vector<uint32_t> seated = Frame(*figure, figure->seatPosition);
  SavePicture("driver_seated", seated, 800, 600);
  car->steering = -1.0f;
  Run(0.5f);
  const std::vector<uint32_t> left = Frame(*figure, figure->seatPosition);
  SavePicture("driver_steering_left", left, 800, 600);
  car->steering = 1.0f;
  Run(0.5f);
  const std::vector<uint32_t> right = Frame(*figure, figure->seatPosition);
  SavePicture("driver_steering_right", right, 800, 600);
  car->steering = 0.0f;
  const qzVector3 seat = figure->seatPosition;
  car->driveable = 0;
  Step();
  // The car leaves the figure to lie on the ground alone.
  car->SetPlacement(qzVector3(2000.0f, 0.0f, 2000.0f), qzQuaternion::Identity, qzVector3());
  car->driveable = 0;
  Run(1.5f);
  const std::vector<uint32_t> thrown = Frame(*figure, qzVector3(seat.x, 0.0f, seat.z));
  SavePicture("driver_thrown", thrown, 800, 600);

  EXPECT_GT(Blue(seated), 2000) << "the driver sits in the middle of the picture";
  EXPECT_GT(Blue(left), 2000);
  EXPECT_GT(Blue(right), 2000);
  EXPECT_TRUE(left != right) << "the two locks pose the figure apart";
  EXPECT_GT(Blue(thrown), 300) << "the rag doll lies in view";
  EXPECT_TRUE(thrown != seated);
}

}  // namespace
