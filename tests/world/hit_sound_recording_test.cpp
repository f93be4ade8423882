// Hit sounds as heard: sets made of sox tones, played through the sound
// system into the stepped output. A set plays once per frame however often
// it is hit, and each frame's knock takes the next slot, whose file the set
// drew at random when it was made.
#include <algorithm>

#include "engine/maths/random.h"
#include "tests/engine/sound/sound_test_util.h"
#include "tests/world/world_fixture.h"

namespace {

using soundtest::kRecordedRate;
using soundtest::Stat;
constexpr double kRate = kRecordedRate;

using HitSoundRecording = soundtest::SteppedRecording<WorldTest>;

TEST_F(HitSoundRecording, OneSoundPerSetPerFrameFromTheNextSlot) {
  // Two tones of 0.12 s the set draws its eight slots from.
  Run("sox -n -r 22050 -c 1 -b 16 Audio/Hit_Wood1.WAV synth 0.12 sine 500 vol 0.4");
  Run("sox -n -r 22050 -c 1 -b 16 Audio/Hit_Wood2.WAV synth 0.12 sine 2000 vol 0.4");
  WriteWorld(GroundWorld());
  qzSrand(9);
  std::vector<int> slotFile;
  for (int i = 0; i < 8; ++i) slotFile.push_back(qzRand() % 2);
  qzSrand(9);
  RunStage(0);
  qzHitSoundSet& wood = *qzHitSoundSets[0];
  ASSERT_EQ(wood.instances.size(), 8u);

  constexpr int kFrames = 4;
  std::vector<int64_t> marks;
  for (int k = 0; k < kFrames; ++k) {
    Frame();
    marks.push_back(Frames());
    // Three knocks in one frame: one sound.
    for (int knock = 0; knock < 3; ++knock) wood.Play({0, 0, 0});
    Hear(0.45);
  }
  const std::vector<int16_t>& samples = Samples();
  const int64_t firstSounded[2] = {soundtest::FirstSoundedFrame("Audio/Hit_Wood1.WAV"),
                                   soundtest::FirstSoundedFrame("Audio/Hit_Wood2.WAV")};
  for (int k = 0; k < kFrames; ++k) {
    SCOPED_TRACE(k);
    // Heard from the frame the knocks were played at, after silence.
    const int64_t mark = marks[static_cast<size_t>(k)];
    const size_t onset = static_cast<size_t>(soundtest::FirstSounding(samples, mark));
    ASSERT_EQ(static_cast<int64_t>(onset), mark + firstSounded[slotFile[static_cast<size_t>(k)]]);
    EXPECT_EQ(soundtest::Peak(samples, mark - 4410, mark), 0) << "the knock before has ended";
    const std::string report = Run("sox -t raw -r 44100 -e signed -b 16 -c 2 out.raw -n remix 1 trim " +
                                   std::to_string((onset + 200) / kRate) + " 0.09 sinc -5k stat 2>&1");
    const double frequency = Stat(report, "Rough   frequency:");
    EXPECT_NEAR(frequency, slotFile[static_cast<size_t>(k)] ? 2000.0 : 500.0, 100.0) << "slot " << k << "\n" << report;
    // Three sounds from three slots at once would add up to more than one tone's level.
    int peak = 0;
    for (size_t i = onset; i < std::min(samples.size() / 2, onset + static_cast<size_t>(0.1 * kRate)); ++i)
      peak = std::max(peak, std::abs(static_cast<int>(samples[2 * i])));
    EXPECT_NEAR(peak / 32768.0, 0.4, 0.04) << "one tone peaks at 0.4; three at once would reach 0.8 or more";
  }
}

}  // namespace
