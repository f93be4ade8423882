// A boosting car's speed trails drawn by OpenGL and read back: the sample car
// "Scooter1" running at 600 units a second with its boost on, over a ground of
// the city's stone, seen from beside its path by the game camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "effects/ground/speed_trail.h"
#include "tests/engine/gui/gui_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/world/world_render_fixture.h"
#include "tools/world/qzw_writer.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_gadgets.h"
#include "vehicles/car/car_type.h"
#include "world/city/world_contents.h"
#include "world/city/world_render.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

namespace {

constexpr float kSpeed = 600.0f;
constexpr float kStep = 1.0f / 75.0f;

class SpeedTrailPictureTest : public GLGuiTest {
 protected:
  void SetUp() override {
    GLGuiTest::SetUp();
    const char* game = std::getenv("CORVANTIS_GAME_DIR");
    ASSERT_NE(game, nullptr);
    namespace fs = std::filesystem;
    for (const char* folder : {"Models", "Textures", "Shaders", "Audio", "Vehicles"})
      fs::copy(fs::path(game) / folder, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteGround();
    session = std::make_unique<qzGameSession>();
    RunWorldStages(session->World());
    game_ = new qzGame;  // makes the game camera
    session->Scene()->AddEntity(game_);
    session->currentGame = game_;
    camera = session->camera;
    ASSERT_NE(camera, nullptr);
    camera->SetViewport(0, 0, Width(), Height());
    camera->SetFarClip(4000.0f);
    camera->mode = 16;  // the free camera: it stays where it is put

    type.Load(u"Scooter1.QZC", false);
    ASSERT_TRUE(type.IsUsable());
    ASSERT_EQ(type.trails.size(), 2u) << "the sample car's two trail mounts";
    car = qzCar::Create(&type, 0);
    ASSERT_NE(car, nullptr);
    car->Spawn(qzVector3(), qzQuaternion(), qzVector3(), 0);
    // Its wheels' bottoms on the ground.
    height_ = -(type.wheelPosition[0].y - type.wheelRadius[0]);
  }
  void TearDown() override {
    if (car) car->Destroy();
    session->Scene()->DeletePending();
    ReleaseWorld(session->World());
    session.reset();
    qzVisibilityFileExists = -1;
    GLGuiTest::TearDown();
  }

  // A ground 4,000 units long along z of the city's stone, drawn by its
  // world shader.
  void WriteGround() {
    qzWorldFile w;
    const float x = 400.0f, z = 2000.0f;
    w.vertices = {{-x, 0, -z}, {-x, 0, z}, {x, 0, z}, {x, 0, -z}};
    w.triangles = {{0, 1, 2, -1}, {0, 2, 3, -1}};
    w.worldBox = {{0, 0, 0}, {x, 500, z}};
    qzMeshFileParam stone;
    stone.name = u"DiffuseTex";
    stone.kind = qzMaterialParamTexture;
    stone.texture = u"Detail.QZT";
    w.materials.push_back({u"World.QZS", {stone}});
    const int32_t ground = AddStreamingModel(w,
                                             {{{-x, 0, -z}, {0, 1, 0}, 0, 0},
                                              {{-x, 0, z}, {0, 1, 0}, 0, 40},
                                              {{x, 0, z}, {0, 1, 0}, 8, 40},
                                              {{x, 0, -z}, {0, 1, 0}, 8, 0}},
                                             {0, 1, 2, 0, 2, 3}, 0, 1);
    w.objects = {{u"GROUND", u"", {0, 0, 0}, {}, {}, ground, {0, 0}}};
    const std::vector<uint8_t> bytes = WriteWorldFile(w);
    std::filesystem::create_directories("Maps");
    Write("Maps/World.QZW", std::string(bytes.begin(), bytes.end()));
  }

  // The car runs along -z at full throttle with its boost on, one fixed step
  // after another, placed on the ground at the speed each step as if it had
  // been going all along; every entity of the scene hears the step.
  void Drive(int steps) {
    car->GetBoost()->SetActive(true);
    for (int i = 0; i < steps; ++i) {
      z_ -= kSpeed * kStep;
      car->SetPlacement(qzVector3(0.0f, height_, z_), qzQuaternion(), qzVector3(0.0f, 0.0f, -kSpeed));
      car->GetVelocity(car->previousVelocity);
      car->throttle = 1.0f;
      car->gear = 1;
      qzUpdate update{kStep};
      session->Scene()->Broadcast(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
    }
  }

  std::vector<uint32_t> Frame() { return SessionFrame(*session, camera, Width(), Height()); }

  std::unique_ptr<qzGameSession> session;
  qzEntityCamera* camera = nullptr;
  qzCarType type;
  qzCar* car = nullptr;

 private:
  qzGame* game_ = nullptr;
  float height_ = 0.0f;
  float z_ = 0.0f;
};

int Brightness(uint32_t pixel) {
  return static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
}

// Behind a boosting car its two trails glow over the road: a frame holds a
// lit band along the car's path that the same frame without the trails lacks.
// The trail's vertex program reads its axis as NORMAL1, as the trail's
// vertices declare it; that input was once refused ("QZSPEEDTRAIL.VSH does
// not compile"), the style failed to validate and no trail was ever drawn.
TEST_F(SpeedTrailPictureTest, ABoostingCarDrawsItsTrailsBehindIt) {
  LogCapture log;
  Drive(40);  // longer than a ring lives
  qzSpeedTrail* trails[2] = {car->TrailAt(0), car->TrailAt(1)};
  ASSERT_NE(trails[0], nullptr) << "a car above 400 units a second leaves trails";
  ASSERT_NE(trails[1], nullptr);
  EXPECT_GT(car->GetBoost()->engaged, 0.5f) << "boosting";

  // From 140 units beside the path, 100 back along it, a little below the
  // trails, which then show against the sky.
  qzVector3 at;
  car->GetPosition(at);
  camera->ownPosition = qzVector3(140.0f, 14.0f, at.z + 100.0f);
  // Turned to look along -x: the path runs from left to right.
  camera->ownRotation = qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), -1.5708f);
  const std::vector<uint32_t> with = Frame();
  SavePicture("speed_trail", with, Width(), Height());
  for (qzSpeedTrail* trail : trails) session->Scene()->DeleteEntity(trail);
  session->Scene()->DeletePending();
  const std::vector<uint32_t> without = Frame();
  SavePicture("speed_trail_none", without, Width(), Height());
  ASSERT_EQ(with.size(), without.size());

