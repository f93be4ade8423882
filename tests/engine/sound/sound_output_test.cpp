// The whole path to the device: the mixer thread feeding the SDL output
// ring, recorded by SDL's disk driver and measured with sox; and the
// stepped output that tests listen through, which mixes on demand.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/sound/ds8_audio.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/wav_source.h"
#include "sys/stepped_audio.h"
#include "tests/engine/sound/sound_test_util.h"
#include "tests/support/temp_dir.h"

using soundtest::Output;
using soundtest::Pcm16;
using soundtest::Samples16;
using soundtest::Shell;
using soundtest::WavBytes;
using soundtest::WavSpec;

namespace {

using soundtest::Recorded;
using soundtest::Stat;
using soundtest::WaitRecorded;

class SoundOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    recording_ = dir_.File("out.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", recording_.c_str(), 1);
    audio_ = new DS8Audio;
    LogCapture log;
    ASSERT_TRUE(audio_->Init(nullptr));
  }
  void TearDown() override { delete audio_; }

  qzSoundInstance* Create(const qzWideString& name, const std::string& wav, bool streamed = false) {
    qzSoundRequest request;
    Fill(request, name, wav);
    request.keepSource = streamed;
    return audio_->CreateInstance(request);
  }
  static void Fill(qzSoundRequest& request, const qzWideString& name, const std::string& wav) {
    request.name = name;
    request.source =
        new qzWavSoundSource(name, new qzMemoryReadStream(name, wav.data(), static_cast<int32_t>(wav.size())));
  }

  TempDir dir_;
  std::string recording_;
  DS8Audio* audio_ = nullptr;
};

// The sound system on the stepped output: nothing is mixed but what a test
// advances it by.
class SteppedSound : public SoundOutput {
 protected:
  void SetUp() override {
    audio_ = new DS8Audio;
    auto output = std::make_unique<sysSteppedAudio>();
    output_ = output.get();
    audio_->UseSteppedOutput(std::move(output));
    LogCapture log;
    ASSERT_TRUE(audio_->Init(nullptr));
    EXPECT_TRUE(log.Saw("DS8Audio: BufferSize = 2048"));
  }
  // The left channel of frames from..to.
  std::vector<int16_t> Left(int64_t from, int64_t to) const {
    std::vector<int16_t> left;
    for (int64_t i = from; i < to; ++i) left.push_back(output_->Samples()[static_cast<size_t>(2 * i)]);
    return left;
  }
  sysSteppedAudio* output_ = nullptr;
};

// 44100 Hz mono, every sample at value.
std::string Constant(int frames, int16_t value) {
  WavSpec spec;
  spec.rate = 44100;
  return WavBytes(spec, Pcm16(std::vector<int16_t>(frames, value)));
}

}  // namespace

TEST_F(SoundOutput, ASinePlaysAtItsFrequencyLevelAndSide) {
  ASSERT_TRUE(Shell("sox -n -r 22050 -c 1 -b 16 " + dir_.File("sine.wav") + " synth 1 sine 1000 vol 0.5"));
  qzSoundInstance* sine = Create(u"AUDIO\\SINE.WAV", ReadFileBytes(dir_.File("sine.wav")));
  sine->SetPan(1.0f);
  sine->Play(true);
  const double start = Recorded(recording_);
  WaitRecorded(recording_, start, 0.6);
  delete audio_;
  audio_ = nullptr;
  // The disk driver plays in real time: on a busy machine the mixer thread
  // can miss its turn, and the device then plays silence there (late, never
  // lost or repeated). This test proves the path (pitch, level, side), not
  // that the machine kept up, so it measures what was heard with those gaps
  // cut out; a sine at 1 kHz is never silent for 16 frames running.
  const std::vector<int16_t> samples = soundtest::RecordedSamples(recording_);
  const size_t first = static_cast<size_t>((start + 0.2) * soundtest::kRecordedRate);
  const size_t end = std::min(samples.size() / 2, static_cast<size_t>((start + 0.6) * soundtest::kRecordedRate));
  std::vector<int16_t> heard;
  for (size_t frame = first; frame < end;) {
    size_t silentTo = frame;
    while (silentTo < end && samples[2 * silentTo] == 0 && samples[2 * silentTo + 1] == 0) ++silentTo;
    const size_t next = silentTo > frame ? silentTo : frame + 1;
    if (silentTo - frame < 16) heard.insert(heard.end(), samples.begin() + 2 * frame, samples.begin() + 2 * next);
    frame = next;
  }
  ASSERT_GE(heard.size(), 2u * 4410u) << "less than 0.1 s of the sine was heard";
  const std::string heardPath = dir_.File("heard.raw");
  {
    std::ofstream out(heardPath, std::ios::binary);
    for (int16_t sample : heard) {
      const auto bits = static_cast<uint16_t>(sample);
      out.put(static_cast<char>(bits & 0xFF));
      out.put(static_cast<char>(bits >> 8));
    }
  }
  const std::string command = "sox -t raw -r 44100 -e signed -b 16 -c 2 " + heardPath + " -n remix ";
  // The 22050 Hz sample plays each frame twice; the steps that adds lie far
  // above 5 kHz and would spoil sox's rough frequency estimate.
  const std::string right = Output(command + "2 sinc -5k stat");
  const std::string leftReport = Output(command + "1 stat");
  EXPECT_NEAR(Stat(right, "Rough   frequency:"), 1000, 30) << right;
  EXPECT_NEAR(Stat(right, "RMS     amplitude:"), 0.5 / std::sqrt(2.0), 0.03) << right;
  EXPECT_LT(Stat(leftReport, "Maximum amplitude:"), 0.001) << "panned fully right: " << leftReport;
}

