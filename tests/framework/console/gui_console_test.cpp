// The graphical console through the engine: opening and closing with their
// sound, typed lines queued upper-cased and run by the engine, the history
// keys, and the line and history limits.
#include "framework/console/gui_console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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

TEST_F(ConsoleTest, DrawingLinesThatMakeNewGlyphPagesLogsSafely) {
  // Characters outside the font's sets get glyph pages as they are drawn, and
  // a new page's texture logs a verbose line: at level 3 that line reaches
  // the console while it is walking its own lines to draw them.
  g_logHub->SetLevel(3);
  Open();
  for (int i = 0; i < 25; ++i) Frame(0.05);
  qzWideString characters = u"a tab\there, \u20ac, ";
  for (char16_t c = 0x4E00; c < 0x4E00 + 400; ++c) characters += c;  // more than a page holds
  ConsolePrintf(g_logHub, "%s", characters);
  // A full list: the first line added moves every line to new storage.
  for (int i = 0; Console().Lines().size() < Console().Lines().capacity(); ++i) {
    ConsolePrintf(g_logHub, "filler line %d", i);
  }
  const size_t before = Console().Lines().size();
  video->BeginScene();
  Console().Render();
  video->EndScene();
  const size_t after = Console().Lines().size();
  EXPECT_GT(after, before) << "the new pages said so on the console";
  EXPECT_EQ(Console().Lines().front(), u"D3D9Video: Texture created");
  Frame(0.05);  // and the lines they added are drawn in turn
  g_logHub->SetLevel(0);
}

TEST_F(ConsoleTest, AnOverlongInputLineIsCutToTheScreen) {
  Open();
  input.Type(std::u16string(400, u'W'));
  Frame();
  const float room = static_cast<float>(video->BackBufferWidth() - 30);
  EXPECT_LE(font->Measure(Console().InputLine()), room);
  EXPECT_GT(font->Measure(Console().InputLine() + u"W"), room);
}

namespace {

// A state that clears the screen to black, so only the console is bright.
class ClearingState : public MLP {
 public:
  void Render() override {
    g_engine->Video()->Clear(qzClearTarget | qzClearDepth | qzClearStencil, qzColour{0, 0, 0, 1}, 1.0f, 0);
  }
};

class GLConsoleTest : public GLGuiTest {
 protected:
  void SetUp() override {
    GLGuiTest::SetUp();
    // The panel's own dark picture from the built game folder.
    const char* game = std::getenv("CORVANTIS_GAME_DIR");
    ASSERT_NE(game, nullptr);
    std::filesystem::create_directories("Textures");
    std::filesystem::copy_file(std::string(game) + "/Textures/Console.QZT", "Textures/Console.QZT");
    engine.SetMLP(&clearing, false);
  }
  void TearDown() override {
    engine.SetMLP(&idle, false);
    GLGuiTest::TearDown();
  }
  ClearingState clearing;
};

}  // namespace

// The open console read back: the newest line, too wide for the screen, fills
// whole rows directly above the input line, the older line sits above it.
TEST_F(GLConsoleTest, WideLinesWrapIntoRowsAboveTheInputLine) {
  input.Press({kKeyGrave});
  for (int i = 0; i < 25; ++i) Frame(0.05);
  ASSERT_FLOAT_EQ(Console().Slide(), 1.0f);
  ConsolePrintf(g_logHub, "short");
  const float room = static_cast<float>(Width() - 20);
  qzWideString wide;
  while (font->Measure(wide) < 2.5f * room) wide += u"WIDE ";
  ConsolePrintf(g_logHub, "%s", wide);
  Frame(0.05);
  std::vector<uint32_t> shot;
  ASSERT_TRUE(video->ReadFrontBuffer(shot));
  ASSERT_EQ(shot.size(), static_cast<size_t>(Width() * Height()));
  SavePicture("console", shot, Width(), Height());

  // The rightmost bright (text) pixel in the row of text starting at y.
  const int lineHeight = static_cast<int>(font->Height());
  auto rightmost = [&](float top) {
    int right = -1;
    for (int y = static_cast<int>(top); y < static_cast<int>(top) + lineHeight; ++y)
      for (int x = 0; x < Width(); ++x) {
        const uint32_t p = shot[static_cast<size_t>(y) * Width() + x];
        if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200) right = std::max(right, x);
      }
    return right;
  };
  const float step = font->Height() + 2.0f;
  const float inputY = static_cast<float>(Height()) - 2.0f * font->Height();
  const float lastRow = inputY - 2.0f * font->Height() - step;
  EXPECT_GT(rightmost(inputY), 10);  // "> _"
  EXPECT_LT(rightmost(inputY), 60);
  EXPECT_GT(rightmost(lastRow), 10);  // the wide line's end
  EXPECT_LT(rightmost(lastRow), Width() - 20);
  EXPECT_GT(rightmost(lastRow - step), Width() - 80);  // two full rows
  EXPECT_LE(rightmost(lastRow - step), Width() - 10);
  EXPECT_GT(rightmost(lastRow - 2.0f * step), Width() - 80);
  const int shortRight = rightmost(lastRow - 3.0f * step);  // "short"
  EXPECT_GT(shortRight, 10);
  EXPECT_LT(shortRight, 10 + static_cast<int>(font->Measure(u"short")) + 8);
  EXPECT_EQ(rightmost(lastRow + step), -1);  // the gap above the input line
}
