/*
 * Follows sounds from a file name to mixed output: the sound factory finds the file in the Audio
 * folder, a decoder opens it, and DS8Audio makes an instance or a fire-and-forget voice from it.
 * The fixture builds a temporary game folder for each test, while the last group but one uses the
 * real game folder. Init is not called here, so the tests pull the output themselves with
 * MixFrames. Fire-and-forget loading and streaming run beside the test, which therefore waits for
 * them before it mixes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "engine/files/resource_factory.h"
#include "engine/sound/ds8_audio.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_source.h"
#include "engine/sound/sound_stream.h"
#include "tests/engine/sound/sound_test_util.h"
#include "tests/support/temp_dir.h"

using soundtest::MixFrames;
using soundtest::Pcm16;
using soundtest::Shell;
using soundtest::Tone;
using soundtest::WavBytes;
using soundtest::WavSpec;

namespace {

// A game folder with an Audio folder, set up as engine start-up does: the
// folder source, the "Audio" search folder, WAV then OGG decoders.
class SoundByName : public ::testing::Test {
 protected:
  // The current directory belongs to the whole process, so the old one is kept for TearDown.
  // Changing it comes first because "Audio" and the paths given to Write are relative.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    std::filesystem::create_directory("Audio");
    qzFileSystem::AddSource(new qzFolderSource);
    // The file source is added for each test and removed in TearDown, but the search folder and
    // decoders stay registered between tests, so they are added only once.
    static bool registered = false;
    if (!registered) {
      qzSoundFactory().AddFolder(u"Audio");
      RegisterSoundDecoders();
      registered = true;
    }
  }
  void TearDown() override {
    qzFileSystem::RemoveAllSources();
    std::filesystem::current_path(previous_);
  }
  // The temporary stream closes at the end of the statement, so the file is complete when Write
  // returns.
  void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  TempDir dir_;
  std::filesystem::path previous_;
  // Constructed before SetUp runs, and destroyed after TearDown but before dir_, since members go
  // in reverse order.
  DS8Audio audio;
};

}  // namespace

TEST_F(SoundByName, CreateSoundFindsTheFileOrFallsBackToASilentSecond) {
  Write("Audio/Tone.wav", Tone(22050, 1000));
  WavSpec listed;
  listed.chunkBeforeData = std::string("LIST\4\0\0\0INFO");
  Write("Audio/Listed.WAV", WavBytes(listed, Pcm16({1, 2, 3})));
  Write("Audio/Tone.MP3", "ID3");

  // The file was written as Tone.wav, so this also proves that the lookup ignores case.
  qzSoundInstance* tone = audio.CreateSound(u"Tone.WAV", false, false, false);
  EXPECT_FLOAT_EQ(tone->GetLength(), 0.5f);
  tone->Play(false);
  EXPECT_EQ(MixFrames(audio.Mixer(), 1)[0], 1000);
  audio.ReleaseInstance(tone);

  struct Case {
    const char16_t* name;
    const char* logged;
  };
  // Three ways to fail: no such file, a file whose source is refused, and a file with no decoder
  // for it. The first message gives the name as asked for, the others the path that was found.
  for (const Case& c : {Case{u"Nothing.WAV", "SoundFactory: Sound ^1Nothing.WAV^7 not found!"},
                        Case{u"Listed.WAV", "AUDIO\\LISTED.WAV has no data"},
                        Case{u"Tone.MP3", "SoundFactory: Sound AUDIO\\TONE.MP3 cannot be decoded!"}}) {
    SCOPED_TRACE(qzWideToUtf8(c.name));
    LogCapture log;
    // Even on failure the caller gets a usable instance, not null, and still has to release it.
    qzSoundInstance* fallback = audio.CreateSound(c.name, true, false, false);
    EXPECT_TRUE(log.Saw(c.logged)) << (log.lines.empty() ? "" : log.lines[0]);
    EXPECT_FLOAT_EQ(fallback->GetLength(), 1.0f) << "one second of silence";
    EXPECT_NE(fallback->Positional(), nullptr) << "still positional, as asked";
    fallback->Play(false);
    EXPECT_EQ(MixFrames(audio.Mixer(), 1), (std::vector<int16_t>{0, 0}));
    // One frame is far less than the second of silence, so the fallback must still be running.
    EXPECT_TRUE(fallback->IsPlaying());
    audio.ReleaseInstance(fallback);
  }
}

TEST_F(SoundByName, PlaySoundPlaysNothingForMissingFilesOrNoVolume) {
  Write("Audio/Click.WAV", Tone(100, 500));
  audio.PlaySound(u"Missing.WAV", 1.0f);
  audio.PlaySound(u"Click.WAV", 0.0f);
  audio.PlaySoundAt(u"Click.WAV", {1, 2, 3}, 1, 10, -1.0f);
  EXPECT_EQ(audio.PendingFireAndForgetCount(), 0);
  // The pending count rises only once a load is done, so idle loaders are checked too: these three
  // calls must not have started one.
  EXPECT_TRUE(audio.LoadersIdle());

  audio.PlaySoundAt(u"Click.WAV", {0, 0, 0}, 0, 10, 0.5f);
  soundtest::Eventually([&] { return audio.PendingFireAndForgetCount() != 0; });
  EXPECT_EQ(audio.PendingFireAndForgetCount(), 1);
  // 500 x 32767 / 65535 = 249.996, truncated to 249.
  EXPECT_EQ(MixFrames(audio.Mixer(), 1)[0], 249) << "half volume, at the listener";
}

TEST_F(SoundByName, StreamedOggMusicLoopsFromTheFile) {
  ASSERT_TRUE(
      Shell("sox -n -r 22050 -c 1 -b 16 t.wav synth 0.3 sine 440 && oggenc -Q -o Audio/Intro.OGG t.wav && "
            "oggdec -Q -R -b 16 -e 0 -s 1 -o t.raw Audio/Intro.OGG"));
  const std::vector<int16_t> pcm = soundtest::Samples16(ReadFileBytes("t.raw"));
  // The second flag asks for streaming, which gives the instance a Stream().
  qzSoundInstance* music = audio.CreateSound(u"Intro.OGG", false, true, false);
  ASSERT_NE(music->Stream(), nullptr);
  EXPECT_NEAR(music->GetLength(), 0.3f, 0.01f);
  music->Play(true);
  // 22050 Hz mono plays each frame twice; after the ring's silent quarter
  // the decoded file must repeat without a gap.
  std::vector<int16_t> out;
  for (int block = 0; block < 60; ++block) {
    // 882 output frames use up 441 source frames at half the output rate. Mixing before that many
    // are decoded would overtake the stream and break the comparison.
    soundtest::Eventually([&] { return music->Stream()->DecodedAhead() >= 441; });
    const std::vector<int16_t> part = MixFrames(audio.Mixer(), 882);
    out.insert(out.end(), part.begin(), part.end());
  }
  // The integer division comes first: 22050 / 4 = 5512 source frames, so 11024 output frames of
  // silence.
  const size_t silence = 2 * (22050 / 4);
  for (size_t i = silence; i < out.size() / 2; ++i) {
    // With about 6615 frames in the file, output frame 11024 + 13230 gives 13230 / 2 % 6615 = 0,
    // the first sample again. The 60 blocks cover some three passes.
    ASSERT_EQ(out[2 * i], pcm[(i - silence) / 2 % pcm.size()]) << "output frame " << i;
  }
  audio.ReleaseInstance(music);
}

TEST(BundledSounds, EveryShippedSoundLoadsByItsName) {
  const char* game = std::getenv("CORVANTIS_GAME_DIR");
  // The variable has to name the game folder; without it the test fails rather than being skipped.
  ASSERT_NE(game, nullptr);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(game);
  qzFileSystem::AddSource(new qzFolderSource);
  qzSoundFactory().AddFolder(u"Audio");
  RegisterSoundDecoders();
  DS8Audio audio;
  for (const char16_t* name : {u"Intro.OGG", u"Console.WAV", u"Menu.WAV", u"MenuMove.WAV", u"Click.WAV", u"Back.WAV",
                               u"False.WAV", u"Slider.WAV"}) {
    SCOPED_TRACE(qzWideToUtf8(name));
    qzSoundRequest request;
    ASSERT_TRUE(audio.LoadRequest(name, request));
    EXPECT_GT(request.source->Length(), 0.0f);
    // Loose bounds: they catch an empty or wildly misread sound without tying the test to exact
    // lengths.
    EXPECT_LT(request.source->Length(), 10.0f);
  }
  qzFileSystem::RemoveAllSources();
  std::filesystem::current_path(previous);
}

TEST_F(SoundByName, PreloadedSampleIsDecodedOnceAndSharedByTheFirstInstance) {
  Write("Audio/Engine.WAV", Tone(441, 700));
  audio.PreloadSound(u"Engine.WAV");
  // Preloading is finished when the call returns, so the count can be checked without waiting.
  EXPECT_EQ(audio.CachedSampleCount(), 1);
  audio.PreloadSound(u"Engine.WAV");
  EXPECT_EQ(audio.CachedSampleCount(), 1) << "a cached sample is not decoded again";
  audio.PreloadSound(u"Missing.WAV");
  EXPECT_EQ(audio.CachedSampleCount(), 1) << "a missing file caches nothing";

  qzSoundInstance* engine = audio.CreateSound(u"Engine.WAV", false, false, false);
  EXPECT_EQ(audio.CachedSampleCount(), 1) << "the instance takes the preloaded sample";
  engine->Play(false);
  EXPECT_EQ(MixFrames(audio.Mixer(), 1)[0], 700);
  audio.ReleaseInstance(engine);
}