TEST_F(SoundOutput, WhatTheMixerMixesAfterItWasHeldUpIsHeardWholeAndOnce) {
  // A mixer thread held up (a busy machine, here its own lock) for longer
  // than it mixes ahead used to mix on behind the device: what it wrote
  // there was written over before the device came round, and the device
  // meanwhile played the ring's older turn again. A sound started then was
  // lost, and an older one heard twice. Now it skips to the device, and
  // the device plays silence where nothing new was mixed: every frame the
  // mixer mixes is heard once, in order, late at worst.
  constexpr int kRamp = 20000;  // frame i holds i + 1, so the recording says which frame it heard
  qzSoundInstance* ramp = Create(u"AUDIO\\RAMP.WAV", soundtest::StereoRamp(kRamp));
  ramp->Play(false);
  // More than a turn of the ring (0.19 s) into it, so the ring's older
  // turn holds some of it too.
  const double start = Recorded(recording_);
  WaitRecorded(recording_, start, 0.25);
  {
    // The mixer thread waits for the lock in its next pass while the device
    // plays on, past the 40 ms it mixes ahead.
    qzLockGuard hold(audio_->Mixer().Lock());
    const double held = Recorded(recording_);
    WaitRecorded(recording_, held, 0.08);
  }
  soundtest::Eventually([&] { return !ramp->IsPlaying(); });
  ASSERT_FALSE(ramp->IsPlaying()) << "the ramp was mixed to its end";
  const double ended = Recorded(recording_);
  WaitRecorded(recording_, ended, 0.2);  // past what was mixed ahead of the device
  delete audio_;
  audio_ = nullptr;
  const std::vector<int16_t> recorded = Samples16(ReadFileBytes(recording_));
  std::vector<int> heard, expected;
  for (size_t i = 0; i + 1 < recorded.size(); i += 2) {
    if (recorded[i] == 0 && recorded[i + 1] == 0) continue;
    heard.push_back(recorded[i]);
    ASSERT_EQ(recorded[i + 1], -recorded[i]) << "frame " << i / 2;
  }
  for (int v = 1; v <= kRamp; ++v) expected.push_back(v);
  const auto differ = std::mismatch(heard.begin(), heard.end(), expected.begin(), expected.end());
  EXPECT_EQ(heard, expected) << heard.size() << " frames of the ramp heard; the first out of turn is "
                             << (differ.first == heard.end() ? -1 : *differ.first) << " where "
                             << (differ.second == expected.end() ? -1 : *differ.second) << " was due";
}

