// The menus heard through the stepped output, a frame's length of sound a
// frame, with the bundled menu sounds, and measured with sox: a move on a
// menu sounds "MenuOver.WAV"'s 1500 Hz tone from the frame of the key on;
// Escape on the options menu goes back without it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/engine/sound/sound_test_util.h"
#include "tests/frontend/front_end_fixture.h"

namespace {

class MenusHeardTest : public soundtest::SteppedRecording<FrontEndTest> {
 protected:
  void SetUp() override {
    SteppedRecording::SetUp();
    // The game folder's menu sounds in place of the fixture's silent ones,
    // before the front end loads them.
    const char* game = std::getenv("CORVANTIS_GAME_DIR");
    ASSERT_NE(game, nullptr);
    for (const char* name : {"MenuOver.WAV", "MenuBar.WAV"})
      std::filesystem::copy_file(std::filesystem::path(game) / "Audio" / name, std::filesystem::path("Audio") / name,
                                 std::filesystem::copy_options::overwrite_existing);
  }
  // The RMS of the recording's 1500 Hz band, from mark on for seconds.
  double OverTone(double mark, double seconds) {
    if (Recorded() < mark + seconds) Hear(mark + seconds - Recorded());
    const std::string report =
        soundtest::Output("sox -t raw -r 44100 -e signed -b 16 -c 2 " + recording_ + " -n remix 1 trim " +
                          std::to_string(mark) + " =" + std::to_string(mark + seconds) + " sinc 1300-1700 stat");
    const double rms = soundtest::Stat(report, "RMS     amplitude:");
    EXPECT_GE(rms, 0.0) << report;
    return rms;
  }
};

TEST_F(MenusHeardTest, AMoveSoundsTheMoveToneAndEscapeOnTheOptionsMenuDoesNot) {
  ShowMainMenu();
  engine.PushMLP(GetOptionsMenu(), true);
  // Let the entries arrive (each with its own sound) before listening.
  for (int i = 0; i < 60; ++i) Frame();
  Hear(0.3);

  double mark = Recorded();
  Press({kEscape});
  ASSERT_EQ(engine.CurrentMLP(), GetMainMenu());
  const double afterEscape = OverTone(mark, 0.4);

  mark = Recorded();
  const int64_t moved = Frames();
  Press({kDown});
  const double afterMove = OverTone(mark, 0.4);
  EXPECT_EQ(soundtest::FirstSounding(Samples(), moved - 2205),
            moved + soundtest::FirstSoundedFrame("Audio/MenuOver.WAV"))
      << "quiet before, and heard from the frame of the key on";

  // The tone is a 0.08 s sine at half volume: over 0.4 s its band holds
  // an RMS of about 0.35 x sqrt(0.08 / 0.4) x the menu volume.
  EXPECT_GT(afterMove, 0.02);
  EXPECT_LT(afterEscape, afterMove / 10.0) << "no move tone when Escape leaves the options menu";
}

}  // namespace
