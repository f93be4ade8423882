// The whole path to the device: the mixer thread feeding the SDL output
// ring, recorded by SDL's disk driver and measured with sox.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/sound/ds8_audio.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/wav_source.h"
#include "tests/engine/sound/sound_test_util.h"
#include "tests/support/temp_dir.h"

using soundtest::Output;
using soundtest::Pcm16;
using soundtest::Samples16;
using soundtest::Shell;
using soundtest::WavBytes;
using soundtest::WavSpec;

namespace {

void Wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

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
    request.name = name;
    request.keepSource = streamed;
    request.source =
        new qzWavSoundSource(name, new qzMemoryReadStream(name, wav.data(), static_cast<int32_t>(wav.size())));
    return audio_->CreateInstance(request);
  }

  TempDir dir_;
  std::string recording_;
  DS8Audio* audio_ = nullptr;
};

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
  const std::string command = "sox -t raw -r 44100 -e signed -b 16 -c 2 " + recording_ + " -n remix ";
  const std::string window = " trim " + std::to_string(start + 0.2) + " =" + std::to_string(start + 0.6);
  // The 22050 Hz sample plays each frame twice; the steps that adds lie far
  // above 5 kHz and would spoil sox's rough frequency estimate.
  const std::string right = Output(command + "2" + window + " sinc -5k stat");
  const std::string leftReport = Output(command + "1" + window + " stat");
  EXPECT_NEAR(Stat(right, "Rough   frequency:"), 1000, 30) << right;
  EXPECT_NEAR(Stat(right, "RMS     amplitude:"), 0.5 / std::sqrt(2.0), 0.03) << right;
  EXPECT_LT(Stat(leftReport, "Maximum amplitude:"), 0.001) << "panned fully right: " << leftReport;
}

TEST_F(SoundOutput, TheSixtyFifthVoiceIsNotHeard) {
  ASSERT_TRUE(Shell("sox -n -r 44100 -c 1 -b 16 " + dir_.File("sine.wav") + " synth 1 sine 1000 vol 0.5"));
  const std::string silence = WavBytes(WavSpec{}, Pcm16(std::vector<int16_t>(22050, 0)));
  std::vector<qzSoundInstance*> quiet;
  for (int i = 0; i < 64; ++i) {
    quiet.push_back(Create(u"AUDIO\\SILENCE.WAV", silence));
    quiet.back()->SetPriority(1.0f);
    quiet.back()->Play(true);
  }
  qzSoundInstance* sine = Create(u"AUDIO\\SINE.WAV", ReadFileBytes(dir_.File("sine.wav")));
  sine->Play(true);
  const double start = Recorded(recording_);
  WaitRecorded(recording_, start, 0.5);
  // Whatever the recording holds now was mixed before the release below, so
  // it must be silent however far the mixer runs behind on a loaded machine.
  const double change = Recorded(recording_);
  audio_->ReleaseInstance(quiet.back());  // now 64 voices: the sine is mixed
  WaitRecorded(recording_, change, 1.0);
  delete audio_;
  audio_ = nullptr;
  auto window = [&](double from, double to) {
    return Output("sox -t raw -r 44100 -e signed -b 16 -c 2 " + recording_ + " -n remix 1 trim " +
                  std::to_string(from) + " =" + std::to_string(to) + " stat");
  };
  const std::string before = window(start, change);
  EXPECT_LT(Stat(before, "Maximum amplitude:"), 0.001) << before;
  // The sine comes in once the mixer has seen the release: from its first
  // sample on, it plays at its own level. Its peak, not its average: on a
  // loaded machine the device may run dry for a moment, which lowers an
  // average but not the peak.
  const std::vector<int16_t> recorded = Samples16(ReadFileBytes(recording_));
  size_t onset = static_cast<size_t>(change * 44100);
  while (onset * 2 < recorded.size() && std::abs(recorded[onset * 2]) < 1000) ++onset;
  const double heard = static_cast<double>(onset) / 44100;
  ASSERT_LE(heard + 0.31, Recorded(recording_)) << "the sine was not heard after the release";
  const std::string after = window(heard + 0.01, heard + 0.31);
  EXPECT_NEAR(Stat(after, "Maximum amplitude:"), 0.5, 0.01) << after;
}

TEST_F(SoundOutput, LoopingMusicRunsOnAcrossEveryLoopPoint) {
  constexpr int kRamp = 20000;
  // The frames of the recording where the ramp's last value stands.
  auto loopPoints = [&](const std::vector<int16_t>& recorded) {
    std::vector<size_t> points;
    const size_t frames = recorded.size() / 2;
    for (size_t i = 1; i + 2 < frames; ++i)
      if (recorded[2 * i] == kRamp) points.push_back(i);
    return points;
  };
  qzSoundInstance* music = Create(u"AUDIO\\RAMP.WAV", soundtest::StereoRamp(kRamp), true);
  music->Play(true);
  // Two loop points come within a second of audio; but a loaded machine may
  // starve the mixer thread now and then, and the device then replays an
  // older turn of its ring, over a loop point too. So the recording runs
  // until two are in (at most 30 s of waiting: 60 turns of the ramp).
  for (int i = 0; i < 600 && loopPoints(Samples16(ReadFileBytes(recording_))).size() < 2; ++i) Wait(0.05);
  delete audio_;
  audio_ = nullptr;
  const std::vector<int16_t> recorded = Samples16(ReadFileBytes(recording_));
  // At every loop point the recording runs on from the last frame to the
  // first, with none skipped or repeated. (Exact continuity everywhere is the
  // mixer test's.)
  const std::vector<size_t> points = loopPoints(recorded);
  for (size_t i : points) {
    const std::vector<int16_t> around = {recorded[2 * (i - 1)], recorded[2 * i], recorded[2 * (i + 1)],
                                         recorded[2 * (i + 2)], recorded[2 * (i + 1) + 1]};
    EXPECT_EQ(around, (std::vector<int16_t>{kRamp - 1, kRamp, 1, 2, -1})) << "recorded frame " << i;
  }
  EXPECT_GE(points.size(), 2u);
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
