// The headlight projector: which cars light at which car-light quality, and
// on Mesa's OpenGL the beam of the sample car on a dark ground, a box's
// shadow in it, and the shadow map across a device reset.
#include "vehicles/car/car_light.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <tuple>

#include "frontend/option_values.h"
#include "render/video/d3d9_video.h"
#include "render/video/texture.h"
#include "tests/engine/gui/gui_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/other_rasteriser.h"
#include "tests/vehicles/car/car_session_fixture.h"
#include "tests/world/world_render_fixture.h"
#include "tools/models/mesh_builder.h"
#include "tools/world/qzw_writer.h"
#include "tools/world/sample_worlds.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/player.h"
#include "world/city/world_contents.h"
#include "world/city/world_render.h"
#include "world/environment/sky_set.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

namespace {

TEST(CarLightRule, TheQualityAndTheDeviceDecideWhichCarsLightAndWithWhat) {
  using M = qzCarLightMode;
  const struct {
    int32_t quality;
    bool canProject, local;
    M mode;
  } rows[] = {
      {-1, true, true, M::None},    {0, true, true, M::None},       {1, true, true, M::Plain},
      {1, true, false, M::None},  // another player's car casts no light at quality 1
      {2, true, true, M::Shadowed}, {2, true, false, M::None},      {3, true, false, M::Shadowed},
      {3, true, true, M::Shadowed}, {99, true, false, M::Shadowed}, {3, false, true, M::None},
      {1, false, true, M::None},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "quality " << row.quality << (row.local ? ", local car" : ", other car")
                                    << (row.canProject ? "" : ", no projector"));
    EXPECT_EQ(CarLightMode(row.quality, row.canProject, row.local), row.mode);
  }
}

TEST(CarLightRule, ProjectingNeedsPixelShadersTwoAndAShaderDetail) {
  const struct {
    int32_t version, detail;
    bool can;
  } rows[] = {{0, 2, false}, {14, 2, false}, {20, 2, true}, {30, 1, true}, {30, 0, false}, {20, 0, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "pixel shaders " << row.version << ", detail " << row.detail);
    EXPECT_EQ(CanProjectLights(row.version, row.detail), row.can);
  }
}

class CarLightQueryTest : public CarInSessionTest {};

TEST_F(CarLightQueryTest, ACarAnswersABeamThatMeetsItsChassisButNeverItsOwn) {
  Launch(qzVector3(0.0f, 0.0f, 0.0f), 0.0f);
  const struct {
    const char* beam;
    qzVector3 from;
    float turn;  // about up; 0 looks along -z, towards the car
    bool ownBeam;
    bool answers;
  } rows[] = {{"from 100 units in front of it", qzVector3(0.0f, 10.0f, 100.0f), 0.0f, false, true},
              {"looking away from it", qzVector3(0.0f, 10.0f, 100.0f), 3.14159265f, false, false},
              {"beyond the beam's 500 units", qzVector3(0.0f, 10.0f, 600.0f), 0.0f, false, false},
              {"its own", qzVector3(0.0f, 10.0f, 100.0f), 0.0f, true, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.beam);
    qzCamera beam;
    beam.SetViewport(0, 0, qzCarLight::kViewportSize, qzCarLight::kViewportSize);
    beam.SetNearClip(qzCarLight::kNear);
    beam.SetFarClip(qzCarLight::kFar);
    beam.SetFov(3.14159265f / 4.0f);
    beam.SetPosition(row.from);
    beam.SetOrientation(qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), row.turn));
    beam.Update();
    car->lightPass = row.ownBeam ? 1 : 0;
    qzLightQuery query;
    query.camera = &beam;
    car->HandleMessage(qzLightCallbackMessage.id, &query, sizeof query, 0);
    EXPECT_EQ(query.inLight, row.answers ? 1 : 0);
    EXPECT_EQ(query.lit, row.answers ? 1 : 0);
  }
  car->lightPass = 0;
  // A record too small for the query is not written past.
  uint8_t small[4] = {};
  car->HandleMessage(qzLightCallbackMessage.id, small, sizeof small, 0);
  EXPECT_EQ(small[0] | small[1] | small[2] | small[3], 0);
}

