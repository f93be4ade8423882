// The sample car Scooter1 on a road of the sample city, on Mesa's OpenGL,
// seen by the game camera snapped to it: the car shows in the lower half of
// the chase view, its in-car mode hides it, and a wreck turns the camera.
#include <cmath>
#include <filesystem>

#include "render/models/mesh.h"
#include "tests/world/world_fixture.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/human_driver.h"
#include "vehicles/drivers/player.h"
#include "world/environment/sky_set.h"
#include "world/session/game.h"

namespace {

class CarOnCityTest : public GLGuiTest {
 protected:
  void SetUp() override {
    GLGuiTest::SetUp();
    CopyGameFolders({"Maps", "Models", "Skies", "Textures", "Shaders", "Audio", "Vehicles"});
    if (HasFatalFailure()) return;
    session = std::make_unique<qzGameSession>();
    qzWorldScene& world = session->World();
    RunWorldStages(world);
    world.SetSkySet(new qzSkySet(u"Skies\\Evening1"));
    camera = new qzEntityCamera;
    camera->SetViewport(0, 0, Width(), Height());
    session->Scene()->AddEntity(camera);
    session->camera = camera;
    world.camera = camera;
    type.Load(u"Scooter1.QZC", false);
  }
  void TearDown() override {
    if (car) car->Destroy();
    session->Scene()->DeleteEntity(camera);
    session->camera = nullptr;
    session->Scene()->DeletePending();
    ReleaseWorld(session->World());
    session.reset();
    qzVisibilityFileExists = -1;
    GLGuiTest::TearDown();
  }

  // The car on the road node nearest the city's origin, facing -z.
  void PlaceCar() {
    car = qzCar::Create(&type, 0);
    ASSERT_NE(car, nullptr);
    const int32_t node = g_roadGraph1.FindNearestOpenNode(qzVector3());
    ASSERT_GE(node, 0);
    car->Spawn(g_roadGraph1.nodes[static_cast<size_t>(node)].position, qzQuaternion(), qzVector3(), 0);
    camera->targetId = car->GetId();
    camera->SnapToTarget();
    camera->Update();
  }

