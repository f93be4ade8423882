/*
 * Feeds whole WAV files, built in memory or written by sox and espeak-ng, to qzWavSoundSource and
 * checks the format it reports, the samples it gives and the log line for a file it refuses.
 * WavFrom wraps the bytes in a memory stream; WavBytes makes them from a WavSpec, of which a test
 * changes only the fields it is about. Reads go on from one shared position, so the order of Read,
 * Seek and SetLoops within a test matters.
 */
#include "engine/sound/wav_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/sound/sound_test_util.h"
#include "tests/support/temp_dir.h"

using soundtest::Pcm16;
using soundtest::Shell;
using soundtest::WavBytes;
using soundtest::WavSpec;

namespace {

// The caller owns the source. Some callers pass a temporary as bytes, so nothing may go back to
// that string once the calling expression has ended.
qzWavSoundSource* WavFrom(const std::string& bytes, const qzWideString& name = u"Audio\\TEST.WAV") {
  return new qzWavSoundSource(name, new qzMemoryReadStream(name, bytes.data(), static_cast<int32_t>(bytes.size())));
}

// Needs a valid source, as it divides by blockAlign. For 0.2 s of 8-bit stereo at 8000 Hz, 3200
// bytes over a blockAlign of 2 are 1600 frames, so there is room for 3200 samples.
std::vector<int16_t> DecodeAll(qzSoundSource& source) {
  const int channels = source.Format().channels;
  std::vector<int16_t> out(source.DataSize() / source.Format().blockAlign * channels);
  // The arguments are evaluated before the resize. A short read shrinks the vector, so it shows up
  // as a mismatch in the comparison.
  out.resize(ReadFrames16(source, out.data(), static_cast<int>(out.size() / channels)) * channels);
  return out;
}

}  // namespace

TEST(WavSource, ReadsWhatSoxAndEspeakWrote) {
  TempDir dir;
  struct Case {
    std::string make;  // writes in.wav
    int channels, rate, bits;
  };
  const Case cases[] = {
      {"sox -n -r 22050 -c 1 -b 16 in.wav synth 0.2 sine 440", 1, 22050, 16},
      {"sox -n -r 44100 -c 2 -b 16 in.wav synth 0.2 sine 440 sine 660", 2, 44100, 16},
      {"sox -n -r 11025 -c 1 -b 8 in.wav synth 0.2 sine 440", 1, 11025, 8},
      {"sox -n -r 8000 -c 2 -b 8 in.wav synth 0.2 sine 440 sine 220", 2, 8000, 8},
      {"espeak-ng -w in.wav Corvantis", 1, 22050, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.make);
    // The cases share one folder, so without the && chain a failed step could leave the previous
    // case's in.wav or out.raw to be compared.
    ASSERT_TRUE(Shell("cd " + dir.Path() + " && " + c.make + " && sox in.wav -t raw -e signed -b 16 out.raw"));
    std::unique_ptr<qzSoundSource> source(WavFrom(ReadFileBytes(dir.File("in.wav"))));
    ASSERT_TRUE(source->IsValid());
    const qzSoundFormat& f = source->Format();
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.sampleRate, static_cast<uint32_t>(c.rate));
    EXPECT_EQ(f.bitsPerSample, c.bits);
    EXPECT_EQ(f.blockAlign, c.channels * c.bits / 8);
    // sox widens 8-bit data the same way: (byte - 128) x 256.
    EXPECT_EQ(DecodeAll(*source), soundtest::Samples16(ReadFileBytes(dir.File("out.raw"))));
    EXPECT_NEAR(source->Length(), static_cast<float>(source->DataSize()) / f.avgBytesPerSecond, 1e-6f);
  }
}