// On the recording device, which refuses a reset while anything of the
// device's own memory lives: the shadow map is made there, under the video's
// care, so the reset goes through and the map is made again.
TEST_F(CarLightQueryTest, TheShadowMapLetsTheRecordingDeviceResetAndComesBack) {
  const int32_t quality = carReflections.value, detail = shaderDetail.value;
  carReflections.value = 2;
  shaderDetail.value = 2;
  auto* game = new qzGame;  // the game camera and the local player
  Scene().AddEntity(game);
  session->currentGame = game;
  game->LocalPlayer()->carId = car->GetId();
  auto* light = new qzCarLight;
  light->car = car;
  light->on = 1;
  light->fieldOfView = 3.14159265f / 4.0f;
  Scene().AddEntity(light);
  EXPECT_EQ(light->Mode(), qzCarLightMode::Shadowed) << "the recording device has pixel shaders 3.0";
  qzRender pass(session->camera, qzCarLight::kPass);
  light->HandleMessage(qzRenderMessage.id, &pass, sizeof pass, 0);
  qzTexture* map = qzCarLight::ShadowMap();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Name(), u"ShadowMap");
  EXPECT_EQ(map->GetWidth(), 512.0f);
  EXPECT_EQ(map->GetHeight(), 512.0f);

  LogCapture log;
  adapter_->ClearCalls();
  video->CreateOrReset(nullptr, qzVideoSize{800, 600}, nullptr);
  EXPECT_EQ(Count("Reset"), 1);
  EXPECT_EQ(log.Count("D3D9Video: Reset failed!"), 0);
  EXPECT_EQ(qzCarLight::ShadowMap(), map);
  EXPECT_TRUE(map->IsValid());

  Scene().DeleteEntity(light);
  session->currentGame = nullptr;
  carReflections.value = quality;
  shaderDetail.value = detail;
}

// A device scripted with pixel shaders 1.4 projects nothing at any quality.
class CarLightOldDeviceTest : public CarInSessionTest {
 protected:
  void SetUp() override {
    script_.caps.pixelShaderVersion = sysPixelShaderVersion(1, 4);
    CarInSessionTest::SetUp();
  }
};

TEST_F(CarLightOldDeviceTest, PixelShadersOneFourGiveNoBeam) {
  ASSERT_EQ(video->PixelShaderVersion(), 14);
  const int32_t quality = carReflections.value, detail = shaderDetail.value;
  carReflections.value = 3;
  shaderDetail.value = 2;
  qzCarLight light;
  light.car = car;
  EXPECT_EQ(light.Mode(), qzCarLightMode::None);
  carReflections.value = quality;
  shaderDetail.value = detail;
}

// A dark flat ground of grey stone 800 units wide with a box on it and a
// grey post (a city prop) to the left, and Scooter1 at the origin facing -z
// with its projector, seen by the game camera from behind and above.
class CarLightPictureTest : public GLGuiTest {
 protected:
  static constexpr float kBoxZ = -110.0f;
  static inline const qzVector3 kPost{-14.0f, 0.0f, -70.0f};

  void SetUp() override {
    GLGuiTest::SetUp();
    CopyGameFolders({"Models", "Textures", "Shaders", "Audio", "Vehicles"});
    if (HasFatalFailure()) return;
    WriteGround();
    previousQuality_ = carReflections.value;
    previousDetail_ = shaderDetail.value;
    carReflections.value = 2;
    shaderDetail.value = 2;

    session = std::make_unique<qzGameSession>();
    qzWorldScene& world = session->World();
    RunWorldStages(world);
    // Night: a little light from the sky, none from a sun.
    auto* night = new qzSkySet;
    for (qzSkyLight& light : night->dynamicLights) {
      light.intensity = 0.05f;
      light.diffuse = qzColour{0.0f, 0.0f, 0.0f, 1.0f};
    }
    world.SetSkySet(night);

    game_ = AddGameWithFreeCamera(*session, Width(), Height());
    camera = session->camera;
    ASSERT_NE(camera, nullptr);
    camera->ownPosition = qzVector3(0.0f, 150.0f, 60.0f);
    camera->ownRotation = qzQuaternion::FromAxisAngle(qzVector3(1.0f, 0.0f, 0.0f), 0.9f);

    type.Load(u"Scooter1.QZC", false);
    ASSERT_TRUE(type.IsUsable());
    ASSERT_FALSE(type.headlights.empty());
    car = qzCar::Create(&type, 0);
    ASSERT_NE(car, nullptr);
    car->wantsLight = 1;
    Stand(car, 0.0f, 0.0f);
    ASSERT_NE(car->Light(), nullptr) << "a car that wants a projector gets one in its scene";
    game_->LocalPlayer()->carId = car->GetId();
    // One step places the projector on the chassis, lit.
    qzUpdate step;
    step.time = 1.0f / 75.0f;
    car->HandleMessage(qzUpdateMessage.id, &step, sizeof step, 0);
    ASSERT_EQ(car->Light()->on, 1);
  }
  void TearDown() override {
    if (other) other->Destroy();
    if (car) car->Destroy();
    session->Scene()->DeletePending();
    ReleaseWorld(session->World());
    session.reset();
    qzVisibilityFileExists = -1;
    carReflections.value = previousQuality_;
    shaderDetail.value = previousDetail_;
    GLGuiTest::TearDown();
  }

