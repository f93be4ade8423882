#include <gtest/gtest.h>

#include "frontend/game_sound_group.h"
#include "render/video/texture.h"
#include "tests/engine/gui/gui_fixture.h"
#include "tests/frontend/settings_fixture.h"
#include "tests/frontend/widgets/toolkit_fixture.h"

namespace {

class DisplaySwitchTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ResetSettings();
  }
  void TearDown() override {
    ResetSettings();
    GuiTest::TearDown();
  }
};

// The game's display takes the chosen mode after saving, with the menu
// sounds silenced; the menus' display goes back to 800 x 600 with the game
// sounds silenced and the menu sounds at the effects volume.
TEST_F(DisplaySwitchTest, TheGameGetsTheChosenModeAndTheMenusGet800x600) {
  SetDisplayModeTexts({u"800*600@32", u"1024*768@32"});
  g_settings.SetDefaults();
  displayMode.Change(1);
  effectsVolume.Change(0.4f);
  GameSoundGroup.SetVolume(1.0f);

  g_settings.SaveAndEnterGameDisplay();
  EXPECT_EQ(video->BackBufferWidth(), 1024);
  EXPECT_EQ(video->BackBufferHeight(), 768);
  EXPECT_EQ(engine.EffectsVolume().OwnVolume(), 0.0f);
  EXPECT_TRUE(std::filesystem::exists("Misc/Config.OVS")) << "saved on the way into the game";

  g_settings.EnterFrontEndDisplay();
  EXPECT_EQ(video->BackBufferWidth(), 800);
  EXPECT_EQ(video->BackBufferHeight(), 600);
  EXPECT_FLOAT_EQ(engine.EffectsVolume().OwnVolume(), 0.4f);
  EXPECT_EQ(GameSoundGroup.OwnVolume(), 0.0f);
}

// A copied image shows the same texture through a handle of its own, so each
// releases only its own and the other still draws.
TEST_F(DisplaySwitchTest, ACopiedImageHoldsItsOwnHandleOnTheTexture) {
  auto* original = new qzNewImage;
  original->LoadTexture(u"Missing.QZT");  // the checkerboard stands in
  ASSERT_NE(original->GetTexture(), nullptr);
  qzNewImage copy(*original);
  qzNewImage assigned;
  assigned = *original;
  EXPECT_NE(copy.GetTexture(), original->GetTexture());
  EXPECT_NE(assigned.GetTexture(), copy.GetTexture());
  EXPECT_EQ(copy.GetTexture()->DeviceTexture(), original->GetTexture()->DeviceTexture());
  delete original;
  ASSERT_NE(copy.GetTexture()->DeviceTexture(), nullptr) << "the device texture lives on";
  EXPECT_EQ(copy.GetTexture()->GetImageWidth(), 64.0f);
}

}  // namespace