TEST_F(SteppedSound, EachSoundIsHeardFromTheFirstFrameAfterItWasPlayed) {
  output_->Advance(1000);
  // Kept and fire-and-forget alike, and more of the latter than there are
  // loaders: the output waits for the loaders before it mixes, however long
  // the machine takes to run them.
  qzSoundInstance* kept = Create(u"AUDIO\\KEPT.WAV", Constant(300, 1000));
  kept->Play(false);
  for (int i = 0; i < DS8Audio::kLoaderCount + 2; ++i) {
    qzSoundRequest request;
    Fill(request, u"AUDIO\\CLICK.WAV", Constant(100, 100));
    audio_->PlayAsync(request, 1.0f, nullptr);
  }
  output_->Advance(1000);
  std::vector<int16_t> expected(2000, 0);
  for (int i = 1000; i < 1300; ++i) expected[static_cast<size_t>(i)] = i < 1100 ? 1600 : 1000;
  EXPECT_EQ(Left(0, 2000), expected);
  // Not a frame more than asked for was mixed: played again, the kept
  // sound starts at the next frame.
  kept->Play(false);
  output_->Advance(300);
  EXPECT_EQ(Left(2000, 2300), std::vector<int16_t>(300, 1000));
  audio_->ReleaseInstance(kept);
}

TEST_F(SteppedSound, TheSixtyFifthVoiceIsNotHeardButKeepsTimeUntilAVoiceGoes) {
  // A 44100 Hz tone whose samples differ from their neighbours, so the
  // recording tells which sample of it plays where.
  std::vector<int16_t> tone;
  for (int i = 0; i < 44100; ++i) tone.push_back(static_cast<int16_t>(std::lround(8000 * std::sin(i * 0.0713))));
  WavSpec spec;
  spec.rate = 44100;
  const std::string silence = Constant(22050, 0);
  std::vector<qzSoundInstance*> quiet;
  for (int i = 0; i < 64; ++i) {
    quiet.push_back(Create(u"AUDIO\\SILENCE.WAV", silence));
    quiet.back()->SetPriority(1.0f);
    quiet.back()->Play(true);
  }
  qzSoundInstance* sine = Create(u"AUDIO\\SINE.WAV", WavBytes(spec, Pcm16(tone)));
  sine->Play(true);
  output_->Advance(4410);
  EXPECT_EQ(Left(0, 4410), std::vector<int16_t>(4410, 0)) << "the sixty-fifth voice";
  audio_->ReleaseInstance(quiet.back());  // now 64 voices: the sine is mixed
  output_->Advance(4410);
  EXPECT_EQ(Left(4410, 8820), std::vector<int16_t>(tone.begin() + 4410, tone.begin() + 8820))
      << "heard from the next frame on, where it has kept time";
}

TEST_F(SteppedSound, LoopingMusicRunsOnAcrossEveryLoopPoint) {
  // Streamed music on the stepped output: each pull decodes ahead of the
  // voice first, with no thread.
  constexpr int kRamp = 20000;
  qzSoundInstance* music = Create(u"AUDIO\\RAMP.WAV", soundtest::StereoRamp(kRamp), true);
  music->Play(true);
  const int quarter = 44100 / 4;  // the silence a stream starts with
  const int frames = quarter + 3 * kRamp + 100;
  for (int done = 0; done < frames; done += 588) output_->Advance(std::min(588, frames - done));
  std::vector<int16_t> expected(quarter, 0);
  for (int i = 0; i < frames - quarter; ++i) expected.push_back(static_cast<int16_t>(i % kRamp + 1));
  EXPECT_EQ(Left(0, frames), expected);
}

TEST(SoundDevice, InitLogsTheDeviceOrGoesOnWithoutOne) {
  TempDir dir;
  setenv("SDL_DISKAUDIOFILE", dir.File("out.raw").c_str(), 1);
  struct Case {
    const char* driver;
    bool opens;
    const char* logged;
  };
  for (const Case& c : {Case{"disk", true, "DS8Audio: BufferSize = 2048"},
                        Case{"no-such-driver", false, "DS8Audio: Failed initing DirectSound"}}) {
    SCOPED_TRACE(c.driver);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    LogCapture log;
    DS8Audio audio;
    EXPECT_EQ(audio.Init(nullptr), c.opens);
    EXPECT_TRUE(log.Saw(c.logged));
    EXPECT_EQ(log.Saw("DS8Audio: DirectSound inited"), c.opens);
    // Without a device sounds are still made and played, just not heard.
    qzSoundRequest request;
    const std::string wav = WavBytes(WavSpec{}, Pcm16(std::vector<int16_t>(100, 1)));
    request.name = u"AUDIO\\A.WAV";
    request.source = new qzWavSoundSource(
        request.name, new qzMemoryReadStream(request.name, wav.data(), static_cast<int32_t>(wav.size())));
    qzSoundInstance* sound = audio.CreateInstance(request);
    sound->Play(true);
    EXPECT_TRUE(sound->IsPlaying());
    audio.ReleaseInstance(sound);
  }
}