  // Spawned, then put down with its wheels on the ground (the spawn raises a
  // car by its height for the physics to drop it, which these frames do not
  // run): its body as high over the ground as its first wheel's bottom lies
  // under the model's origin.
  void Stand(qzCar* which, float x, float z) {
    which->Spawn(qzVector3(x, 0.0f, z), qzQuaternion(), qzVector3(), 0);
    qzVector3 raised;
    which->GetPosition(raised);
    const float wheelsFoot = which->Type()->wheelPosition[0].y - which->Type()->wheelRadius[0];
    which->SetPlacement(qzVector3(x, -raised.y - wheelsFoot, z), qzQuaternion(), qzVector3());
  }

  // The ground as one streaming quad and the box as a buffered model, both
  // drawn by the city's world shader with the sample stone texture; the post
  // as the city's props are drawn, in a Colour of its own.
  void WriteGround() {
    qzWorldFile w;
    const int32_t ground = AddStoneGround(w, 400.0f, 400.0f, 8, 8);
    qzMeshFile box = BoxMesh({6, 2.5f, 6}, u"World.QZS");
    box.materials[0].params.push_back(StoneTexture());
    const int32_t boxModel = AddMeshModel(w, box);
    w.objects = {{u"GROUND", u"", {0, 0, 0}, {}, {}, ground, {0, 0}}};
    w.objects.push_back({u"BOX", u"", {0, 2.5f, kBoxZ}, {}, {}, boxModel, {0, 0}});
    qzMeshFile post = BoxMesh({4, 8, 1.5f}, u"WorldProp.QZS");
    qzMeshFileParam grey;
    grey.name = u"Colour";
    grey.kind = 2;
    const float colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    grey.data.resize(sizeof colour);
    std::memcpy(grey.data.data(), colour, sizeof colour);
    post.materials[0].params.push_back(grey);
    const int32_t postModel = AddMeshModel(w, post);
    w.objects.push_back({u"POST", u"", kPost + qzVector3(0, 8, 0), {}, {}, postModel, {0, 0}});
    const std::vector<uint8_t> bytes = WriteWorldFile(w);
    std::filesystem::create_directories("Maps");
    Write("Maps/World.QZW", std::string(bytes.begin(), bytes.end()));
  }

  // The scene with the lamp off, then lit without shadow (quality 1) and
  // with it (quality 2).
  std::tuple<std::vector<uint32_t>, std::vector<uint32_t>, std::vector<uint32_t>> LampFrames() {
    car->Light()->on = 0;
    std::vector<uint32_t> dark = Frame();
    car->Light()->on = 1;
    carReflections.value = 1;
    std::vector<uint32_t> plain = Frame();
    carReflections.value = 2;
    return {std::move(dark), std::move(plain), Frame()};
  }

  // One frame as the session draws it: the visible set from the game
  // camera, then passes 1 to 31.
  std::vector<uint32_t> Frame() { return SessionFrame(*session, camera, Width(), Height()); }

  // The mean brightness (0..765) of a 15 x 15 window around where the
  // ground point shows.
  float Brightness(const std::vector<uint32_t>& pixels, const qzVector3& ground) const {
    const qzVector2 at = camera->ProjectToScreen(ground);
    const int cx = static_cast<int>(at.x), cy = static_cast<int>(at.y);
    float sum = 0.0f;
    int n = 0;
    for (int y = cy - 7; y <= cy + 7; ++y)
      for (int x = cx - 7; x <= cx + 7; ++x) {
        if (x < 0 || y < 0 || x >= Width() || y >= Height()) continue;
        const uint32_t p = pixels[static_cast<size_t>(y * Width() + x)];
        sum += static_cast<float>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
        ++n;
      }
    return n ? sum / static_cast<float>(n) : -1.0f;
  }

