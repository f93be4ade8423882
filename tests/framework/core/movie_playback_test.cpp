// Intro movies made by ffmpeg's command-line tool from its test pattern:
// what the player shows is the pattern ffmpeg itself decodes, Escape ends a
// movie early, a movie ends by itself, and files that are no movie are skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_stream.h"
#include "engine/sound/wav_source.h"
#include "framework/core/movie_clock.h"
#include "framework/core/movie_player.h"
#include "sys/event_injection.h"
#include "sys/movie_decoder.h"
#include "tests/engine/gui/gui_fixture.h"
#include "tests/engine/sound/sound_test_util.h"

namespace {

// Runs a shell command in the current folder; true when it succeeded.
bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The rate is pictures a second, a fraction allowed ("1/30").
bool MakeMovie(const std::string& name, double seconds, const std::string& rate) {
  return Shell("ffmpeg -nostdin -y -v error -f lavfi -i testsrc=size=160x120:rate=" + rate +
               " -f lavfi -i sine=frequency=440:sample_rate=22050 -t " + std::to_string(seconds) +
               " -c:v mpeg4 -q:v 1 -c:a pcm_s16le -f avi '" + name + "'");
}

class MovieTest : public GLGuiTest {
 protected:
  int32_t Width() const override { return 160; }
  int32_t Height() const override { return 120; }
};

// Time that moves only while the player waits, with the sound output run by
// hand meanwhile: every wait decodes and mixes as much sound as it lasts.
class OutputClock : public ManualClock {
 public:
  explicit OutputClock(NotingAudio& audio) : audio_(audio) {}
  void Sleep(float seconds) override {
    if (onWait) onWait();
    for (qzSoundInstance* instance : audio_.instances) {
      if (instance->Stream()) instance->Stream()->DecodePass();
    }
    owed_ += static_cast<double>(seconds) * qzSoundMixer::kOutputRate;
    const int frames = static_cast<int>(owed_);
    owed_ -= frames;
    if (frames > 0) audio_.Mixer().Mix(frames * 4);
    Advance(seconds);
  }
  std::function<void()> onWait;

 private:
  NotingAudio& audio_;
  double owed_ = 0.0;
};

// On the recording device, with no sound output but the one the clock runs.
class MovieTimingTest : public GuiTest {
 protected:
  bool SoundOutput() const override { return false; }
  int32_t Width() const override { return 160; }
  int32_t Height() const override { return 120; }
};

}  // namespace

TEST_F(MovieTimingTest, PicturesWaitForTheSoundThatStartsWithASilentQuarter) {
  // A stream's ring starts with a quarter second of silence: timed from Play,
  // every picture would come that much before its sound. The second picture
  // (due at 0.1 s) must be shown when 0.1 s of the movie's sound has been
  // heard, not when 0.1 s have passed.
  ASSERT_TRUE(MakeMovie("Intro1.AVI", 1.0, "10"));
  audio->SetStreamThreads(false);
  OutputClock clock(*audio);
  int64_t heardAtSecondPicture = 0;
  bool seen = false;
  clock.onWait = [&] {
    if (seen || Count("Present") < 2 || audio->instances.empty()) return;
    qzSoundStream* stream = audio->instances.front()->Stream();
    heardAtSecondPicture = stream->PlayedFrames() - stream->StartFrames();
    seen = true;
  };
  qzMoviePlayer player(clock);
  ASSERT_TRUE(player.Open(u"Intro1.AVI"));
  player.Play(window);
  EXPECT_FALSE(player.playing) << "the movie ends by itself";
  ASSERT_EQ(audio->created, std::vector<std::string>{"INTRO1.AVI"});
  EXPECT_GE(Count("Present"), 10);
  ASSERT_TRUE(seen);
  EXPECT_NEAR(heardAtSecondPicture, 4410, 100) << "frames of the movie's sound heard";
  player.Close();
}

TEST(MovieClock, RunsFromTheFirstSoundHeardOrAfterWaitingHalfASecond) {
  ManualClock time;
  qzMovieClock silent(time);
  silent.Start(nullptr);
  time.Advance(0.3);
  EXPECT_NEAR(silent.Elapsed(), 0.3, 1e-6) << "without sound the clock runs from the start";

  DS8Audio audio;
  audio.SetStreamThreads(false);
  std::string wav = soundtest::StereoRamp(44100);
  qzSoundRequest request;
  request.name = u"AUDIO\\MOVIE.WAV";
  request.source = new qzWavSoundSource(
      request.name, new qzMemoryReadStream(request.name, wav.data(), static_cast<int32_t>(wav.size())));
  request.keepSource = true;
  qzSoundInstance* sound = audio.CreateInstance(request);
  sound->Play(false);
  sound->Stream()->DecodePass();
  qzMovieClock heard(time);
  heard.Start(sound);
  audio.Mixer().Mix(44100 / 5 * 4);  // 0.2 s, all of it the ring's silence
  time.Advance(0.2);
  EXPECT_EQ(heard.Elapsed(), 0.0);
  audio.Mixer().Mix(44100 / 10 * 4);  // 0.05 s of sound after the silent quarter
  time.Advance(0.1);
  EXPECT_NEAR(heard.Elapsed(), 0.05, 1e-4);
  time.Advance(0.5);
  EXPECT_NEAR(heard.Elapsed(), 0.55, 1e-4) << "then it runs on by itself";

  qzMovieClock unheard(time);
  unheard.Start(sound);  // nothing more is mixed: no output
  sound->Stop();
  sound->Rewind();
  time.Advance(0.4);
  EXPECT_EQ(unheard.Elapsed(), 0.0);
  time.Advance(0.2);
  EXPECT_NEAR(unheard.Elapsed(), 0.1, 1e-4) << "half a second without sound is long enough";
  audio.ReleaseInstance(sound);
}

