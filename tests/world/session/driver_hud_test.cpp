// The human driver's head-up display drawn on Mesa's OpenGL in the overlay
// pass over a black frame, with the bundled display pictures: the flash's
// strength, the display switch, the damage bar's share and the mini-map.
#include "vehicles/drivers/driver_hud.h"

#include <cmath>
#include <vector>

#include "tests/vehicles/car/test_car.h"
#include "tests/world/session/session_fixture.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/drivers/human_driver.h"
#include "vehicles/drivers/player.h"
#include "world/session/game.h"

namespace {

int Red(uint32_t pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }
int Green(uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }
bool Black(uint32_t pixel) { return (pixel & 0x00FFFFFFu) == 0; }

class DriverHudTest : public GLSessionTest {
 protected:
  void SetUp() override {
    GLSessionTest::SetUp();
    game = Add(new qzGame);
    session->currentGame = game;
    camera = session->camera;
    ASSERT_NE(camera, nullptr);
    car = Add(new qzCar(type.get(), 0, &session->World().Physics()));
    player = Add(new qzPlayer);
    player->SetCar(car->GetId());
    player->inCar = 1;
    driver = Add(new qzHumanDriver);
    driver->player = player;
    driver->camera = camera;
  }
  void TearDown() override {
    session->currentGame = nullptr;
    GLSessionTest::TearDown();
  }

  std::vector<uint32_t> Draw(int32_t pass = 29) {
    video->BeginScene();
    video->SetViewport(nullptr, qzRect{0, 0, 800, 600}, 0.0f, 1.0f);
    video->Clear(qzClearTarget | qzClearDepth, qzColour{0, 0, 0, 1}, 1.0f, 0);
    qzRender payload(camera, pass);
    driver->HandleMessage(qzRenderMessage.id, &payload, sizeof payload, 0);
    video->EndScene();
    video->Present();
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(video->ReadFrontBuffer(pixels));
    return pixels;
  }
  uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) const {
    return pixels[static_cast<size_t>(y * Width() + x)];
  }

  std::unique_ptr<qzCarType> type = cartest::MakeTestCarType();
  qzGame* game = nullptr;
  qzEntityCamera* camera = nullptr;
  qzCar* car = nullptr;
  qzPlayer* player = nullptr;
  qzHumanDriver* driver = nullptr;
};

TEST_F(DriverHudTest, TheFlashIsRedAtHalfItsRootAndTheSwitchLeavesOnlyTheFlash) {
  const struct {
    float flash;
    uint8_t display;
    int red;  // at the screen's centre, over black
    bool dashboard;
  } cases[] = {
      {1.0f, 1, 128, true}, {0.25f, 1, 64, true}, {0.0f, 1, 0, true}, {1.0f, 0, 128, false}, {-3.0f, 0, 0, false}};
  for (const auto& c : cases) {
    driver->flash = c.flash;
    game->display = c.display;
    const std::vector<uint32_t> pixels = Draw();
    if (c.flash == 1.0f && c.display) SavePicture("driver_hud_flash", pixels, Width(), Height());
    EXPECT_NEAR(Red(At(pixels, 400, 300)), c.red, 2) << c.flash;
    // The flash is pure red: green shows the dial's white hub, 76 pixels in
    // from the bottom-left corner.
    EXPECT_EQ(Green(At(pixels, 76, 600 - 60)) > 0, c.dashboard) << c.flash << " " << int(c.display);
    // And the mini-map's picture on the bottom-right corner.
    EXPECT_EQ(Green(At(pixels, 800 - 30, 600 - 64)) > 0, c.dashboard) << c.flash << " " << int(c.display);
  }
  driver->flash = 1.0f;
  EXPECT_TRUE(Black(At(Draw(28), 400, 300))) << "other passes draw nothing";
}

TEST_F(DriverHudTest, TheDamageBarShowsTheLowerPartInProportionToHealthLeft) {
  // The bar is 128 pixels high on the bottom-left corner; its upper quarter
  // shows only at full health, its lowest quarter from a little health on.
  const struct {
    float health;
    bool upper, lower;
  } cases[] = {
      {500.0f, true, true}, {250.0f, false, true}, {0.0f, false, false}, {900.0f, true, true}, {-20.0f, false, false}};
  for (const auto& c : cases) {
    car->health = c.health;
    const std::vector<uint32_t> pixels = Draw();
    if (c.health == 250.0f) SavePicture("driver_hud_half_health", pixels, Width(), Height());
    EXPECT_EQ(!Black(At(pixels, 3, 600 - 112)), c.upper) << c.health;
    EXPECT_EQ(!Black(At(pixels, 3, 600 - 16)), c.lower) << c.health;
    if (c.lower) EXPECT_GT(Red(At(pixels, 3, 600 - 4)), Green(At(pixels, 3, 600 - 4))) << "red at the bottom";
  }
}

// Values no car should hold draw the dashboard all the same: the needle
// turns on past its scale, the gear shows its number, and a route that is
// empty or whose checkpoint has gone points nowhere.
TEST_F(DriverHudTest, OddEngineSpeedsGearsAndRoutesStillDrawTheDashboard) {
  game->display = 1;
  const int32_t gone = car->GetId() + 1000;  // no entity of the scene
  const struct {
    const char* name;
    float rpm;
    int32_t gear;
    std::vector<int32_t> route;
  } rows[] = {{"rpm -1", -1.0f, 1, {}},
              {"rpm 40000", 40000.0f, 4, {}},
              {"rpm not a number", std::nanf(""), 2, {}},
              {"gear 99", 3000.0f, 99, {}},
              {"gear -7", 3000.0f, -7, {}},
              {"a deleted checkpoint", 3000.0f, 2, {gone}},
              {"a deleted checkpoint twice", 3000.0f, 2, {gone, gone}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    car->displayRpm = row.rpm;
    car->gear = row.gear;
    car->checkpoints = row.route;
    qzVector3 target;
    EXPECT_FALSE(qzDriverHud::NearestCheckpoint(*car, target));
    const std::vector<uint32_t> pixels = Draw();
    // The dial's face left of its hub, where no text or needle reaches.
    EXPECT_GT(Green(At(pixels, 30, 600 - 76)), 0) << "the dial";
  }
}

// Without a world the map has no scale: dividing by it would throw the
// picture to infinity; it stays on the centre instead.
TEST(DriverHudMap, WithoutAWorldTheMapStaysOnItsCentre) {
  const qzVector2 c{736.0f, 536.0f};
  const qzVector2 none =
      qzDriverHud::MapOffset(qzVector3(120.0f, 0.0f, -40.0f), qzBox{}, qzVector2{256.0f, 256.0f}, c, 1, 0, 0, 1);
  EXPECT_EQ(none.x, c.x);
  EXPECT_EQ(none.y, c.y);
  // With a world: the camera at its +x edge puts the picture half a map to
  // the left (unturned), at its centre on the centre.
  const qzBox world{qzVector3(100.0f, 0.0f, 0.0f), qzVector3(500.0f, 50.0f, 500.0f)};
  const qzVector2 edge =
      qzDriverHud::MapOffset(qzVector3(600.0f, 0.0f, 0.0f), world, qzVector2{256.0f, 256.0f}, c, 1, 0, 0, 1);
  EXPECT_FLOAT_EQ(edge.x, c.x - 128.0f);
  EXPECT_FLOAT_EQ(edge.y, c.y);
}

}  // namespace
