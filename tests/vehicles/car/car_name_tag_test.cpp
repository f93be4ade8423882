// Other players' names over their cars in a network game, drawn on Mesa's
// OpenGL in the name pass with the session's fonts: 50 pixels above the car,
// fading from 1500 to 2000 units away, never over the local player's own
// car, outside network games or in another pass.
#include <algorithm>

#include "multiplayer/net/net_host_node.h"
#include "render/models/camera.h"
#include "tests/vehicles/car/test_car.h"
#include "tests/world/session/session_fixture.h"
#include "vehicles/drivers/player.h"
#include "world/session/game.h"

namespace {

class CarNameTagTest : public GLSessionTest {
 protected:
  void SetUp() override {
    GLSessionTest::SetUp();
    game = Add(new qzGame);
    session->currentGame = game;
    camera.SetViewport(0, 0, 800, 600);
    camera.SetFov(1.2f);
    camera.SetFarClip(4000.0f);
    camera.SetPosition(qzVector3(0.0f, 30.0f, 0.0f));
    camera.Update();
    car = Add(new qzCar(type.get(), 0, &session->World().Physics()));
    player = Add(new qzPlayer);
    player->name = u"Rival";
    player->SetCar(car->GetId());
    car->SetPlayer(player);
    session->hostScene = &host;
  }
  void TearDown() override {
    session->hostScene = nullptr;
    session->currentGame = nullptr;
    GLSessionTest::TearDown();
  }
  // The brightest pixel in a band 30 to 70 pixels above the car's place on
  // the screen, with the car at the distance straight ahead.
  int TagBrightness(float distance, int32_t pass) {
    const qzVector3 at(0.0f, 0.0f, -distance);
    car->SetPlacement(at, qzQuaternion(), qzVector3());
    qzVector3 placed;
    car->GetPosition(placed);
    const qzVector2 screen = camera.ProjectToScreen(placed);
    video->BeginScene();
    video->SetViewport(nullptr, qzRect{0, 0, 800, 600}, 0.0f, 1.0f);
    video->Clear(qzClearTarget | qzClearDepth, qzColour{0, 0, 0, 1}, 1.0f, 0);
    qzRender payload(&camera, pass);
    car->HandleMessage(qzRenderMessage.id, &payload, sizeof payload, 0);
    video->EndScene();
    video->Present();
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(video->ReadFrontBuffer(pixels));
    int brightest = 0;
    const int x0 = static_cast<int>(screen.x) - 60, y0 = static_cast<int>(screen.y) - 70;
    for (int y = std::max(y0, 0); y < std::min(y0 + 40, 600); ++y)
      for (int x = std::max(x0, 0); x < std::min(x0 + 120, 800); ++x)
        brightest = std::max(brightest, static_cast<int>((pixels[static_cast<size_t>(y * 800 + x)] >> 8) & 0xFF));
    if (distance == 1000.0f && pass == 13) SavePicture("car_name_tag", pixels, 800, 600);
    return brightest;
  }

  std::unique_ptr<qzCarType> type = cartest::MakeTestCarType();
  qzNetHostNode host;
  qzGame* game = nullptr;
  qzCamera camera;
  qzCar* car = nullptr;
  qzPlayer* player = nullptr;
};

TEST_F(CarNameTagTest, AnotherPlayersNameShowsAboveItsCarInNetworkGamesAndFadesWithDistance) {
  const int near = TagBrightness(1000.0f, 13);
  EXPECT_GT(near, 200) << "white at full opacity";
  const int fading = TagBrightness(1750.0f, 13);
  EXPECT_GT(fading, 60);
  EXPECT_LT(fading, near - 60) << "half faded at 1750";
  EXPECT_EQ(TagBrightness(2100.0f, 13), 0) << "out of range";
  EXPECT_EQ(TagBrightness(1000.0f, 12), 0) << "only in the name pass";
  game->SetLocalPlayer(player);
  EXPECT_EQ(TagBrightness(1000.0f, 13), 0) << "never over the local player's own car";
  game->SetLocalPlayer(nullptr);
  EXPECT_GT(TagBrightness(1000.0f, 13), 200);

  session->hostScene = nullptr;
  EXPECT_EQ(TagBrightness(1000.0f, 13), 0) << "not in a game without network";
}

}  // namespace
