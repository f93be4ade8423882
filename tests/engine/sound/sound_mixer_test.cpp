/*
 * Drives the mixer by hand, with no thread or device, and compares its 44100 Hz interleaved stereo
 * output frame by frame. A test fills a sample, sets up a voice on it and adds the voice under the
 * mixer's lock; each MixFrames call then mixes the active voices and moves their positions on. The
 * mixer works with pointers to voices and samples that the test owns, so both must outlive the
 * mixing. Sample values are chosen so that the output shows which source frame, voice or gain
 * produced it.
 */
#include "engine/sound/sound_mixer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/engine/sound/sound_test_util.h"

using soundtest::MixFrames;

namespace {

qzSoundSample MakeSample(std::vector<int16_t> data, int rate, bool stereo) {
  qzSoundSample sample;
  sample.data = std::move(data);
  sample.rate = rate;
  sample.stereo = stereo;
  // Comes last because the count depends on both the data and the channels: four values are four
  // mono frames but two stereo ones.
  sample.UpdateFrameCount();
  return sample;
}

// 1, 2, 3 ... n: every frame tells which source frame it was.
std::vector<int16_t> Ramp(int n) {
  std::vector<int16_t> ramp(n);
  // Starts at 1, so that 0 in the output can only mean silence.
  for (int i = 0; i < n; ++i) ramp[i] = static_cast<int16_t>(i + 1);
  return ramp;
}

// Completes the voice before the mixer can see it. The sample is set ahead of SetGainPan, which
// also chooses the mixing routine. A loops value of -1 repeats without end; otherwise it is the
// number of passes.
void Start(qzSoundMixer& mixer, qzSoundVoice& voice, qzSoundSample& sample, float gain, float pan, int loops) {
  voice.sample = &sample;
  voice.SetGainPan(gain, pan);
  voice.loopCount = loops;
  voice.playing = true;
  // Held only until Start returns, so the caller can mix straight afterwards.
  qzLockGuard hold(mixer.Lock());
  mixer.AddVoice(&voice);
}

// Channel 0 takes the even entries, the left side; channel 1 the odd ones, the right.
std::vector<int16_t> Channel(const std::vector<int16_t>& stereo, int channel) {
  std::vector<int16_t> out;
  for (size_t i = channel; i < stereo.size(); i += 2) out.push_back(stereo[i]);
  return out;
}

}  // namespace

TEST(SoundVoice, GainAndPanGiveChannelGains) {
  qzSoundSample mono = MakeSample({0}, 44100, false);
  struct Case {
    float gain, pan;
    int32_t left, right;
  };
  // Full gain is 65535. Panning lowers only the side it moves away from: pan -0.5 leaves the left
  // at 65535 and gives the right 65535 x 0.5 = 32767.5, truncated to 32767.
  for (const Case& c : {Case{1.0f, 0.0f, 65535, 65535}, Case{1.0f, 1.0f, 0, 65535}, Case{1.0f, -0.5f, 65535, 32767},
                        Case{0.5f, 0.0f, 32767, 32767}, Case{0.5f, -1.0f, 32767, 0}}) {
    qzSoundVoice voice;
    voice.sample = &mono;
    voice.SetGainPan(c.gain, c.pan);
    EXPECT_EQ(voice.leftGain, c.left) << c.gain << " " << c.pan;
    EXPECT_EQ(voice.rightGain, c.right) << c.gain << " " << c.pan;
    // A side with zero gain does not change the routine; only a voice silent on both sides gets
    // Advance.
    EXPECT_EQ(voice.routine, qzMixRoutine::MixMono);
  }
  qzSoundVoice silent;
  silent.sample = &mono;
  silent.SetGainPan(0.0f, 0.0f);
  EXPECT_EQ(silent.routine, qzMixRoutine::Advance) << "a voice without gain only keeps time";
}

TEST(SoundMixer, MixesMonoAndStereoAtTheOutputRate) {
  qzSoundMixer mixer;
  qzSoundSample mono = MakeSample({1000, -2001, 30000}, 44100, false);
  qzSoundVoice voice;
  Start(mixer, voice, mono, 1.0f, 0.0f, 1);
  // Full gain must return each sample unchanged. The fourth frame lies past the end of the sample
  // and stays silent.
  EXPECT_EQ(MixFrames(mixer, 4), (std::vector<int16_t>{1000, 1000, -2001, -2001, 30000, 30000, 0, 0}));
  EXPECT_FALSE(voice.playing) << "a voice that played once leaves at the end of its block";
  EXPECT_TRUE(mixer.Active().empty());

  // Half gain truncates toward zero: -2001 x 32767 / 65535 = -1000.47.
  qzSoundSample stereo = MakeSample({1000, -2001, 30000, 4}, 44100, true);
  qzSoundVoice half;
  Start(mixer, half, stereo, 0.5f, 0.0f, 1);
  // Four stereo values make two frames. The others truncate in the same way: 1000 gives 499.99,
  // 30000 gives 14999.77 and 4 gives 1.99.
  EXPECT_EQ(MixFrames(mixer, 2), (std::vector<int16_t>{499, -1000, 14999, 1}));
}

