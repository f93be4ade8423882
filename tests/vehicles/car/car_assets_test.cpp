#include <gtest/gtest.h>

#include <filesystem>

#include "engine/sound/ds8_audio.h"
#include "render/video/texture.h"
#include "tests/engine/gui/gui_fixture.h"
#include "vehicles/car/car_catalogue.h"

namespace {

// The sample car in a game folder run by an engine with video and sound.
class CarAssets : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ClearCarCatalogue();
    const char* game = std::getenv("CORVANTIS_GAME_DIR");
    ASSERT_NE(game, nullptr);
    std::filesystem::copy(std::string(game) + "/Vehicles", Path("Vehicles"), std::filesystem::copy_options::recursive);
  }
  void TearDown() override {
    ClearCarCatalogue();
    GuiTest::TearDown();
  }
};

}  // namespace

TEST_F(CarAssets, TheCatalogueLoadsSkinTexturesAndPreloadsTheCarSounds) {
  const int cachedBefore = audio->CachedSampleCount();
  LoadCarCatalogue(false);
  ASSERT_EQ(CarTypeCount(), 1);
  const qzCarType& car = *GetCarType(0);
  ASSERT_EQ(car.skins.size(), 1u);
  ASSERT_NE(car.skins[0].texture, nullptr);
  EXPECT_EQ(car.skins[0].texture->GetImageWidth(), 64.0f);
  EXPECT_EQ(car.skins[0].texture->GetImageHeight(), 64.0f);
  EXPECT_EQ(audio->CachedSampleCount(), cachedBefore + 4) << "Engine_1, Engine_2, Skid and Gear";
  EXPECT_TRUE(audio->created.empty()) << "preloading makes no instance";

  // A car instance made now takes the decoded sample.
  qzSoundInstance* engineSound = audio->CreateSound(u"Vehicles\\Scooter1\\Engine_1.WAV", true, false, false);
  EXPECT_EQ(audio->CachedSampleCount(), cachedBefore + 4);
  audio->ReleaseInstance(engineSound);
}