  // Where the ray from the lamp through the box's centre meets the ground:
  // in the box's shadow; and a point beside it, in the open beam.
  qzVector3 InShadow() const { return Behind(qzVector3(0.0f, 2.5f, kBoxZ)); }
  // Where the ray from the lamp through the point meets the ground.
  qzVector3 Behind(const qzVector3& point) const {
    const qzVector3 lamp = car->Light()->position;
    return lamp + (point - lamp) * (lamp.y / (lamp.y - point.y));
  }
  qzVector3 InTheOpen() const { return InShadow() + qzVector3(22.0f, 0.0f, 0.0f); }

  std::unique_ptr<qzGameSession> session;
  qzEntityCamera* camera = nullptr;
  qzCarType type;
  qzCar* car = nullptr;
  qzCar* other = nullptr;

 protected:
  qzGame* game() const { return game_; }

 private:
  qzGame* game_ = nullptr;
  int32_t previousQuality_ = 0;
  int32_t previousDetail_ = 0;
};

TEST_F(CarLightPictureTest, TheBeamBrightensTheGroundAheadAndTheBoxShadowsPartOfItWithTheShadowQuality) {
  ASSERT_GT(car->Light()->position.y, 5.0f) << "the lamps stand above the box";
  const auto [dark, plain, shadowed] = LampFrames();
  SavePicture("car_light_off", dark, Width(), Height());
  SavePicture("car_light_plain", plain, Width(), Height());
  SavePicture("car_light_shadow", shadowed, Width(), Height());

  for (const qzVector3& at : {InShadow(), InTheOpen()}) {
    SCOPED_TRACE(testing::Message() << "ground at " << at.x << ", " << at.z);
    EXPECT_GT(Brightness(plain, at), Brightness(dark, at) + 60.0f) << "without a shadow the beam lights both";
  }
  EXPECT_GT(Brightness(shadowed, InTheOpen()), Brightness(dark, InTheOpen()) + 60.0f);
  EXPECT_NEAR(Brightness(shadowed, InTheOpen()), Brightness(plain, InTheOpen()), 10.0f);
  EXPECT_LT(Brightness(shadowed, InShadow()), Brightness(dark, InShadow()) + 10.0f) << "the box's shadow";
  // Behind the car, out of the beam, nothing changes.
  EXPECT_NEAR(Brightness(shadowed, qzVector3(0.0f, 0.0f, 50.0f)), Brightness(dark, qzVector3(0.0f, 0.0f, 50.0f)), 3.0f);
}

TEST_F(CarLightPictureTest, AnotherCarInTheBeamIsLitAndCastsItsShadow) {
  other = qzCar::Create(&type, 0);
  ASSERT_NE(other, nullptr);
  Stand(other, 15.0f, -80.0f);
  // Its tail (the body runs from 4 to 10 units up, 14 each way along z)
  // faces the lamp; the ray through the body's low middle finds its shadow.
  const qzVector3 tail(15.0f, 7.0f, -80.0f + 14.0f);
  const qzVector3 shadow = Behind(qzVector3(15.0f, 5.0f, -80.0f));
  const auto [dark, plain, shadowed] = LampFrames();
  SavePicture("car_light_other_car", shadowed, Width(), Height());
  EXPECT_GT(Brightness(shadowed, tail), Brightness(dark, tail) + 30.0f) << "the other car is lit";
  EXPECT_GT(Brightness(plain, shadow), Brightness(dark, shadow) + 60.0f) << "the ground behind it, without a shadow";
  EXPECT_LT(Brightness(shadowed, shadow), Brightness(dark, shadow) + 10.0f) << "and with its shadow";
}

// The city's props take the beam as its streets do.
TEST_F(CarLightPictureTest, APropInTheBeamIsLit) {
  const qzVector3 face = kPost + qzVector3(0.0f, 4.0f, 1.5f);  // the side facing the lamp
  const auto [dark, plain, shadowed] = LampFrames();
  SavePicture("car_light_prop", shadowed, Width(), Height());
  EXPECT_GT(Brightness(plain, face), Brightness(dark, face) + 30.0f) << "without a shadow";
  EXPECT_GT(Brightness(shadowed, face), Brightness(dark, face) + 30.0f) << "and with it";
}

