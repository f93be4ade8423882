#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/di8_input.h"
#include "engine/platform/window.h"
#include "sys/current_directory.h"
#include "sys/event_injection.h"
#include "sys/window.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// Language texts in the tests are "L" followed by the key.
qzWideString FakeText(int32_t key) { return u"L" + qzWideFromUtf8(std::to_string(key)); }

class InputTest : public testing::Test {
 protected:
  void SetUp() override { Start(false); }
  void TearDown() override {
    input_.reset();
    delete window_;
    sysDetachVirtualJoysticks();
  }
  void Start(bool fullScreen) {
    input_.reset();
    delete window_;
    window_ = qzWindow::Create(u"Corvantis", qzIntRect{0, 0, 800, 600}, fullScreen);
    // As the engine's move and size handlers would have set it.
    window_->clientRect = qzIntRect{0, 0, window_->width, window_->height};
    input_ = std::make_unique<DI8Input>(&FakeText);
    input_->Init(window_, false);
    input_->Update(0.0f);  // drops whatever earlier tests left queued
  }
  void Key(int code, bool down) { sysInjectKey(code, down); }

  qzWindow* window_ = nullptr;
  std::unique_ptr<DI8Input> input_;
};

TEST_F(InputTest, PressAndReleaseInOneUpdateReportBothAndLeaveTheKeyUp) {
  Key(kKeySpace, true);
  Key(kKeySpace, false);
  input_->Update(0.02f);
  EXPECT_TRUE(input_->Pressed(kKeySpace));
  EXPECT_TRUE(input_->Released(kKeySpace));
  EXPECT_FALSE(input_->Held(kKeySpace));
  EXPECT_TRUE(ConfirmKeyPressed(*input_));

  // The next update carries no events: the press is gone.
  input_->Update(0.02f);
  EXPECT_FALSE(input_->Pressed(kKeySpace));
  EXPECT_FALSE(ConfirmKeyPressed(*input_));
}

// A slow frame reads at once what the player did over a stretch of time:
// each press keeps the time it happened, and a press released before the
// frame still counts as down for it.
TEST_F(InputTest, PressesKeepTheirOwnTimesWhenOneUpdateReadsThemAll) {
  sysInjectMouseMotion(400, 300, 0, 0);
  const uint32_t t = sysInputClock() + 1000;
  // A double click, 120 ms from press to press, and a key tapped in between.
  sysInjectMouseButtonAt(0, true, t);
  sysInjectMouseButtonAt(0, false, t + 40);
  sysInjectKeyAt(kKeySpace, true, t + 60);
  sysInjectKeyAt(kKeySpace, false, t + 80);
  sysInjectMouseButtonAt(0, true, t + 120);
  sysInjectMouseButtonAt(0, false, t + 160);
  input_->Update(0.5f);

  uint32_t times[4] = {};
  ASSERT_EQ(input_->PressTimes(kInputMouseButton0, times, 4), 2);
  EXPECT_EQ(times[0], t);
  EXPECT_EQ(times[1], t + 120);
  EXPECT_EQ(input_->PressTimes(kInputMouseButton0, times, 1), 1) << "at most as many as asked for";
  EXPECT_EQ(times[0], t);
  ASSERT_EQ(input_->PressTimes(kKeySpace, times, 4), 1);
  EXPECT_EQ(times[0], t + 60);
  EXPECT_EQ(input_->PressTimes(kInputMouseButton0 + 1, times, 4), 0);
  EXPECT_EQ(input_->PressTimes(kInputMouseAxis0, times, 4), 0);
  for (int32_t code : {kInputMouseButton0, kKeySpace}) {
    EXPECT_FALSE(input_->Held(code)) << code;
    EXPECT_TRUE(input_->HeldOrPressed(code)) << "the frame that reads the press sees it down: " << code;
  }

  input_->Update(0.02f);
  EXPECT_EQ(input_->PressTimes(kInputMouseButton0, times, 4), 0);
  EXPECT_FALSE(input_->HeldOrPressed(kInputMouseButton0)) << "the next frame has it up";
}

TEST_F(InputTest, HeldKeyRepeatsAfterTheDelayAndThenAtTheRate) {
  Key(kKeyUp, true);
  std::vector<bool> fired;
  for (int step = 0; step < 7; ++step) {  // updates at t = 0, 0.25, ... 1.5
    input_->Update(0.25f);
    fired.push_back(input_->PressedOrRepeat(kKeyUp, 0.5f, 0.25f));
  }
  EXPECT_EQ(fired, (std::vector<bool>{true, false, true, true, true, true, true}));
}

