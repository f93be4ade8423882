/*
 * Checks how the engine reacts to keys and window messages. The first tests queue keys in the
 * fixture's input, run a frame, then look at the screenshot files, the console or the log of state
 * calls. The window tests bypass the frame loop and hand messages straight to the window
 * procedure.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/screenshot.h"
#include "engine/platform/window.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(ScreenshotNames, CountUpWithFourDigitsAtLeast) {
  EXPECT_EQ(ScreenshotName(1), u"Shot0001.TGA");
  EXPECT_EQ(ScreenshotName(9), u"Shot0009.TGA");
  EXPECT_EQ(ScreenshotName(10), u"Shot0010.TGA");
  EXPECT_EQ(ScreenshotName(999), u"Shot0999.TGA");
  EXPECT_EQ(ScreenshotName(1000), u"Shot1000.TGA");
  EXPECT_EQ(ScreenshotName(12345), u"Shot12345.TGA");
}

TEST_F(EngineTest, ScreenshotKeyWritesTheFrontBufferAsABottomUpTga) {
  LoggingMLP game("game", log);
  engine.SetMLP(&game, false);
  // Takes the first name, so the new shot has to go to number 2 and leave this file as it is.
  std::ofstream(folder_.File("Shot0001.TGA")) << "taken";
  input.next = {kKeyPrintScreen};
  Frame();
  const std::string tga = ReadFileBytes(folder_.File("Shot0002.TGA"));
  // The length is given because the literal holds zero bytes. Type 2 is uncompressed true colour,
  // followed further on by width 4, height 2 and 32 bits a pixel; the final zero puts the origin
  // at the bottom left.
  const std::string header("\0\0\2\0\0\0\0\0\0\0\0\0\4\0\2\0\x20\0", 18);
  ASSERT_EQ(tga.size(), 18u + 8 * 4);
  EXPECT_EQ(tga.substr(0, 18), header);
  // The bottom row (pixels 5-8) comes first, each pixel little-endian.
  EXPECT_EQ(tga.substr(18, 8), std::string("\5\0\0\x80\6\0\0\x80", 8));
  EXPECT_EQ(tga.substr(18 + 16, 4), std::string("\1\0\0\xFF", 4));
  EXPECT_EQ(ReadFileBytes(folder_.File("Shot0001.TGA")), "taken");
}

TEST_F(EngineTest, FailedReadBackWritesNothing) {
  LoggingMLP game("game", log);
  engine.SetMLP(&game, false);
  video->readable = false;
  input.next = {kKeyPrintScreen};
  Frame();
  // One attempt proves that the key was handled, so the absent file is due to the failed read.
  EXPECT_EQ(std::count(video->calls.begin(), video->calls.end(), "ReadFrontBuffer"), 1);
  EXPECT_TRUE(ReadFileBytes(folder_.File("Shot0001.TGA")).empty());

  // A read-back that does not fill the viewport is refused too.
  video->readable = true;
  video->pixels.resize(3);
  input.next = {kKeyPrintScreen};
  Frame();
  EXPECT_TRUE(ReadFileBytes(folder_.File("Shot0001.TGA")).empty());
}

TEST_F(EngineTest, ConsoleKeyOpensAndClosesTheConsoleInsteadOfTheStateInput) {
  LoggingMLP game("game", log);
  engine.SetMLP(&game, false);
  input.next = {kKeyGrave};
  Frame();
  EXPECT_TRUE(engine.Console()->IsOpen());
  EXPECT_EQ(input.TargetCount(), 1u) << "typed characters go to the console line";
  // Drops the entries logged so far, so that the next comparison covers a single frame.
  Take(log);
  Frame();
  EXPECT_EQ(Take(log), (std::vector<std::string>{"game update", "game render"})) << "no state input while open";

  input.next = {kKeyEscape};
  Frame();
  EXPECT_FALSE(engine.Console()->IsOpen());
  EXPECT_EQ(input.TargetCount(), 0u);

  // Typed into the open console and entered: queued upper-cased, run after the frame.
  input.next = {kKeyGrave};
  Frame();
  // Set directly instead of typed through character messages; the blanks around the command must
  // not stop it.
  input.FirstTarget()->text = u"  t 0.5 ";
  input.next = {kKeyReturn};
  Frame();
  EXPECT_FLOAT_EQ(engine.TimeScale(), 0.5f);
}

// The engine's window handlers, called as the window procedure calls them.
class EngineWindowTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    window_ = qzWindow::Create(u"Corvantis", qzIntRect{0, 0, 800, 600}, false);
    window_->PumpMessages();
  }
  void TearDown() override {
    delete window_;
    EngineTest::TearDown();
  }
  int64_t Send(uint32_t message, uint64_t wParam, int64_t lParam) {
    window_->Acquire();
    const int64_t result = qzWindow::WindowProc(window_->NativeHandle(), message, wParam, lParam);
    window_->Release();
    return result;
  }
  qzWindow* window_ = nullptr;
};

TEST_F(EngineWindowTest, TypedCharactersReachTheTextTargetExceptControlAndConsoleKeys) {
  qzTextTarget target;
  input.PushTextTarget(&target);
  for (char16_t c : std::u16string(u"a\t\n\r\x1b`~b\u00e9")) EXPECT_EQ(Send(WM_CHAR, c, 1), 0);
  EXPECT_EQ(target.text, u"ab\u00e9");
  // Character 8 is backspace: it removes the last character, where the control codes above were
  // dropped.
  Send(WM_CHAR, 8, 1);
  EXPECT_EQ(target.text, u"ab");
  input.RemoveTextTarget(&target);
}

TEST_F(EngineWindowTest, MoveKeepsTheClientRectangleWithSignedCoordinates) {
  // The low word is x and the high word y. -20 travels as 65516 and must be sign-extended; with
  // the size kept at 800x600, right is 300 + 800 and bottom is -20 + 600.
  Send(WM_MOVE, 0, (static_cast<int64_t>(static_cast<uint16_t>(-20)) << 16) | 300);
  EXPECT_EQ(window_->clientRect.left, 300);
  EXPECT_EQ(window_->clientRect.top, -20);
  EXPECT_EQ(window_->clientRect.right, 1100);
  EXPECT_EQ(window_->clientRect.bottom, 580);
}

TEST_F(EngineWindowTest, SizeResetsTheVideoModeOnlyInAWindow) {
  video->calls.clear();
  Send(WM_SIZE, 0, (600 << 16) | 800);
  EXPECT_EQ(video->calls, (std::vector<std::string>{"CreateOrReset 800x600"}));
  EXPECT_EQ(window_->clientRect.right, window_->clientRect.left + 800);

  window_->fullScreen = true;
  video->calls.clear();
  Send(WM_SIZE, 0, (480 << 16) | 640);
  EXPECT_TRUE(video->calls.empty());
}

TEST_F(EngineWindowTest, CloseEndsTheLoopButKeepsTheWindow) {
  // The result 0 marks the message as handled; the window itself lives on until TearDown deletes
  // it.
  EXPECT_EQ(Send(WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(engine.IsRunning());
  EXPECT_NE(window_->NativeHandle(), nullptr);
}

}  // namespace