// Mesa's two software rasterisers, llvmpipe here and softpipe in a child
// process (this test run again, writing its frame for the parent), draw the
// beam on the ground, the box, the post and a second car in its other skin
// alike: both cover pixels by the same rules and keep eight bits a channel,
// so only the shaders' arithmetic differs (llvmpipe's vectorised floats
// against softpipe's interpreter), which moves a channel by a step or two.
// Where an edge or a shadow's border falls on a pixel's centre, or a texel
// lookup rounds the other way, a pixel may differ by more: 45 of the
// frame's 480,000, by 71 at most, when this was written; the test allows
// 150. A missing or unlit car, or a shifted beam or shadow, would differ
// over thousands of pixels.
TEST_F(CarLightPictureTest, TheOtherRasteriserDrawsTheSameCarsInTheBeam) {
  other = qzCar::Create(&type, 1);
  ASSERT_NE(other, nullptr);
  Stand(other, 15.0f, -80.0f);
  const std::vector<uint32_t> here = Frame();
  ASSERT_EQ(here.size(), static_cast<size_t>(Width() * Height()));
  if (WriteFramesForTheParent(here)) return;
  SavePicture("car_light_" + ThisRasteriser(), here, Width(), Height());
  const std::vector<uint32_t> there = FramesOnTheOtherRasteriser(
      "CarLightPictureTest.TheOtherRasteriserDrawsTheSameCarsInTheBeam", Path("frame.bin"), here.size());
  ASSERT_EQ(there.size(), here.size());
  SavePicture("car_light_" + OtherRasteriser(), there, Width(), Height());
  int differing = 0, worst = 0;
  for (size_t i = 0; i < here.size(); ++i) {
    int diff = 0;
    for (int shift = 0; shift < 24; shift += 8)
      diff = std::max(
          diff, std::abs(static_cast<int>((here[i] >> shift) & 0xFF) - static_cast<int>((there[i] >> shift) & 0xFF)));
    differing += diff > 2;
    worst = std::max(worst, diff);
  }
  std::printf("%d pixels differ by more than 2, by %d at most\n", differing, worst);
  EXPECT_LE(differing, 150) << ThisRasteriser() << " and " << OtherRasteriser();
  // The lit car shows on both.
  const qzVector3 tail(15.0f, 7.0f, -80.0f + 14.0f);
  EXPECT_NEAR(Brightness(here, tail), Brightness(there, tail), 6.0f);
}

TEST_F(CarLightPictureTest, OnlyTheLocalPlayersCarLightsBelowQualityThree) {
  car->Light()->on = 0;
  const float dark = Brightness(Frame(), InTheOpen());
  car->Light()->on = 1;
  const struct {
    int32_t quality;
    bool local;
    bool lights;
  } rows[] = {{-1, true, false}, {0, true, false},  {1, true, true},  {1, false, false},
              {2, true, true},   {2, false, false}, {3, false, true}, {99, false, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "quality " << row.quality << (row.local ? ", the local car" : ", another car"));
    carReflections.value = row.quality;
    game()->LocalPlayer()->carId = row.local ? car->GetId() : 0;
    const float lit = Brightness(Frame(), InTheOpen());
    if (row.lights) EXPECT_GT(lit, dark + 60.0f);
    else EXPECT_NEAR(lit, dark, 3.0f);
  }
  // No shader detail: no projector at any quality.
  carReflections.value = 3;
  shaderDetail.value = 0;
  EXPECT_NEAR(Brightness(Frame(), InTheOpen()), dark, 3.0f);
}

TEST_F(CarLightPictureTest, TheShadowMapOutlivesADeviceLossAndReset) {
  const std::vector<uint32_t> before = Frame();
  qzTexture* map = qzCarLight::ShadowMap();
  ASSERT_NE(map, nullptr) << "the first shadowed pass makes the map";
  ASSERT_NE(qzCarLight::ShadowDepth(), nullptr);
  sysVideoDevice* device = static_cast<D3D9Video*>(video)->Device();
  device->SimulateLoss();
  video->Present();
  device->SimulateRestore();
  video->Present();  // resets the device
  const std::vector<uint32_t> after = Frame();
  SavePicture("car_light_after_reset", after, Width(), Height());
  EXPECT_EQ(qzCarLight::ShadowMap(), map) << "the same map, made again by the video";
  EXPECT_TRUE(map->IsValid());
  EXPECT_NEAR(Brightness(after, InShadow()), Brightness(before, InShadow()), 3.0f);
  EXPECT_NEAR(Brightness(after, InTheOpen()), Brightness(before, InTheOpen()), 3.0f);
  EXPECT_LT(Brightness(after, InShadow()) + 60.0f, Brightness(after, InTheOpen()));
}

}  // namespace
