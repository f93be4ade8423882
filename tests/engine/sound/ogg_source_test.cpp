/*
 * Checks the Ogg sound source against the command-line tools: sox makes a tone, oggenc encodes it,
 * and the raw samples from oggdec are what the engine must reproduce exactly. The encoded bytes go
 * through a memory stream into the source, which the tests read directly or decode whole through
 * the sound system. Chained and damaged inputs are made by joining, cutting or inverting those
 * bytes. The tests need all three tools to be installed.
 */
#include "engine/sound/ogg_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/sound/sound_system.h"
#include "engine/sound/sound_voice.h"
#include "tests/engine/sound/sound_test_util.h"
#include "tests/support/temp_dir.h"

using soundtest::Samples16;
using soundtest::Shell;

namespace {

// The caller owns the returned source, and each test puts it straight into a unique_ptr. The name
// matters only where a test looks for it in the log.
qzOggSoundSource* OggFrom(const std::string& bytes, const qzWideString& name = u"Audio\\TEST.OGG") {
  return new qzOggSoundSource(name, new qzMemoryReadStream(name, bytes.data(), static_cast<int32_t>(bytes.size())));
}

// Encodes a sox tone with oggenc into name.ogg and decodes it with oggdec
// into name.raw (16-bit signed little-endian), the oracle.
void MakeOgg(const TempDir& dir, const std::string& name, const std::string& soxTone) {
  const std::string cd = "cd " + dir.Path() + " && ";
  // sox puts the output file before its effects.
  const size_t effects = soxTone.find(" synth");
  ASSERT_TRUE(Shell(cd + "sox -n " + soxTone.substr(0, effects) + " " + name + ".wav" + soxTone.substr(effects)));
  ASSERT_TRUE(Shell(cd + "oggenc -Q -q 2 -o " + name + ".ogg " + name + ".wav"));
  ASSERT_TRUE(Shell(cd + "oggdec -Q -R -b 16 -e 0 -s 1 -o " + name + ".raw " + name + ".ogg"));
}

// Copies the samples out before the unique_ptr frees the sample that CreateSample made.
std::vector<int16_t> DecodeWhole(qzSoundSource& source) {
  std::unique_ptr<qzSoundSample> sample(qzSoundSystem::CreateSample(source, false));
  return sample->data;
}

}  // namespace

TEST(OggSource, FormatAndSamplesMatchOggdec) {
  TempDir dir;
  struct Case {
    const char* tone;
    uint16_t channels;
    uint32_t rate;
  };
  for (const Case& c : {Case{"-r 22050 -c 1 -b 16 synth 0.5 sine 440", 1, 22050},
                        Case{"-r 44100 -c 2 -b 16 synth 0.5 sine 440 sine 660", 2, 44100}}) {
    SCOPED_TRACE(c.tone);
    MakeOgg(dir, "t", c.tone);
    std::unique_ptr<qzSoundSource> source(OggFrom(ReadFileBytes(dir.File("t.ogg"))));
    ASSERT_TRUE(source->IsValid());
    const qzSoundFormat& f = source->Format();
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.sampleRate, c.rate);
    // Two bytes per sample: 2 x 1 x 22050 = 44100 for the mono case, 2 x 2 x 44100 = 176400 for
    // the stereo one.
    EXPECT_EQ(f.avgBytesPerSecond, 2u * c.channels * c.rate);
    EXPECT_EQ(f.blockAlign, 2 * c.channels);
    EXPECT_EQ(f.bitsPerSample, 16);
    EXPECT_NEAR(source->Length(), 0.5f, 0.01f);
    const std::vector<int16_t> expected = Samples16(ReadFileBytes(dir.File("t.raw")));
    // DataSize counts bytes, expected counts 16-bit samples of all channels, hence the factor of
    // 2.
    EXPECT_EQ(source->DataSize(), expected.size() * 2);
    EXPECT_EQ(DecodeWhole(*source), expected);
  }
}

