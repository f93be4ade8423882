// The character as heard: its run loops are tones of their own pitch
// (running forward 440 Hz, back 660 Hz, strafing 880 Hz), played through
// the sound system into the stepped output, one step of sound per fixed
// step, and named band by band with sox and numpy (band_levels.py).
#include <string>
#include <vector>

#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "tests/characters/character_fixture.h"
#include "tests/engine/sound/sound_test_util.h"

namespace {

// A band louder than this holds its tone: a tenth of the loops' level,
// far above what the other loops leave in it.
constexpr double kSounding = 1000.0;

class CharacterRecording : public soundtest::SteppedRecording<CharacterTest> {
 protected:
  // One fixed step and one engine frame, which plays a step of sound, with
  // the listener just above the character: heard at full level, unpanned.
  void Tick(const qzCharacter& c) {
    Step();
    g_engine->Sound()->Listener().SetPosition(c.position + qzVector3(0.0f, 30.0f, 0.0f));
    Frame(kStep);
  }
};

TEST_F(CharacterRecording, EachRunLoopSoundsWhileTheCharacterRunsItsWayAndStopsWithIt) {
  qzCharacter* c = AddCharacter();
  struct Stretch {
    const char* what;
    float forward, side;
    int hz;  // the loop that sounds, 0 for none
    double from = 0.0, to = 0.0;
  };
  std::vector<Stretch> stretches{{"standing", 0, 0, 0},      {"forward", 1, 0, 440}, {"back", -1, 0, 660},
                                 {"left", 0, -1, 880},       {"right", 0, 1, 880},   {"forward again", 1, 0, 440},
                                 {"standing again", 0, 0, 0}};
  for (Stretch& s : stretches) {
    c->SetMoveInput(s.forward, s.side, 0.0f, 0.0f);
    s.from = Recorded();
    for (int i = 0; i < 30; ++i) Tick(*c);
    s.to = Recorded();
  }
  Hear(0.2);

  // From a change on, the band filter still blurs two windows with what
  // came before.
  const double settle = 2 * soundtest::kBandWindow;
  for (int hz : {440, 660, 880}) {
    const std::vector<double> band = soundtest::BandLevels(recording_, hz - 60, hz + 60, soundtest::kBandWindow);
    for (const Stretch& s : stretches) {
      const double level = soundtest::BandLevel(band, soundtest::kBandWindow, s.from + settle, s.to);
      if (s.hz == hz) EXPECT_GT(level, kSounding) << hz << " Hz while " << s.what;
      else EXPECT_LT(level, kSounding) << hz << " Hz while " << s.what;
    }
  }
}

}  // namespace
