// Hit sounds as heard: sets made of sox tones, played through the sound
// system's output recorded by SDL's disk driver. A set plays once per frame
// however often it is hit, and each frame's knock takes the next slot, whose
// file the set drew at random when it was made.
#include <algorithm>

#include "engine/maths/random.h"
#include "tests/engine/sound/sound_test_util.h"
#include "tests/world/world_fixture.h"

namespace {

using soundtest::kRecordedRate;
using soundtest::Stat;
constexpr double kRate = kRecordedRate;

using HitSoundRecording = soundtest::DiskRecording<WorldTest>;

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
  std::vector<double> marks;
  for (int k = 0; k < kFrames; ++k) {
    Frame();
    marks.push_back(Recorded());
    // Three knocks in one frame: one sound.
    for (int knock = 0; knock < 3; ++knock) wood.Play({0, 0, 0});
    WaitRecorded(marks.back() + 0.45);
  }
  const std::vector<int16_t> samples = soundtest::RecordedSamples(recording_);
  for (int k = 0; k < kFrames; ++k) {
    SCOPED_TRACE(k);
    // Where the tone begins: it reaches the ring up to a ring's length (0.19 s) after it was played.
    size_t onset = static_cast<size_t>(marks[static_cast<size_t>(k)] * kRate);
    const size_t end = std::min(samples.size() / 2, onset + static_cast<size_t>(0.4 * kRate));
    while (onset < end && std::abs(samples[2 * onset]) < 1000) ++onset;
    ASSERT_LT(onset, end) << "nothing heard";
    const std::string report = Run("sox -t raw -r 44100 -e signed -b 16 -c 2 out.raw -n remix 1 trim " +
                                   std::to_string((onset + 200) / kRate) + " 0.09 sinc -5k stat 2>&1");
    const double frequency = Stat(report, "Rough   frequency:");
    EXPECT_NEAR(frequency, slotFile[static_cast<size_t>(k)] ? 2000.0 : 500.0, 100.0) << "slot " << k << "\n" << report;
    // Three sounds from three slots at once would add up to more than one tone's level. The
    // peak, not the average: on a loaded machine the mixer thread may be starved for a moment
    // and the device play a stretch of its ring's older turn, which lowers an average (it once
    // fell to 0.17 of 0.28) but not one tone's peak. Taken from the recording itself: the
    // filter would ring at such a cut and add to it.
    int peak = 0;
    for (size_t i = onset; i < std::min(samples.size() / 2, onset + static_cast<size_t>(0.1 * kRate)); ++i)
      peak = std::max(peak, std::abs(static_cast<int>(samples[2 * i])));
    EXPECT_NEAR(peak / 32768.0, 0.4, 0.04) << "one tone peaks at 0.4; three at once would reach 0.8 or more";
  }
}

}  // namespace