TEST_F(MovieTest, TheFirstPictureShownIsThePatternAndEscapeEndsTheMovie) {
  ASSERT_TRUE(MakeMovie("Intro1.AVI", 31.0, "1/30"));  // the second picture is due after 30 s:
  // a loaded machine may take seconds over the first one, and after Escape the
  // player still waits once for the movie, as it does with a filter graph
  ASSERT_TRUE(Shell("ffmpeg -nostdin -y -v error -i Intro1.AVI -frames:v 1 -f rawvideo -pix_fmt bgra first.raw"));
  std::ifstream raw("first.raw", std::ios::binary);
  std::vector<uint32_t> expected(160 * 120);
  raw.read(reinterpret_cast<char*>(expected.data()), static_cast<std::streamsize>(expected.size() * 4));
  ASSERT_TRUE(raw);

  qzMoviePlayer player;
  ASSERT_TRUE(player.Open(u"Intro1.AVI"));
  EXPECT_TRUE(player.playing);
  sysInjectKey(kKeyEscape, true);
  sysInjectKey(kKeyEscape, false);
  player.Play(window);
  EXPECT_FALSE(player.playing);
  EXPECT_EQ(audio->created, std::vector<std::string>{"INTRO1.AVI"});

  std::vector<uint32_t> shot;
  ASSERT_TRUE(video->ReadFrontBuffer(shot));
  ASSERT_EQ(shot.size(), expected.size());
  SavePicture("movie_first_frame", shot, 160, 120);
  int off = 0;
  for (size_t i = 0; i < shot.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>((shot[i] >> shift) & 0xFF), b = static_cast<int>((expected[i] >> shift) & 0xFF);
      off += std::abs(a - b) > 24;
    }
  }
  // Colour conversion may round differently at the pattern's sharp edges only.
  EXPECT_LT(off, static_cast<int>(shot.size()) / 50);
  player.Close();
}

TEST_F(MovieTest, AShortMovieEndsByItself) {
  ASSERT_TRUE(MakeMovie("Intro1.AVI", 0.3, "10"));
  qzMoviePlayer player;
  ASSERT_TRUE(player.Open(u"Intro1.AVI"));
  player.Play(window);
  EXPECT_FALSE(player.playing);
  player.Close();
  // Another movie opens in the same player afterwards.
  EXPECT_TRUE(player.Open(u"Intro1.AVI"));
}

TEST_F(MovieTest, FilesThatAreNoMovieAreSkipped) {
  ASSERT_TRUE(MakeMovie("Intro2.AVI", 0.2, "10"));
  std::ofstream("Intro1.AVI") << "RIFF not really";
  Shell("head -c 3000 Intro2.AVI > Intro3.AVI");  // cut short
  qzMoviePlayer player;
  EXPECT_FALSE(player.Open(u"Intro1.AVI"));
  EXPECT_FALSE(player.playing);
  EXPECT_FALSE(player.Open(u"Missing.AVI"));
  // Three files found, each opened or skipped, none left playing.
  EXPECT_EQ(PlayIntroMovies(player, window), 3);
  EXPECT_FALSE(player.playing);
}

TEST(MovieDecoder, DecodesPicturesAndSoundOfAnAvi) {
  TempDir dir;
  const std::string path = dir.File("clip.avi");
  ASSERT_TRUE(
      Shell("ffmpeg -nostdin -y -v error -f lavfi -i testsrc=size=64x48:rate=10 -f lavfi -i "
            "sine=frequency=440:sample_rate=22050 -t 1 -c:v mpeg4 -c:a pcm_s16le -f avi '" +
            path + "'"));
  auto pictures = sysMovieDecoder::Open(path, sysMovieDecoder::kPictures);
  ASSERT_NE(pictures, nullptr);
  EXPECT_EQ(pictures->Width(), 64);
  EXPECT_EQ(pictures->Height(), 48);
  std::vector<uint32_t> pixels;
  double at = -1.0, last = -1.0;
  int frames = 0;
  while (pictures->NextFrame(pixels, at)) {
    EXPECT_GT(at, last);
    last = at;
    ++frames;
  }
  EXPECT_EQ(frames, 10);
  EXPECT_NEAR(last, 0.9, 1e-6);

  auto sound = sysMovieDecoder::Open(path, sysMovieDecoder::kSound);
  ASSERT_NE(sound, nullptr);
  std::vector<uint8_t> pcm(4096);
  size_t total = 0;
  for (int got; (got = sound->ReadSound(pcm.data(), 4096)) > 0;) total += static_cast<size_t>(got);
  // One second at 44100 Hz, 16-bit stereo, give or take the resampler's edges.
  EXPECT_NEAR(static_cast<double>(total), 176400.0, 2000.0);
  sound->Rewind();
  EXPECT_EQ(sound->ReadSound(pcm.data(), 4096), 4096);
  EXPECT_EQ(sysMovieDecoder::Open(dir.File("none.avi"), sysMovieDecoder::kPictures), nullptr);
}