TEST(OggSource, ChainedFilesPlayThroughOnlyWhenTheLinksAgree) {
  TempDir dir;
  MakeOgg(dir, "a", "-r 22050 -c 1 -b 16 synth 0.3 sine 440");
  MakeOgg(dir, "b", "-r 22050 -c 1 -b 16 synth 0.2 sine 880");
  MakeOgg(dir, "c", "-r 44100 -c 2 -b 16 synth 0.2 sine 880");
  const std::string a = ReadFileBytes(dir.File("a.ogg")), b = ReadFileBytes(dir.File("b.ogg"));

  // Ogg allows whole files to be joined end to end, so plain concatenation gives a valid chain of
  // two links.
  std::unique_ptr<qzSoundSource> chain(OggFrom(a + b));
  ASSERT_TRUE(chain->IsValid());
  std::vector<int16_t> expected = Samples16(ReadFileBytes(dir.File("a.raw")));
  const std::vector<int16_t> second = Samples16(ReadFileBytes(dir.File("b.raw")));
  // The second link must follow the first directly: 0.3 s and 0.2 s at 22050 Hz are about 6615 +
  // 4410 samples, with nothing between them.
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(DecodeWhole(*chain), expected);

  // A link in another format would come out at the wrong speed and layout.
  LogCapture log;
  // The first link alone would be playable, but one link that disagrees makes the whole source
  // invalid.
  std::unique_ptr<qzSoundSource> mixed(OggFrom(a + ReadFileBytes(dir.File("c.ogg")), u"Audio\\MIXED.OGG"));
  EXPECT_FALSE(mixed->IsValid());
  EXPECT_TRUE(log.Saw("OGGLOADER: Audio\\MIXED.OGG is not a valid OGG file"));
}

TEST(OggSource, RefusesWhatIsNotOggVorbis) {
  TempDir dir;
  MakeOgg(dir, "t", "-r 22050 -c 1 -b 16 synth 0.2 sine 440");
  const std::string good = ReadFileBytes(dir.File("t.ogg"));
  std::string flipped = good;
  // Leaves the "OggS" marker at the start intact, so the data still looks like Ogg but its
  // contents are broken. Inverting, unlike writing a fixed value, is sure to change each byte it
  // touches.
  for (size_t i = 28; i < 60 && i < flipped.size(); ++i) flipped[i] = static_cast<char>(~flipped[i]);
  int index = 0;
  // From nothing at all, through a bare marker, a file cut short and a damaged one, to data that
  // was never Ogg.
  for (const std::string& bytes : {std::string(), std::string("OggS"), good.substr(0, 40), flipped,
                                   std::string(4096, 'x'), ReadFileBytes(dir.File("t.wav"))}) {
    SCOPED_TRACE(index++);
    LogCapture log;
    std::unique_ptr<qzSoundSource> source(OggFrom(bytes, u"Audio\\BAD.OGG"));
    EXPECT_FALSE(source->IsValid());
    EXPECT_TRUE(log.Saw("OGGLOADER: Audio\\BAD.OGG is not a valid OGG file"));
    // Sets only the first byte to 1, so the comparison below fails unless Read itself writes a
    // zero there.
    char buffer[16] = {1};
    EXPECT_EQ(source->Read(buffer, 16), 0);
    EXPECT_EQ(std::string(buffer, 16), std::string(16, '\0'));
  }
}

TEST(OggSource, EndsWithZerosOrLoopsOnWithoutAGap) {
  TempDir dir;
  MakeOgg(dir, "t", "-r 22050 -c 1 -b 16 synth 0.2 sine 440");
  const std::vector<int16_t> pcm = Samples16(ReadFileBytes(dir.File("t.raw")));
  std::unique_ptr<qzSoundSource> source(OggFrom(ReadFileBytes(dir.File("t.ogg"))));
  ASSERT_TRUE(source->IsValid());

  // Read the whole sound once, then past its end.
  std::vector<int16_t> all(pcm.size() + 1000);
  size_t frames = 0;
  while (int got = ReadFrames16(*source, all.data() + frames, static_cast<int>(all.size() - frames))) frames += got;
  EXPECT_EQ(frames, pcm.size());
  // Filled with 7 so that the zeros found afterwards must come from Read; 128 bytes are these 64
  // samples.
  std::vector<int16_t> tail(64, 7);
  EXPECT_EQ(source->Read(tail.data(), 128), 0);
  EXPECT_EQ(tail, std::vector<int16_t>(64, 0)) << "a finished source reads as silence";

  // Looping: the read at the end already delivers the start again.
  source->SetLoops(-1);
  std::vector<int16_t> again(64);
  // Read may deliver fewer bytes than asked for, so only the got / 2 samples it reports are
  // compared.
  const int got = source->Read(again.data(), 128);
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::vector<int16_t>(again.begin(), again.begin() + got / 2),
            std::vector<int16_t>(pcm.begin(), pcm.begin() + got / 2));
  // The position wraps with the loop: after 64 samples it is about 0.003 s, not 0.2 s and a little
  // more.
  EXPECT_NEAR(source->Tell(), got / 2 / 22050.0f, 1e-3f);
}
