#include <gtest/gtest.h>

#include "editor/editor_app.h"
#include "engine/core/command_line.h"
#include "engine/platform/window.h"
#include "tests/engine/core/engine_fixture.h"

namespace {

// The editor's idle turn over a test engine with a window and a manual clock.
class EditorIdleTurns : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    window_ = qzWindow::Create(u"Corvantis", qzIntRect{0, 0, 64, 48}, false);
    engine.SetWindow(window_);
  }
  void TearDown() override {
    engine.SetWindow(nullptr);
    delete window_;
    EngineTest::TearDown();
  }
  qzWindow* window_ = nullptr;
};

TEST_F(EditorIdleTurns, TheGameRunsOnlyInFrontAndTheBackgroundNeverEntersAFrame) {
  const int32_t before = engine.FrameCounter();
  clock.Advance(0.02);
  ASSERT_EQ(EditorIdleTurn(), qzEditorIdle::Frame);
  EXPECT_NEAR(engine.RawFrameTime(), 0.02f, 1e-4f);

  sysSetForegroundOverride(0);
  for (int i = 0; i < 3; ++i) {
    clock.Advance(2.0);
    EXPECT_EQ(EditorIdleTurn(), qzEditorIdle::Background);
  }
  EXPECT_EQ(engine.FrameCounter() - before, 1) << "no frames behind the editor";

  sysSetForegroundOverride(1);
  clock.Advance(0.03);
  ASSERT_EQ(EditorIdleTurn(), qzEditorIdle::Frame);
  EXPECT_NEAR(engine.RawFrameTime(), 0.03f, 1e-4f) << "the six seconds behind the editor are not one long step";
}

TEST_F(EditorIdleTurns, AStoppedGameEndsTheEditorAndNoWindowMeansTheEditorRunsAlone) {
  engine.SetRunning(false);
  const int32_t before = engine.FrameCounter();
  EXPECT_EQ(EditorIdleTurn(), qzEditorIdle::GameQuit);
  EXPECT_EQ(engine.FrameCounter(), before);
  engine.SetRunning(true);
  engine.SetWindow(nullptr);
  EXPECT_EQ(EditorIdleTurn(), qzEditorIdle::Alone);
  engine.SetWindow(window_);
}

TEST(EditorCommandLine, TheFileIsTheFirstArgumentThatIsNoSwitch) {
  const struct {
    const char16_t* line;
    const char16_t* file;
  } cases[] = {
      {u"", u""},
      {u"-ME", u""},
      {u"-ME Scripts/Mine.qzScript -W3", u"Scripts/Mine.qzScript"},
      // The switches begin with '-': an argument that begins with '/' is an
      // absolute path, which was taken for a switch and opened an empty
      // mission in its place.
      {u"/x \"My Missions/a b.qzScript\" c", u"/x"},
      {u"-ME /home/author/Scripts/abs.qzScript", u"/home/author/Scripts/abs.qzScript"},
      {u"-ME \"/home/author/My Missions/a b.qzScript\" -W3", u"/home/author/My Missions/a b.qzScript"},
      {u"  -ME\t-TEST  ", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandLineFile(c.line), qzWideString(c.file)) << qzWideToUtf8(c.line);
  // The line the program's entry makes of its argv: a path with a blank was
  // cut at the blank and "My" opened as an empty mission.
  char program[] = "corvantis", me[] = "-ME", path[] = "My Missions/a b.qzScript",
       absolute[] = "/srv/game/Scripts/My Missions/a b.qzScript";
  char* argv[] = {program, me, path, nullptr};
  EXPECT_EQ(CommandLineFile(JoinArguments(3, argv)), u"My Missions/a b.qzScript");
  char* absoluteArgv[] = {program, me, absolute, nullptr};
  EXPECT_EQ(CommandLineFile(JoinArguments(3, absoluteArgv)), u"/srv/game/Scripts/My Missions/a b.qzScript");
}

}  // namespace
