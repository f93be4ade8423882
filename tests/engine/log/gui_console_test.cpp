// The graphical console through the engine: opening and closing with their
// sound, typed lines queued upper-cased and run by the engine, the history
// keys, and the line and history limits.
#include "engine/log/gui_console.h"

#include <gtest/gtest.h>

#include "tests/engine/gui/gui_fixture.h"

namespace {

class ConsoleTest : public GuiTest {
 protected:
  void Open() {
    input.Press({kKeyGrave});
    Frame();
    ASSERT_TRUE(Console().IsOpen());
  }
  void Enter(const std::u16string& typed, int32_t key = kKeyReturn) {
    input.Type(typed);
    input.Press({key});
    Frame();
  }
  void Key(int32_t key) {
    input.Press({key});
    Frame();
  }
};

}  // namespace

TEST_F(ConsoleTest, TypedLinesRunUpperCasedAndStayInTheHistoryAsTyped) {
  Open();
  EXPECT_EQ(input.TargetCount(), 1u);
  Enter(u"t 0.5");
  EXPECT_FLOAT_EQ(engine.TimeScale(), 0.5f);
  ASSERT_FALSE(Console().History().empty());
  EXPECT_EQ(Console().History().front(), u"t 0.5");
  EXPECT_EQ(Console().HistoryIndex(), -1);
  EXPECT_TRUE(Console().InputLine().empty());
  EXPECT_EQ(Console().Cursor(), 0);
  // The echo is the line as typed, at level 0, on every output.
  EXPECT_EQ(Console().Lines().front(), u"t 0.5");

  // Blanks and NULs around the line go; keypad Enter works as Return.
  Console().QueueCommand(u"");  // nothing
  Enter(std::u16string(u"  exit ") + u'\0', kKeyNumpadEnter);
  EXPECT_FALSE(engine.IsRunning());
}

TEST_F(ConsoleTest, HistoryKeysWalkTheEnteredLines) {
  Open();
  // Up with an empty history leaves the line alone.
  input.Type(u"draft");
  Key(kKeyUp);
  EXPECT_EQ(Console().InputLine(), u"draft");
  EXPECT_EQ(Console().HistoryIndex(), -1);
  input.Type(std::u16string(5, u'\b'));
  for (const char16_t* line : {u"one", u"two", u"three"}) Enter(line);

  // Down with no entry shown brings up the newest.
  Key(kKeyDown);
  EXPECT_EQ(Console().InputLine(), u"three");
  EXPECT_EQ(Console().Cursor(), 5);
  // Up ten times stops at the oldest.
  for (int i = 0; i < 10; ++i) Key(kKeyUp);
  EXPECT_EQ(Console().InputLine(), u"one");
  EXPECT_EQ(Console().HistoryIndex(), 2);
  Key(kKeyDown);
  EXPECT_EQ(Console().InputLine(), u"two");
}

TEST_F(ConsoleTest, KeepsTheNewestLinesAndHistoryWithinTheirLimits) {
  for (int i = 0; i < 159; ++i) ConsolePrintf(g_logHub, "line %d", i);
  Frame();
  EXPECT_GE(Console().Lines().size(), 159u);  // below 160: no cut yet
  ConsolePrintf(g_logHub, "line %d", 159);
  Frame();
  ASSERT_EQ(Console().Lines().size(), 128u);
  EXPECT_EQ(Console().Lines().front(), u"line 159");
  EXPECT_EQ(Console().Lines().back(), u"line 32");

  Open();
  for (int i = 0; i < 9; ++i) Enter(u"fps");
  EXPECT_EQ(Console().History().size(), 9u);
  Enter(u"fps");
  EXPECT_EQ(Console().History().size(), 8u);
}

TEST_F(ConsoleTest, OpensAndClosesOverOneSecondWithItsSound) {
  Open();
  EXPECT_EQ(audio->Count("Console.WAV"), 1);
  EXPECT_FLOAT_EQ(audio->volumes.back(), engine.EffectsVolume().GetVolume());
  for (int i = 0; i < 10; ++i) Frame(0.05);
  EXPECT_GT(Console().Slide(), 0.4f);
  EXPECT_LT(Console().Slide(), 0.6f);
  for (int i = 0; i < 12; ++i) Frame(0.05);
  EXPECT_FLOAT_EQ(Console().Slide(), 1.0f);

  // Escape closes it and gives the typed characters back to nobody.
  Key(kKeyEscape);
  EXPECT_FALSE(Console().IsOpen());
  EXPECT_EQ(audio->Count("Console.WAV"), 2);
  EXPECT_EQ(input.TargetCount(), 0u);
  for (int i = 0; i < 25; ++i) Frame(0.05);
  EXPECT_FLOAT_EQ(Console().Slide(), 0.0f);
}

TEST_F(ConsoleTest, AnOverlongInputLineIsCutToTheScreen) {
  Open();
  input.Type(std::u16string(400, u'W'));
  Frame();
  const float room = static_cast<float>(video->BackBufferWidth() - 30);
  EXPECT_LE(font->Measure(Console().InputLine()), room);
  EXPECT_GT(font->Measure(Console().InputLine() + u"W"), room);
}
