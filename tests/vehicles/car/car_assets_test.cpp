#include <gtest/gtest.h>

#include <filesystem>

#include "engine/physics/physics_world.h"
#include "engine/sound/ds8_audio.h"
#include "render/models/mesh.h"
#include "render/video/texture.h"
#include "tests/engine/gui/gui_fixture.h"
#include "tests/support/log_capture.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"

namespace {

// The sample car in a game folder run by an engine with video and sound.
template <class Engine>
class SampleCarOn : public Engine {
 protected:
  void SetUp() override {
    Engine::SetUp();
    ClearCarCatalogue();
    const char* game = std::getenv("CORVANTIS_GAME_DIR");
    ASSERT_NE(game, nullptr);
    std::filesystem::copy(std::string(game) + "/Vehicles", this->Path("Vehicles"),
                          std::filesystem::copy_options::recursive);
    // The model shader the chassis names.
    std::filesystem::copy(std::string(game) + "/Shaders", this->Path("Shaders"),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    ClearCarCatalogue();
    Engine::TearDown();
  }
};

using CarAssets = SampleCarOn<GuiTest>;
// Drawing needs the OpenGL device: the recording one compiles no shaders.
using CarDrawing = SampleCarOn<GLGuiTest>;

}  // namespace

TEST_F(CarAssets, TheCatalogueLoadsSkinTexturesAndPreloadsTheCarSounds) {
  const int cachedBefore = audio->CachedSampleCount();
  LoadCarCatalogue(false);
  ASSERT_EQ(CarTypeCount(), 1);
  const qzCarType& car = *GetCarType(0);
  ASSERT_EQ(car.skins.size(), 2u) << "C1 and C2; the body pictures Body_C1 and Body_C2 are no skins";
  for (size_t i = 0; i < car.skins.size(); ++i) {
    EXPECT_EQ(car.skins[i].key, i == 0 ? u"_C1" : u"_C2");
    ASSERT_NE(car.skins[i].texture, nullptr);
    EXPECT_EQ(car.skins[i].texture->GetImageWidth(), 64.0f);
    EXPECT_EQ(car.skins[i].texture->GetImageHeight(), 64.0f);
  }
  EXPECT_EQ(audio->CachedSampleCount(), cachedBefore + 4) << "Engine_1, Engine_2, Skid and Gear";
  EXPECT_TRUE(audio->created.empty()) << "preloading makes no instance";

  // A car instance made now takes the decoded sample.
  qzSoundInstance* engineSound = audio->CreateSound(u"Vehicles\\Scooter1\\Engine_1.WAV", true, false, false);
  EXPECT_EQ(audio->CachedSampleCount(), cachedBefore + 4);
  audio->ReleaseInstance(engineSound);
}

TEST_F(CarDrawing, ModelsAreDrawnWithTheBoxBottomAtTheMatrixOrigin) {
  LoadCarCatalogue(false);
  ASSERT_EQ(CarTypeCount(), 1);
  const qzCarType& car = *GetCarType(0);
  ASSERT_FALSE(car.chassisModels.empty());
  qzMesh chassis(car.chassisModels[0], u"");
  const uint32_t passes = chassis.SelectStyle(0);
  ASSERT_NE(passes, 0u) << "the chassis draws in some pass";
  int32_t pass = 0;
  while (!(passes & PassBit(pass))) ++pass;
  qzMatrix at;
  at.FromQuaternionTranslation(qzQuaternion(), qzVector3(100, 0, -50));
  car.DrawModel(chassis, at, pass);
  // "World" holds the last node's matrix, transposed for the shader: the
  // model is raised by the box's half height less its centre.
  const qzShaderVariable* world = nullptr;
  for (const auto& variable : chassis.Variables())
    if (variable && variable->name == u"World") world = variable.get();
  ASSERT_NE(world, nullptr);
  ASSERT_NE(world->Data(), nullptr) << "drawn";
  const float* m = static_cast<const float*>(world->Data());
  const qzVector3 last = chassis.Nodes().back().position;
  EXPECT_FLOAT_EQ(m[3], last.x + 100.0f);
  EXPECT_FLOAT_EQ(m[7], last.y + car.boxHalfSize.y - car.boxCentre.y);
  EXPECT_FLOAT_EQ(m[11], last.z - 50.0f);
}

// A skin's suffix picks the body's picture of that skin beside the chassis
// files, and the debris (one model for every car) takes the skin itself.
TEST_F(CarDrawing, EachSkinPaintsTheBodyAndTheDebrisWithItsOwnPictures) {
  const char* game = std::getenv("CORVANTIS_GAME_DIR");
  ASSERT_NE(game, nullptr);
  std::filesystem::copy(std::string(game) + "/Models", Path("Models"), std::filesystem::copy_options::recursive);
  LoadCarCatalogue(false);
  ASSERT_EQ(CarTypeCount(), 1);
  const qzCarType& car = *GetCarType(0);
  ASSERT_EQ(car.skins.size(), 2u);
  LogCapture log;
  // The name of the first texture a model's first material holds, upper-cased.
  const auto picture = [](const qzMesh& model) {
    const std::vector<qzMeshMaterial>& materials = model.Data()->materials;
    qzWideString name;
    if (!materials.empty() && !materials[0].textures.empty() && materials[0].textures[0])
      name = materials[0].textures[0]->Name();
    qzWideUpper(name);
    return name;
  };
  for (const qzCarSkin& skin : car.skins) {
    SCOPED_TRACE(qzWideToUtf8(skin.key));
    qzWideString name = skin.key.substr(1);
    qzWideUpper(name);
    qzMesh body(car.chassisModels[0], skin.key);
    EXPECT_EQ(picture(body), u"VEHICLES\\SCOOTER1\\BODY_" + name + u".QZT");
    qzMesh debris(u"Models\\Damage.QZM", u"\\Scooter1\\" + skin.key.substr(1));
    EXPECT_EQ(picture(debris), u"VEHICLES\\SCOOTER1\\" + name + u".QZT");
  }
  for (const char* fault : {"not found", "not a valid", "cannot"}) EXPECT_EQ(log.Count(fault), 0) << fault;
}

// The debris pieces a scraping car sheds are drawn with the car body's
// shader, which reads the boost's glow: a car's debris model has the value
// (no glow), so drawing pieces frame after frame leaves the constant neither
// missing (a notice per draw filled the log) nor holding another car's glow.
TEST_F(CarDrawing, TheDebrisHasTheBoostValueTheBodyShaderReads) {
  const char* game = std::getenv("CORVANTIS_GAME_DIR");
  ASSERT_NE(game, nullptr);
  std::filesystem::copy(std::string(game) + "/Models", Path("Models"), std::filesystem::copy_options::recursive);
  LoadCarCatalogue(false);
  ASSERT_EQ(CarTypeCount(), 1);
  qzPhysicsWorld physics;
  auto car = std::make_unique<qzCar>(GetCarType(0), 0, &physics);
  qzMesh* debris = car->DamageModel();
  ASSERT_NE(debris, nullptr);
  ASSERT_NE(debris->Data(), nullptr);
  const uint32_t passes = debris->SelectStyle(0);
  ASSERT_NE(passes, 0u) << "the debris draws in some pass";
  int32_t pass = 0;
  while (!(passes & PassBit(pass))) ++pass;
  LogCapture log;
  g_logHub->RecomputeLevel();
  for (int piece = 0; piece < 3; ++piece) {
    qzMatrix at;
    at.FromQuaternionTranslation(qzQuaternion(), qzVector3(10.0f * piece, 0, -50));
    debris->Render(at, pass, 0);
  }
  EXPECT_EQ(log.Count("BoostFader"), 0) << log.All();
}
