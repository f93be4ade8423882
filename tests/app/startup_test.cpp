#include "app/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/files/file_system.h"
#include "framework/core/engine.h"
#include "frontend/front_end.h"
#include "frontend/front_end_menu.h"
#include "frontend/load_screen.h"
#include "frontend/settings.h"
#include "script/rush_nodes.h"
#include "tests/engine/files/files_fixture.h"
#include "tests/support/log_capture.h"
#include "world/session/game_session.h"
#include "world/session/player_list.h"

namespace {

TEST(GameWindowRect, FullScreenAtTheOriginElseCentredWithTruncation) {
  const struct {
    bool fullScreen;
    int desktopWidth, desktopHeight;
    qzIntRect expected;
  } cases[] = {
      {true, 1920, 1080, {0, 0, 800, 600}},    {false, 1920, 1080, {560, 240, 1360, 840}},
      {false, 1025, 769, {112, 84, 912, 684}}, {false, 700, 500, {-50, -50, 750, 550}},  // toward zero, not down
      {false, 699, 499, {-50, -50, 750, 550}},
  };
  for (const auto& c : cases) {
    const qzIntRect r = GameWindowRect(c.fullScreen, c.desktopWidth, c.desktopHeight);
    EXPECT_EQ(r.left, c.expected.left) << c.desktopWidth;
    EXPECT_EQ(r.top, c.expected.top) << c.desktopHeight;
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
}

// The deferred save writes the settings file once, in the frame in which the
// countdown runs out.
class SettingsSaveCountdown : public GameFolderTest {
 protected:
  bool Saved() {
    const bool saved = std::filesystem::exists("Misc/Config.OVS");
    std::filesystem::remove("Misc/Config.OVS");
    return saved;
  }
};

TEST_F(SettingsSaveCountdown, SavesOnceWhenItRunsOut) {
  g_settings.saveCountdown = 0.0f;
  CountDownSettingsSave(0.05f);
  EXPECT_FALSE(Saved()) << "nothing armed";

  g_settings.ArmDeferredSave();  // a change in the options
  CountDownSettingsSave(0.04f);
  EXPECT_FALSE(Saved());
  CountDownSettingsSave(0.04f);
  EXPECT_FALSE(Saved());
  CountDownSettingsSave(0.04f);
  EXPECT_TRUE(Saved());
  for (int i = 0; i < 5; ++i) CountDownSettingsSave(0.04f);
  EXPECT_FALSE(Saved()) << "once per change";

  g_settings.saveCountdown = 0.1f;
  CountDownSettingsSave(0.1f);  // reaching exactly 0 saves too
  EXPECT_TRUE(Saved());
}

TEST(TestStart, FourPlayersOneHumanThenTheLoadingScreen) {
  BuildFrontEnd();
  qzPlayerParameterIds.clear();
  StartTestMission();

  ASSERT_EQ(qzPlayerParameterIds, (std::vector<int32_t>{3, 4, 5, 6}));
  for (int i = 0; i < 4; ++i) {
    auto* player =
        dynamic_cast<qzRushCreatePlayerParameter*>(g_gameSession->Scene()->FindEntity(qzPlayerParameterIds[i]));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->name, u"Player " + qzWideFromUtf8(std::to_string(i + 1)));
    EXPECT_EQ(player->driverName, u"Olvek");
    EXPECT_EQ(player->carName, u"Scooter1");
    EXPECT_TRUE(player->local);
    EXPECT_EQ(player->ai, i > 0);
  }
  auto* loading = dynamic_cast<qzLoadScreen*>(g_engine->CurrentMLP());
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->scriptPath, u"Scripts\\Autoload.qzScript");
  EXPECT_EQ(loading->worldPath, u"Maps\\World.QZW");
  EXPECT_EQ(g_engine->MLPStack(), std::vector<MLP*>{nullptr});
}

TEST(EditorStart, HandsTheEntryToTheEditorAndReturnsItsResult) {
  // With no display to open its windows on, the editor's toolkit refuses to
  // start and the entry returns that failure (-1). Nothing of the game's
  // start-up runs before or after it. The display is taken away for the
  // call, so a developer's desktop does not get an editor that waits on him.
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string savedDisplay = display ? display : "";
  const std::string savedWayland = wayland ? wayland : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  qzFileSystem::RemoveAllSources();
  LogCapture lines;
  qzEntryArguments arguments;
  arguments.commandLine = u"-W3 -me";
  const int result = qzWinMain(arguments);
  if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
  if (wayland) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(qzFileSystem::HasSources());
  EXPECT_EQ(g_engine->Window(), nullptr);
  EXPECT_EQ(g_entryArguments.commandLine, u"-W3 -me");
}

}  // namespace