TEST_F(InputTest, RepeatKeepsItsPhaseWhenUpdatesAreShorterThanTheRate) {
  Key(kKeyDown, true);
  input_->Update(0.1f);
  ASSERT_TRUE(input_->PressedOrRepeat(kKeyDown, 0.25f, 0.05f));
  int fired = 0;
  for (int step = 0; step < 10; ++step) {  // one second of held key in 0.1 s updates
    input_->Update(0.1f);
    if (input_->PressedOrRepeat(kKeyDown, 0.25f, 0.05f)) ++fired;
  }
  // Once per update from t = 0.3 on (the timer keeps counting between tests).
  EXPECT_EQ(fired, 8);
  EXPECT_TRUE(input_->PressedOrHeldFor(kKeyDown, 0.2f));
}

TEST_F(InputTest, ZeroRateRepeatsEveryUpdateInsteadOfHanging) {
  Key(kKeyUp, true);
  input_->Update(0.1f);
  input_->Update(0.6f);
  EXPECT_TRUE(input_->PressedOrRepeat(kKeyUp, 0.5f, 0.0f));
  input_->Update(0.1f);
  EXPECT_TRUE(input_->PressedOrRepeat(kKeyUp, 0.5f, 0.0f));
}

TEST_F(InputTest, SecondKeyTakesTheRepeatAndItsReleaseStopsRepeats) {
  Key(kKeyUp, true);
  input_->Update(0.1f);
  Key(kKeyDown, true);
  input_->Update(0.1f);
  input_->Update(1.0f);
  EXPECT_FALSE(input_->PressedOrRepeat(kKeyUp, 0.25f, 0.05f)) << "held, but no longer the repeat key";
  EXPECT_FALSE(input_->PressedOrHeldFor(kKeyUp, 0.25f));
  EXPECT_TRUE(input_->PressedOrRepeat(kKeyDown, 0.25f, 0.05f));

  Key(kKeyDown, false);
  input_->Update(0.1f);
  input_->Update(1.0f);
  EXPECT_TRUE(input_->Held(kKeyUp));
  EXPECT_FALSE(input_->PressedOrRepeat(kKeyUp, 0.25f, 0.05f)) << "no repeats until a new press";

  Key(kKeyUp, false);
  Key(kKeyUp, true);
  input_->Update(0.1f);
  EXPECT_TRUE(input_->PressedOrRepeat(kKeyUp, 0.25f, 0.05f));
}

