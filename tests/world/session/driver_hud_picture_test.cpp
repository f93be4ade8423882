// The head-up display drawn on Mesa's OpenGL with the bundled pictures and
// models. The arrow towards the nearest checkpoint: a checkpoint ahead of the camera, to
// its right and behind it turns the arrow's head into the screen, to the
// right and out of the screen. The directions are read from where the
// camera itself puts points on the screen, not from any axis convention.
#include <cmath>

#include "render/video/texture.h"
#include "script/messages/orientation_message.h"
#include "tests/vehicles/car/test_car.h"
#include "tests/world/session/session_fixture.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/drivers/driver_hud.h"
#include "vehicles/drivers/player.h"
#include "world/session/game.h"

namespace {

// A checkpoint as the display asks it: where it stands.
class Flag : public qzEntity {
  QZ_DECLARE_TYPE(Flag)

 public:
  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t) override {
    if (id != qzOrientationMessage.id || !data || size < static_cast<int32_t>(sizeof(qzOrientation))) return 0;
    static_cast<qzOrientation*>(data)->position = at;
    return 1;
  }
  qzVector3 at;
};

// Where the arrow's yellow head and dark red tail fall on the screen.
struct ArrowOnScreen {
  double headX = 0, headY = 0, tailX = 0, tailY = 0;
  int head = 0, tail = 0;
};

class DriverHudPictureTest : public GLSessionTest {
 protected:
  void SetUp() override {
    GLSessionTest::SetUp();
    game = Add(new qzGame);
    session->currentGame = game;
    camera = session->camera;
    ASSERT_NE(camera, nullptr);
    camera->SetViewport(0, 0, 800, 600);
    camera->SetPosition(qzVector3(0.0f, 10.0f, 0.0f));
    camera->SetOrientation(qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), 0.7f));
    camera->Update();
    car = Add(new qzCar(type.get(), 0, &session->World().Physics()));
    player = Add(new qzPlayer);
    player->SetCar(car->GetId());
    player->inCar = 1;
    flag = Add(new Flag);
    car->checkpoints.push_back(flag->GetId());
    hud = std::make_unique<qzDriverHud>();
  }
  void TearDown() override {
    hud.reset();
    session->currentGame = nullptr;
    GLSessionTest::TearDown();
  }

  ArrowOnScreen Draw(const char* picture) {
    video->BeginScene();
    video->SetViewport(nullptr, qzRect{0, 0, 800, 600}, 0.0f, 1.0f);
    video->Clear(qzClearTarget | qzClearDepth, qzColour{0, 0, 0, 1}, 1.0f, 0);
    hud->Render(qzRender(camera, kHudPass), player, camera, 0.0f);
    video->EndScene();
    video->Present();
    EXPECT_TRUE(video->ReadFrontBuffer(pixels));
    SavePicture(picture, pixels, Width(), Height());
    ArrowOnScreen seen;
    // The dashboard and the map keep to the bottom corners.
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < Width(); ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y * Width() + x)];
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (r > 60 && g > 50 && g > 2 * b) {
          seen.headX += x;
          seen.headY += y;
          ++seen.head;
        } else if (r > 30 && g * 4 < r && b * 4 < r) {
          seen.tailX += x;
          seen.tailY += y;
          ++seen.tail;
        }
      }
    if (seen.head) seen.headX /= seen.head, seen.headY /= seen.head;
    if (seen.tail) seen.tailX /= seen.tail, seen.tailY /= seen.tail;
    return seen;
  }

  std::unique_ptr<qzCarType> type = cartest::MakeTestCarType();
  qzGame* game = nullptr;
  qzEntityCamera* camera = nullptr;
  qzCar* car = nullptr;
  qzPlayer* player = nullptr;
  Flag* flag = nullptr;
  std::unique_ptr<qzDriverHud> hud;  // made once the video is there
  std::vector<uint32_t> pixels;      // the last frame drawn
};