  // Where the trails' middles show: the mounts' height above the road, from
  // the car's tail to 160 units behind it (a ring lives some 260 units, fading).
  int brighter = 0, points = 0;
  for (float back = 20.0f; back <= 160.0f; back += 10.0f) {
    qzBox point;
    point.centre = qzVector3(0.0f, at.y + type.trails[0].y, at.z + back);
    ASSERT_TRUE(camera->Frustum().IsBoxVisible(point)) << back << " units back is in view";
    const qzVector2 screen = camera->ProjectToScreen(point.centre);
    const int cx = std::clamp(static_cast<int>(screen.x), 3, Width() - 4);
    const int cy = std::clamp(static_cast<int>(screen.y), 3, Height() - 4);
    int most = 0;
    for (int y = cy - 3; y <= cy + 3; ++y)
      for (int x = cx - 3; x <= cx + 3; ++x) {
        const size_t i = static_cast<size_t>(y * Width() + x);
        most = std::max(most, Brightness(with[i]) - Brightness(without[i]));
      }
    ++points;
    brighter += most >= 60;
  }
  EXPECT_GE(brighter, points * 3 / 4) << "the trails brighten the path behind the car at " << brighter << " of "
                                      << points << " points";
  EXPECT_EQ(log.Count("does not compile"), 0) << log.All();
  EXPECT_EQ(log.Count("failed to validate"), 0) << log.All();
}

}  // namespace