TEST(WavSource, RefusesBrokenAndLyingFilesNamingThem) {
  const std::string pcm = Pcm16({1, 2, 3, 4});
  auto spec = [](auto change) {
    WavSpec s;
    change(s);
    return s;
  };
  // The cuts below follow the RIFF layout: tag at byte 0, form type at 8, format chunk at 12, data
  // chunk at 36. Cutting at 38 leaves half of the data tag.
  const std::string good = WavBytes(WavSpec{}, pcm);
  struct Case {
    std::string bytes;
    const char* message;
  };
  // pcm is 8 bytes, so a dataSize of 9 claims one byte too many. The LIST row shows that the data
  // chunk must come straight after the format chunk.
  const Case cases[] = {
      {"", "is not an audiofile"},
      {"RIF", "is not an audiofile"},
      {"RIFX" + good.substr(4), "is not an audiofile"},
      {good.substr(0, 8) + "WAVX" + good.substr(12), "is not a wave file"},
      {good.substr(0, 12) + "fmt_" + good.substr(16), "has no header"},
      {WavBytes(spec([](WavSpec& s) { s.fmtSize = 18; }), pcm), "has an invalid header"},
      {WavBytes(spec([](WavSpec& s) {
                  s.formatTag = 3;
                  s.bits = 32;
                }),
                pcm),
       "doesn't have PCM encoding"},
      {WavBytes(spec([](WavSpec& s) { s.chunkBeforeData = std::string("LIST\4\0\0\0INFO"); }), pcm), "has no data"},
      {good.substr(0, 38), "has no data"},
      {WavBytes(spec([](WavSpec& s) { s.rate = 0; }), pcm), "has an invalid header"},
      {WavBytes(spec([](WavSpec& s) { s.rate = 10000000; }), pcm), "has an invalid header"},
      {WavBytes(spec([](WavSpec& s) { s.channels = 0; }), pcm), "has an invalid header"},
      {WavBytes(spec([](WavSpec& s) { s.channels = 6; }), pcm), "has an invalid header"},
      {WavBytes(spec([](WavSpec& s) { s.bits = 24; }), pcm), "has an invalid header"},
      {WavBytes(spec([](WavSpec& s) { s.blockAlign = 0; }), pcm), "has an invalid header"},
      {WavBytes(spec([](WavSpec& s) { s.avgBytes = 1; }), pcm), "has an invalid header"},
      {WavBytes(spec([](WavSpec& s) { s.dataSize = 9; }), pcm), "has an invalid header"},
      {WavBytes(spec([](WavSpec& s) { s.dataSize = 0xFFFFFFFF; }), pcm), "has an invalid header"},
      {WavBytes(WavSpec{}, ""), "has no data"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index++);
    // Created before the source, so that lines logged while opening are caught, and anew for each
    // case, so that an earlier case's line cannot match.
    LogCapture log;
    std::unique_ptr<qzSoundSource> source(WavFrom(c.bytes, u"Audio\\BROKEN.WAV"));
    EXPECT_FALSE(source->IsValid());
    EXPECT_TRUE(log.Saw(std::string("Audio\\BROKEN.WAV ") + c.message)) << (log.lines.empty() ? "" : log.lines[0]);
    // Filled with 9 so that the zeros checked below can only come from Read.
    char buffer[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(source->Read(buffer, 8), 0);
    EXPECT_EQ(std::string(buffer, 8), std::string(8, '\0'));
  }
}

TEST(WavSource, LoopingReadRunsOnFromTheEndToTheStart) {
  std::unique_ptr<qzSoundSource> source(WavFrom(WavBytes(WavSpec{}, Pcm16({1, 2, 3, 4, 5}))));
  ASSERT_TRUE(source->IsValid());
  int16_t buffer[8];
  EXPECT_EQ(source->Read(buffer, 6), 6);

  // The pass under way counts as the first of the two: 4 and 5, then 1 to 5, make 7 samples or 14
  // bytes. The last 2 of the 16 bytes asked for are zeroed.
  source->SetLoops(2);
  // Everything delivered counts, so a ring filled from this is never short.
  EXPECT_EQ(source->Read(buffer, 16), 14);
  EXPECT_EQ(std::vector<int16_t>(buffer, buffer + 8), (std::vector<int16_t>{4, 5, 1, 2, 3, 4, 5, 0}))
      << "the second pass was the last";
  EXPECT_EQ(source->Read(buffer, 4), 0) << "past the last loop";

  source->Seek(0.0f);
  source->SetLoops(-1);
  std::vector<int16_t> many(23);
  // 46 bytes are 23 samples: four passes of 5, then 3 more.
  EXPECT_EQ(source->Read(many.data(), 46), 46);
  for (int i = 0; i < 23; ++i) EXPECT_EQ(many[i], i % 5 + 1);
}

TEST(WavSource, APartFrameAtTheEndOfTheDataNeverPlays) {
  // 2.5 stereo frames: the half frame (the sample 5) is dropped, so a looping
  // read never slips out of step between left and right.
  WavSpec stereo;
  stereo.channels = 2;
  std::unique_ptr<qzSoundSource> source(WavFrom(WavBytes(stereo, Pcm16({1, 2, 3, 4, 5}))));
  ASSERT_TRUE(source->IsValid());
  EXPECT_EQ(source->DataSize(), 8u);
  EXPECT_FLOAT_EQ(source->Length(), 8.0f / (22050 * 4));
  source->SetLoops(-1);
  std::vector<int16_t> samples(10);
  EXPECT_EQ(source->Read(samples.data(), 20), 20);
  // With the 5 kept, the frames would run (1,2), (3,4), (5,1), and the second pass would start in
  // the right channel.
  EXPECT_EQ(samples, (std::vector<int16_t>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
}

TEST(WavSource, SeekLandsOnWholeFrames) {
  WavSpec stereo;
  stereo.channels = 2;
  stereo.rate = 32768;  // so that the seconds below are exact in binary
  std::unique_ptr<qzSoundSource> source(WavFrom(WavBytes(stereo, Pcm16({10, 11, 20, 21, 30, 31, 40, 41}))));
  ASSERT_TRUE(source->IsValid());
  int16_t frame[2];
  struct Case {
    float seconds;
    int16_t left;
  };
  // 1.5 frames in is 6 bytes: the read lands on frame 1, not inside it.
  for (const Case& c : {Case{1.5f / 32768, 20}, Case{2.0f / 32768, 30}, Case{-1.0f, 10}, Case{0.0f, 10}}) {
    source->Seek(c.seconds);
    ASSERT_EQ(source->Read(frame, 4), 4) << c.seconds;
    EXPECT_EQ(frame[0], c.left) << c.seconds;
    // Each right sample is its left one plus 1, so a read starting one sample late would give 21
    // and 30 and fail.
    EXPECT_EQ(frame[1], c.left + 1) << c.seconds;
  }
  source->Seek(100.0f);
  EXPECT_FLOAT_EQ(source->Tell(), source->Length()) << "a seek past the end stops at the end";
  EXPECT_EQ(source->Read(frame, 4), 0);
}