TEST_F(DriverHudPictureTest, TheArrowPointsIntoTheScreenRightAndOutOfItAsTheCheckpointLies) {
  ASSERT_NE(hud->arrow, nullptr);
  ASSERT_NE(hud->arrow->Data(), nullptr);
  // Ahead: a point the camera puts near the screen's centre; right: a point
  // level with the eye that it puts right of the centre.
  const qzMatrix& view = camera->View();
  qzVector3 forward(view.m[0][2], 0.0f, view.m[2][2]), right(view.m[0][0], 0.0f, view.m[2][0]);
  forward.Normalize();
  right.Normalize();
  const qzVector3 eye = camera->Position();
  if (camera->ProjectToScreen(eye + forward * 100.0f).x < 0.0f) forward = forward.Negated();
  if (camera->ProjectToScreen(eye + right * 100.0f).x < 400.0f) right = right.Negated();
  const qzVector2 ahead = camera->ProjectToScreen(eye + forward * 100.0f);
  ASSERT_NEAR(ahead.x, 400.0f, 2.0f) << "the forward direction is the view's";

  flag->at = eye + forward * 300.0f;
  const ArrowOnScreen into = Draw("driver_hud_arrow_ahead");
  flag->at = eye + right * 300.0f;
  const ArrowOnScreen toRight = Draw("driver_hud_arrow_right");
  flag->at = eye - forward * 300.0f;
  const ArrowOnScreen outOf = Draw("driver_hud_arrow_behind");

  for (const ArrowOnScreen* a : {&into, &toRight, &outOf}) {
    ASSERT_GT(a->head, 50) << "the arrow's head is drawn";
    ASSERT_GT(a->tail, 20) << "the arrow's tail is drawn";
  }
  // A line pointing straight into the screen runs towards the screen's
  // centre, where lines along the view meet; one pointing out runs away
  // from it; one pointing right runs across, nearly level.
  const auto along = [](const ArrowOnScreen& a) {
    const double dx = a.headX - a.tailX, dy = a.headY - a.tailY;
    const double midX = (a.headX + a.tailX) / 2, midY = (a.headY + a.tailY) / 2;
    const double cx = 400.0 - midX, cy = 300.0 - midY;
    return (dx * cx + dy * cy) / (std::hypot(dx, dy) * std::hypot(cx, cy));
  };
  const auto slope = [](const ArrowOnScreen& a) { return std::fabs((a.headY - a.tailY) / (a.headX - a.tailX)); };
  EXPECT_GT(along(into), 0.95);
  EXPECT_LT(along(outOf), -0.95);
  EXPECT_GT(toRight.headX - toRight.tailX, 10.0);
  EXPECT_LT(slope(toRight), 0.5 * slope(into));
}

// The turning map shows through its round window only: inside the circle
// the city's picture, outside it (in the window's square corners and beyond)
// what lay beneath. A map drawn unclipped covers the bottom-right of the
// screen with a turned square of city.
TEST_F(DriverHudPictureTest, TheMapShowsOnlyThroughItsRoundWindow) {
  qzTexture* mask = game->MapMaskTexture();
  ASSERT_NE(mask, nullptr);
  ASSERT_NE(game->MapTexture(), nullptr);
  car->checkpoints.clear();  // no arrow in the way
  Draw("driver_hud_map_window");
  const float r = mask->GetImageWidth() / 2.0f;
  const int cx = static_cast<int>(800.0f - r), cy = static_cast<int>(600.0f - mask->GetImageHeight() / 2.0f);
  const auto lit = [this](int x, int y) { return (pixels[static_cast<size_t>(y * Width() + x)] & 0xFFFFFFu) != 0; };
  int inside = 0;
  for (int dy = -4; dy <= 4; dy += 4)
    for (int dx = -4; dx <= 4; dx += 4) inside += lit(cx + 8 + dx, cy + 8 + dy) ? 1 : 0;
  EXPECT_GE(inside, 7) << "the city shows inside the window";
  const int corner = static_cast<int>(r * 0.93f);
  EXPECT_FALSE(lit(cx - corner, cy - corner)) << "the window's top-left corner, outside the circle";
  EXPECT_FALSE(lit(cx - static_cast<int>(2.2f * r), cy)) << "left of the window";
  EXPECT_FALSE(lit(cx, cy - static_cast<int>(2.2f * r))) << "above the window";
}

}  // namespace