// A menu moves once for a tap, however slow the frames around it: the tap's
// release, read with its press or in the next update, ends it before any
// repeat. A key still down a quarter second of frames after the update that
// read its press repeats: a Down held half a second while short frames ran
// moved a menu two rows more than it was pressed.
TEST_F(InputTest, ATapNeverRepeatsWhileAKeyHeldPastTheDelayDoes) {
  struct Case {
    const char* what;
    std::vector<float> framesHeld;  // updates after the press's, the key still down
    float releaseFrame;             // the update that reads the release
    int repeats;
  };
  const Case cases[] = {
      {"press and release in one update", {}, 0.0f, 0},
      {"released in the next update, a 0.6 s frame later", {}, 0.6f, 0},
      {"held through a 0.2 s frame, released in a 0.6 s one", {0.2f}, 0.6f, 0},
      {"held 0.49 s through frames of 0.05-0.12 s", {0.12f, 0.06f, 0.06f, 0.052f, 0.078f, 0.06f}, 0.11f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Key(kKeyDown, true);
    if (c.framesHeld.empty() && c.releaseFrame == 0.0f) Key(kKeyDown, false);
    input_->Update(0.21f);
    ASSERT_TRUE(input_->PressedOrRepeat(kKeyDown, kMenuRepeatDelay, kMenuRepeatRate));
    int repeats = 0;
    for (float frame : c.framesHeld) {
      input_->Update(frame);
      repeats += input_->PressedOrRepeat(kKeyDown, kMenuRepeatDelay, kMenuRepeatRate);
    }
    if (c.releaseFrame > 0.0f) {
      Key(kKeyDown, false);
      input_->Update(c.releaseFrame);
      repeats += input_->PressedOrRepeat(kKeyDown, kMenuRepeatDelay, kMenuRepeatRate);
    }
    input_->Update(0.6f);
    repeats += input_->PressedOrRepeat(kKeyDown, kMenuRepeatDelay, kMenuRepeatRate);
    EXPECT_EQ(repeats, c.repeats);
    EXPECT_FALSE(input_->Held(kKeyDown));
  }
}

TEST_F(InputTest, FirstOfSeveralPressesInOneUpdateOwnsTheRepeat) {
  Key(kKeyDown, true);
  Key(kKeyUp, true);
  input_->Update(0.1f);
  input_->Update(0.5f);
  EXPECT_TRUE(input_->PressedOrHeldFor(kKeyDown, 0.5f));
  EXPECT_FALSE(input_->PressedOrHeldFor(kKeyUp, 0.5f));
}

TEST_F(InputTest, FocusLossForgetsHeldKeys) {
  Key(kKeyUp, true);
  input_->Update(0.1f);
  ASSERT_TRUE(input_->Held(kKeyUp));
  sysInjectFocus(false);
  input_->Update(0.1f);
  EXPECT_FALSE(input_->Held(kKeyUp));
  // The keyboard is taken back at once and reports again.
  Key(kKeyDown, true);
  input_->Update(0.1f);
  EXPECT_TRUE(input_->Pressed(kKeyDown));
}

// The keyboard is idle only while no key is down and the update brought no
// key event: then every keyboard test answers false.
TEST_F(InputTest, KeyboardIsIdleOnlyWithNoKeyDownAndNoKeyEvent) {
  struct Row {
    const char* what;
    std::vector<std::pair<int, bool>> keys;
    bool mouseClick;
    bool idle;
  };
  const Row rows[] = {
      {"nothing", {}, false, true},
      {"a mouse click is no key", {}, true, true},
      {"two keys go down", {{kKeyUp, true}, {kKeyDown, true}}, false, false},
      {"both held", {}, false, false},
      {"one released, one held", {{kKeyUp, false}}, false, false},
      {"the other held", {}, false, false},
      {"the other released: its release is this update's", {{kKeyDown, false}}, false, false},
      {"all up, no events", {}, false, true},
      {"pressed and released within the update", {{kKeySpace, true}, {kKeySpace, false}}, false, false},
      {"after it", {}, false, true},
      {"a key reported down twice", {{kKeyUp, true}, {kKeyUp, true}}, false, false},
      {"released once", {{kKeyUp, false}}, false, false},
      {"up again", {}, false, true},
  };
  for (const Row& row : rows) {
    for (const auto& [code, down] : row.keys) Key(code, down);
    if (row.mouseClick) {
      sysInjectMouseButton(0, true);
      sysInjectMouseButton(0, false);
    }
    input_->Update(0.02f);
    EXPECT_EQ(input_->KeyboardIdle(), row.idle) << row.what;
  }
  Key(kKeyUp, true);
  input_->Update(0.1f);
  input_->Update(0.1f);
  ASSERT_FALSE(input_->KeyboardIdle());
  sysInjectFocus(false);
  input_->Update(0.1f);
  EXPECT_TRUE(input_->KeyboardIdle()) << "focus loss forgets held keys";
}

TEST_F(InputTest, MouseButtonsOutsideTheWindowAreIgnoredAndTheCursorIsClamped) {
  sysInjectMouseMotion(900, 650, 5, 5);
  sysInjectMouseButton(0, true);
  input_->Update(0.02f);
  EXPECT_FALSE(input_->Pressed(kInputMouseButton0));
  EXPECT_FALSE(input_->Held(kInputMouseButton0));
  EXPECT_EQ(input_->MousePosition().x, 799);
  EXPECT_EQ(input_->MousePosition().y, 599);

  sysInjectMouseMotion(400, 300, -500, -350);
  sysInjectMouseButton(1, true);
  input_->Update(0.02f);
  EXPECT_TRUE(input_->Pressed(kInputMouseButton0 + 1));
  EXPECT_TRUE(input_->Held(kInputMouseButton0 + 1));
  EXPECT_EQ(input_->MousePosition().x, 400);
  EXPECT_EQ(input_->MouseDelta().x, -500.0f);
  EXPECT_FALSE(input_->Pressed(kInputMouseAxis0)) << "axis directions are never pressed";
}

TEST_F(InputTest, WheelAwayFromTheUserIsNegative) {
  sysInjectMouseMotion(10, 10, 0, 0);
  sysInjectWheel(2);
  input_->Update(0.02f);
  EXPECT_EQ(input_->MouseDelta().z, -240.0f);
  sysInjectWheel(-1);
  input_->Update(0.02f);
  EXPECT_EQ(input_->MouseDelta().z, 120.0f);
}

TEST_F(InputTest, FullScreenCursorFollowsTheRelativeMotion) {
  Start(true);
  input_->SetMousePosition(qzIntPoint{100, 100});
  sysInjectMouseMotion(0, 0, 30, -20);
  sysInjectMouseMotion(0, 0, 5, 0);
  input_->Update(0.02f);
  EXPECT_EQ(input_->MousePosition().x, 135);
  EXPECT_EQ(input_->MousePosition().y, 80);
}

// A full-screen window covers the desktop (1,024 x 768 here) and shows the
// 800 x 600 frame scaled up: the pointer's motion over it counts in the
// frame's pixels, so the cursor keeps pace with the pointer and stops at the
// frame's edge. Counted in the desktop's pixels, the cursor ran ahead of the
// pointer and left the picture.
TEST_F(InputTest, FullScreenCursorMovesInTheScaledFramesPixels) {
  int desktopWidth = 0, desktopHeight = 0;
  sysGetDesktopSize(desktopWidth, desktopHeight);
  ASSERT_EQ(desktopWidth, 1024) << "SDL's offscreen display";
  ASSERT_EQ(desktopHeight, 768);
  Start(true);
  EXPECT_EQ(window_->width, 800) << "the client area is the frame's size";
  EXPECT_EQ(window_->height, 600);
  input_->SetMousePosition(qzIntPoint{0, 0});
  // 512 x 384 of the desktop in uneven steps: the fractions carry over.
  for (int i = 0; i < 73; ++i) sysInjectMouseMotion(0, 0, 7, 5, window_->NativeHandle());
  sysInjectMouseMotion(0, 0, 1, 19, window_->NativeHandle());
  input_->Update(0.02f);
  EXPECT_EQ(input_->MousePosition().x, 400);
  EXPECT_EQ(input_->MousePosition().y, 300);
  sysInjectMouseMotion(0, 0, 1000, 1000, window_->NativeHandle());
  input_->Update(0.02f);
  EXPECT_EQ(input_->MousePosition().x, 799);
  EXPECT_EQ(input_->MousePosition().y, 599);
}

struct NameCase {
  int32_t code;
  const char16_t* name;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << "code " << c.code; }

class KeyNames : public InputTest, public testing::WithParamInterface<NameCase> {};

TEST_P(KeyNames, NameEveryKindOfCode) { EXPECT_EQ(input_->KeyName(GetParam().code), GetParam().name); }

INSTANTIATE_TEST_SUITE_P(Codes, KeyNames,
                         testing::Values(NameCase{-1, u"L32768"}, NameCase{-7, u"L32768"}, NameCase{1, u"Escape"},
                                         NameCase{0x54, u"L32769 84"}, NameCase{255, u"L32770"},
                                         NameCase{256, u"L32771"}, NameCase{268, u"L32783"},
                                         NameCase{269 + 138 + 4, u"L327842 L32791 5"},
                                         NameCase{269 + 127, u"L327841 L32791 128"},
                                         NameCase{269 + 128, u"L327841 L32785"}, NameCase{269 + 133, u"L327841 L32790"},
                                         NameCase{269 + 134, u"L327841 L32787"},
                                         NameCase{269 + 138 * 3 + 137, u"L327844 L32790"}));

TEST_F(InputTest, ControllersReportButtonsAxesAndBoundsOfTheirIndex) {
  const int first = sysAttachVirtualJoystick(5, 16);
  const int second = sysAttachVirtualJoystick(3, 8);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  input_->Init(window_, false);
  ASSERT_EQ(input_->JoystickCount(), 2);

  sysSetVirtualJoystickButton(second, 4, true);
  sysSetVirtualJoystickAxis(first, 0, 32767);
  sysSetVirtualJoystickAxis(first, 3, -32767);
  input_->Update(0.02f);
  const int32_t code = kInputJoystick0 + kInputJoystickStride * 1 + 4;
  EXPECT_TRUE(input_->Pressed(code));
  EXPECT_TRUE(input_->Held(code));
  EXPECT_FALSE(input_->Held(code - kInputJoystickStride)) << "same button of the other controller";
  EXPECT_FLOAT_EQ(input_->JoystickState(0).x, 1.0f);
  EXPECT_FLOAT_EQ(input_->JoystickAxis(0, 0), -1.0f);
  EXPECT_EQ(input_->JoystickState(5), qzVector3());
  EXPECT_EQ(input_->JoystickState(-1), qzVector3());
  EXPECT_EQ(input_->JoystickAxis(2, 0), 0.0f);
  EXPECT_FALSE(input_->Pressed(kInputJoystick0 + kInputJoystickStride * 2));

  qzWideString name;
  uint32_t product = 0, instance = 0;
  EXPECT_TRUE(input_->GetJoystickInfo(0, name, product, instance));
  EXPECT_FALSE(name.empty());
  EXPECT_FALSE(input_->GetJoystickInfo(2, name, product, instance));

  sysSetVirtualJoystickButton(second, 4, false);
  input_->Update(0.02f);
  EXPECT_TRUE(input_->Released(code));
  EXPECT_FALSE(input_->Held(code));
}

TEST_F(InputTest, ForceEffectsWithoutControllerOrFileDoNothing) {
  // No controller with that index; then a controller (without haptics) and
  // a missing file. Every operation must be harmless.
  const int index = sysAttachVirtualJoystick(2, 2);
  ASSERT_GE(index, 0);
  input_->Init(window_, false);
  for (int32_t controller : {7, -1, 0}) {
    std::unique_ptr<qzForceEffectSetInterface> set(input_->LoadForceEffects(controller, u"Vehicles\\Missing.FFE"));
    ASSERT_NE(set, nullptr);
    set->SetGain(0.5f, true);
    set->SetMagnitude(2.0f, false);
    set->Start();
    set->Stop();
  }
}

TEST_F(InputTest, ForceEffectFilesAreFoundWhateverTheLetterCaseOnDisk) {
  // Game paths name files without regard to case, force-feedback files too.
  TempDir dir;
  const std::string previous = sysGetCurrentDirectory();
  ASSERT_TRUE(sysSetCurrentDirectory(dir.Path()));
  std::filesystem::create_directories("vehicles");
  std::ofstream("vehicles/crash.ffe") << "constant level=5000 duration=500\n";
  ASSERT_GE(sysAttachVirtualJoystick(2, 2), 0);
  input_->Init(window_, false);
  const struct {
    const char16_t* path;
    bool valid;
  } cases[] = {{u"Vehicles\\Crash.FFE", true}, {u"VEHICLES\\crash.ffe", true}, {u"Vehicles\\Missing.FFE", false}};
  for (const auto& c : cases) {
    LogCapture log;
    std::unique_ptr<qzForceEffectSetInterface> set(input_->LoadForceEffects(0, c.path));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(log.Saw("is not a valid force feedback file"), !c.valid)
        << qzWideToUtf8(c.path) << (log.lines.empty() ? "" : ": " + log.lines.front());
  }
  sysSetCurrentDirectory(previous);
}

TEST(TextTargets, CharactersGoToTheNewestTargetAndBackspaceEdits) {
  DI8Input input(&FakeText);
  qzTextTarget older, newer;
  input.PushTextTarget(&older);
  input.PushTextTarget(&newer);
  input.OnCharacter(u'h');
  input.OnCharacter(u'i');
  EXPECT_EQ(newer.text, u"hi");
  EXPECT_EQ(newer.count, 2);
  EXPECT_TRUE(older.text.empty());

  input.OnCharacter(8);
  EXPECT_EQ(newer.text, u"h");
  EXPECT_EQ(newer.count, 1);

  // A zero character cuts the text at the next backspace.
  newer.text = qzWideString(u"ab\0cd", 5);
  newer.count = 0;
  input.OnCharacter(8);
  EXPECT_EQ(newer.text, u"ab");
  EXPECT_EQ(newer.count, 0) << "the count never goes below 0";

  input.RemoveTextTarget(&newer);
  input.OnCharacter(8);  // on the empty older target: no change
  EXPECT_TRUE(older.text.empty());
  EXPECT_EQ(older.count, 0);
  input.OnCharacter(u'x');
  EXPECT_EQ(older.text, u"x");
}

}  // namespace