TEST(SoundMixer, HalfRateSampleRepeatsEachFrameAcrossBlocks) {
  qzSoundMixer mixer;
  qzSoundSample sample = MakeSample(Ramp(2000), 22050, false);
  qzSoundVoice voice;
  Start(mixer, voice, sample, 1.0f, 0.0f, 1);
  const std::vector<int16_t> left = Channel(MixFrames(mixer, 882 * 3), 0);
  // Output frame 882 must be 882 / 2 + 1 = 442: the position carries on from one block to the
  // next.
  for (int i = 0; i < 882 * 3; ++i) ASSERT_EQ(left[i], i / 2 + 1) << "output frame " << i;
}

TEST(SoundMixer, LoopCountPlaysThatManyPassesThenLeaves) {
  qzSoundMixer mixer;
  qzSoundSample sample = MakeSample(Ramp(100), 44100, false);
  qzSoundVoice voice;
  Start(mixer, voice, sample, 1.0f, 0.0f, 2);
  const std::vector<int16_t> left = Channel(MixFrames(mixer, 300, 300), 0);
  // Two passes of 100 frames end inside the 300 mixed: frame 100 is 1 again, frame 199 is 100 and
  // frame 200 is silent.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(left[i], i < 200 ? i % 100 + 1 : 0) << "output frame " << i;
  EXPECT_FALSE(voice.playing);
  EXPECT_TRUE(mixer.Active().empty());
  EXPECT_EQ(voice.position, 0) << "a finished voice starts again from the top";
}

TEST(SoundMixer, ResampledLoopContinuesExactlyAcrossTheLoopPoint) {
  // 1.5 source frames per output frame over an 11-frame loop: frame i of the
  // output is source frame floor(1.5 i) mod 11, with no frame skipped or
  // repeated where the step jumps over the loop point (12 -> 1).
  qzSoundMixer mixer;
  qzSoundSample sample = MakeSample(Ramp(11), 66150, false);
  qzSoundVoice voice;
  Start(mixer, voice, sample, 1.0f, 0.0f, -1);
  const std::vector<int16_t> left = Channel(MixFrames(mixer, 10), 0);
  // Integer division does the floor, and the + 1 is the ramp's offset. Frame 7 is source frame 10,
  // value 11; frame 8 is 12 mod 11 = 1, value 2.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(left[i], (i * 3 / 2) % 11 + 1) << "output frame " << i;
  EXPECT_EQ(voice.position, 4) << "15 frames into an 11-frame loop";
  EXPECT_TRUE(voice.playing);
}

TEST(SoundMixer, BeyondTheVoiceLimitTheQuietestKeepsTimeSilently) {
  qzSoundMixer mixer;
  // The 64 voices that fill the limit play zeros at full gain, so anything heard must come from
  // the quiet voice.
  qzSoundSample silence = MakeSample(std::vector<int16_t>(5000, 0), 44100, false);
  qzSoundSample tone = MakeSample(std::vector<int16_t>(5000, 1000), 44100, false);
  std::vector<std::unique_ptr<qzSoundVoice>> voices;
  for (int i = 0; i < 64; ++i) {
    // Allocated one by one because the mixer keeps their addresses, which a growing vector of
    // voices would change.
    voices.push_back(std::make_unique<qzSoundVoice>());
    Start(mixer, *voices.back(), silence, 1.0f, 0.0f, -1);
  }
  qzSoundVoice quiet;
  Start(mixer, quiet, tone, 0.5f, 0.0f, -1);  // the 65th, and the quietest
  for (int16_t v : MixFrames(mixer, 882)) ASSERT_EQ(v, 0) << "the 65th voice is not heard";
  EXPECT_EQ(quiet.position, 882) << "but its position advances";

  quiet.priority = 1.0f;  // priority ranks before gain
  const std::vector<int16_t> heard = MixFrames(mixer, 10);
  // Now the quiet voice displaces one of the silent ones and is heard at its own half gain: 1000
  // becomes 499.
  EXPECT_EQ(heard[0], 499);

  // The guard lasts to the end of the test, so the last MixFrames runs while this thread holds the
  // lock.
  qzLockGuard hold(mixer.Lock());
  quiet.priority = 0.0f;
  mixer.RemoveVoice(voices.back().get());  // 64 voices again: all are mixed
  EXPECT_EQ(MixFrames(mixer, 1)[0], 499);
}