  // The city from the game camera, then the car when asked to draw it and
  // when it says it is seen.
  std::vector<uint32_t> View(bool withCar) {
    qzWorldScene& world = session->World();
    camera->Update();
    video->BeginScene();
    video->SetViewport(&world, qzRect{0, 0, static_cast<float>(Width()), static_cast<float>(Height())}, 0.0f, 1.0f);
    video->Clear(qzClearTarget | qzClearDepth, qzColour{1.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
    world.SetViewAndProjection(camera->View(), camera->Projection());
    qzWorldRender::ClearRenderList();
    for (const std::unique_ptr<qzWorldObject>& object : world.contents.worldObjects) {
      qzVisTest test;
      test.camera = camera;
      object->OnVisTest(&test);
    }
    world.WorldRender()->BuildDynamicGeometry();
    world.BeginPass(true);
    world.RenderPasses(camera, 1, 31);
    seen = false;
    if (withCar && car) {
      qzVisTest test;
      test.camera = camera;
      car->HandleMessage(qzVisTestMessage.id, &test, sizeof test, 0);
      seen = test.answered && test.visible;
      for (int32_t pass = 1; seen && pass <= 31; ++pass) {
        qzRender payload(camera, pass);
        car->HandleMessage(qzRenderMessage.id, &payload, sizeof payload, 0);
      }
    }
    video->EndScene();
    video->Present();
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(video->ReadFrontBuffer(pixels));
    return pixels;
  }

  // Pixels of the rectangle [x0, x1) x [y0, y1) where the two pictures differ.
  int DifferingIn(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int x0, int y0, int x1,
                  int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        n += a[static_cast<size_t>(y * Width() + x)] != b[static_cast<size_t>(y * Width() + x)];
    return n;
  }

  // Rows [from, to) where the two pictures differ.
  int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int from, int to) const {
    int n = 0;
    for (int y = from; y < to; ++y)
      for (int x = 0; x < Width(); ++x)
        n += a[static_cast<size_t>(y * Width() + x)] != b[static_cast<size_t>(y * Width() + x)];
    return n;
  }

  std::unique_ptr<qzGameSession> session;
  qzEntityCamera* camera = nullptr;
  qzCarType type;
  qzCar* car = nullptr;
  bool seen = false;
};

TEST_F(CarOnCityTest, TheChaseViewShowsTheCarInTheLowerHalfAndTheInCarViewHidesIt) {
  ASSERT_TRUE(type.IsUsable());
  PlaceCar();
  const std::vector<uint32_t> without = View(false);
  const std::vector<uint32_t> with = View(true);
  SavePicture("car_on_city_chase", with, Width(), Height());
  SavePicture("car_on_city_empty", without, Width(), Height());
  EXPECT_TRUE(seen);
  EXPECT_GT(Differing(with, without, Height() / 2, Height()), 2000) << "the car stands in the lower half";
  EXPECT_LT(Differing(with, without, 0, Height() / 4), 50) << "nothing of it in the sky";

  camera->mode = 3;
  camera->SnapToTarget();
  const std::vector<uint32_t> inCar = View(true);
  SavePicture("car_on_city_in_car", inCar, Width(), Height());
  EXPECT_FALSE(seen) << "the in-car mode hides the car from the camera";
}

TEST_F(CarOnCityTest, AtThreeQuartersHealthTheDentedBodyShowsAndAWreckShowsItsOwnModelFromWhereTheCameraStood) {
  ASSERT_EQ(type.chassisModels.size(), 2u);
  PlaceCar();
  const std::vector<uint32_t> whole = View(true);
  qzMesh* first = car->CurrentModel();
  ASSERT_NE(first, nullptr);
  car->health = 0.75f * car->maxHealth;  // exactly three quarters is damaged already
  const std::vector<uint32_t> dented = View(true);
  SavePicture("car_on_city_dented", dented, Width(), Height());
  EXPECT_NE(car->CurrentModel(), first);
  EXPECT_GT(Differing(whole, dented, Height() / 2, Height()), 200);
  EXPECT_EQ(car->DamageParts().size(), 3u) << "the dented body's doors and hood";

  car->health = 0.0f;
  const qzVector3 stood = camera->Position();
  qzFinalUpdate step;
  step.time = 1.0f / 75.0f;
  camera->HandleMessage(qzFinalUpdateMessage.id, &step, sizeof step, 0);
  EXPECT_EQ(camera->Position(), stood) << "a wreck is watched from where the camera is";
  const std::vector<uint32_t> wreck = View(true);
  SavePicture("car_on_city_wreck", wreck, Width(), Height());
  EXPECT_NE(car->CurrentModel(), first);
  EXPECT_TRUE(car->DamageParts().empty()) << "the wreck has no loose parts";
  EXPECT_GT(Differing(dented, wreck, Height() / 2, Height()), 200);
}

// The game as a player meets it: the game object's camera and local player,
// Scooter1 on the road with a human driver, the camera snapped to it, two
// seconds at a third of the throttle. The chase view shows the car in the
// lower half, the display's dashboard in the bottom-left corner and the
// mini-map in the bottom-right one.
TEST_F(CarOnCityTest, DrivenForTwoSecondsTheChaseViewShowsTheCarTheDashboardAndTheMap) {
  ASSERT_TRUE(type.IsUsable());
  auto* game = new qzGame;  // replaces the fixture's camera with the game camera
  session->Scene()->AddEntity(game);
  session->currentGame = game;
  camera = session->camera;
  ASSERT_NE(camera, nullptr);
  camera->SetViewport(0, 0, Width(), Height());
  PlaceCar();
  auto* player = new qzPlayer;
  session->Scene()->AddEntity(player);
  game->SetLocalPlayer(player);
  player->SetCar(car->GetId());
  player->inCar = 1;
  auto* driver = new qzHumanDriver;
  session->Scene()->AddEntity(driver);
  driver->player = player;
  driver->camera = camera;
  qzVector3 start;
  car->GetPosition(start);

  const float dt = 1.0f / 75.0f;
  for (int step = 0; step < 150; ++step) {
    car->throttle = 0.35f;
    car->steering = 0.0f;
    car->gear = car->ChooseGear(0.45f);
    qzPhysicsWorld& physics = session->World().Physics();
    physics.Collide();
    physics.Step(dt);
    qzUpdate update{dt};
    session->UpdateGroup().Send(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
    qzFinalUpdate final;
    final.time = dt;
    camera->HandleMessage(qzFinalUpdateMessage.id, &final, sizeof final, 0);
  }
  qzVector3 end;
  car->GetPosition(end);
  EXPECT_GT((end - start).Length(), 20.0f) << "the car drove";

  // The session's passes draw the display: its overlay pass reaches the
  // human driver.
  const std::vector<uint32_t> city = View(false);
  const std::vector<uint32_t> driven = View(true);
  SavePicture("car_on_city_driven", driven, Width(), Height());
  EXPECT_TRUE(seen);
  EXPECT_GT(Differing(driven, city, Height() / 2, Height()), 2000) << "the car stands in the lower half";
  EXPECT_LT(Differing(driven, city, 0, Height() / 4), 50) << "nothing of it in the sky";
  // The display switched off: the dial stood on the bottom-left corner, 152
  // pixels square, and the map's window on the bottom-right one; the street
  // beside the car is the same.
  game->display = 0;
  const std::vector<uint32_t> bare = View(true);
  game->display = 1;
  EXPECT_GT(DifferingIn(driven, bare, 0, Height() - 152, 152, Height()), 5000) << "the dashboard";
  EXPECT_GT(DifferingIn(driven, bare, Width() - 128, Height() - 128, Width(), Height()), 3000) << "the mini-map";
  EXPECT_LT(DifferingIn(driven, bare, 0, 0, 200, Height() / 2), 50) << "the street beside the car";
  session->currentGame = nullptr;
}

}  // namespace