TEST(SoundMixer, MutedMixingIsSilentButVoicesKeepTimeAndEnd) {
  qzSoundMixer mixer;
  qzSoundSample tone = MakeSample(std::vector<int16_t>(1000, 1000), 44100, false);
  qzSoundVoice voice;
  Start(mixer, voice, tone, 1.0f, 0.0f, 1);
  mixer.SetMuted(true);
  for (int16_t v : MixFrames(mixer, 600, 600)) ASSERT_EQ(v, 0);
  EXPECT_EQ(voice.position, 600);
  // The second 600 frames pass the end of the 1000-frame sample, still muted.
  MixFrames(mixer, 600, 600);
  EXPECT_FALSE(voice.playing) << "a muted sound still ends";
  mixer.SetMuted(false);
  voice.position = 0;
  // A finished voice has left the active list, so it has to be added again to be heard.
  Start(mixer, voice, tone, 1.0f, 0.0f, 1);
  EXPECT_EQ(MixFrames(mixer, 1)[0], 1000);
}

TEST(SoundMixer, SumsAreClampedToSixteenBits) {
  struct Case {
    int16_t value;
    int16_t expected;
  };
  // Two equal voices sum to 40000 or -40000, outside what 16 bits can hold.
  for (const Case& c : {Case{20000, 32767}, Case{-20000, -32768}}) {
    qzSoundMixer mixer;
    qzSoundSample sample = MakeSample({c.value}, 44100, false);
    qzSoundVoice a, b;
    Start(mixer, a, sample, 1.0f, 0.0f, 1);
    Start(mixer, b, sample, 1.0f, 0.0f, 1);
    EXPECT_EQ(MixFrames(mixer, 1), (std::vector<int16_t>{c.expected, c.expected}));
  }
  // Group volumes are not clamped: an over-full gain multiplies in 64 bits
  // and clamps instead of overflowing.
  qzSoundMixer mixer;
  qzSoundSample loud = MakeSample({32767, -32768}, 44100, false);
  qzSoundVoice voice;
  // Gain 1.7 is about 111409 on the 65535 scale, and 32767 x 111409 is about 3.65 billion, more
  // than a signed 32-bit product can hold. The true result, about 55700, is then clamped to 32767.
  Start(mixer, voice, loud, 1.7f, 0.0f, 1);
  EXPECT_EQ(MixFrames(mixer, 2), (std::vector<int16_t>{32767, 32767, -32768, -32768}));
}

TEST(SoundMixer, RateScaleSlowsAllButFixedRateVoices) {
  qzSoundMixer mixer;
  qzSoundSample sample = MakeSample(Ramp(100), 44100, false);
  qzSoundVoice scaled, fixed;
  // Panning the two voices fully apart lets one output buffer show each of them on its own side.
  Start(mixer, scaled, sample, 1.0f, -1.0f, 1);  // left only
  Start(mixer, fixed, sample, 1.0f, 1.0f, 1);    // right only
  fixed.fixedRate = true;
  mixer.SetRateScale(0.5f);
  const std::vector<int16_t> out = MixFrames(mixer, 10);
  for (int i = 0; i < 10; ++i) {
    // At half scale 44100 Hz plays as 22050 Hz, so each frame is heard twice: 1, 1, 2, 2 on the
    // left against 1, 2, 3, 4 on the right.
    EXPECT_EQ(out[2 * i], i / 2 + 1) << "scaled voice, frame " << i;
    EXPECT_EQ(out[2 * i + 1], i + 1) << "fixed-rate voice, frame " << i;
  }
}

TEST(SoundMixer, AnEmptySampleEndsInsteadOfSpinning) {
  qzSoundMixer mixer;
  qzSoundSample empty = MakeSample({}, 44100, false);
  // Both routines are tried because each has to notice that an endless loop over zero frames would
  // never move forward.
  for (qzMixRoutine routine : {qzMixRoutine::MixMono, qzMixRoutine::Advance}) {
    qzSoundVoice voice;
    Start(mixer, voice, empty, 1.0f, 0.0f, -1);
    // Set after Start, since SetGainPan in there chooses a routine itself and would replace this
    // one.
    voice.routine = routine;
    MixFrames(mixer, 882);
    EXPECT_FALSE(voice.playing);
  }
}
