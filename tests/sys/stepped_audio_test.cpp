// The stepped output: what it plays is exactly what its source gave for the
// frames it was advanced by, pulled no more than a device buffer at a time,
// and silence while no source is open.
#include "sys/stepped_audio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// Numbers the frames it gives, counting on from one pull to the next, and
// notes the size of each pull.
struct CountingSource {
  static void Pull(void* self, uint8_t* out, int bytes) {
    auto* source = static_cast<CountingSource*>(self);
    source->pulls.push_back(bytes / 4);
    for (int i = 0; i < bytes / 4; ++i) {
      const auto v = static_cast<uint16_t>(++source->frames);
      for (int channel = 0; channel < 2; ++channel) {
        *out++ = static_cast<uint8_t>(v & 0xFF);
        *out++ = static_cast<uint8_t>(v >> 8);
      }
    }
  }
  int frames = 0;
  std::vector<int> pulls;
};

TEST(SteppedAudio, PlaysWhatItsSourceGivesFrameByFrameAndSilenceWithoutOne) {
  TempDir dir;
  sysSteppedAudio output(dir.File("out.raw"));
  output.Advance(3);  // not open yet
  CountingSource source;
  output.Open(44100, &CountingSource::Pull, &source);
  output.Advance(0);
  output.Advance(1200);
  output.Advance(1);
  output.Close();
  output.Advance(2);
  EXPECT_EQ(source.pulls, (std::vector<int>{sysSteppedAudio::kBufferFrames, sysSteppedAudio::kBufferFrames, 176, 1}));

  std::vector<int16_t> expected(6, 0);
  for (int16_t v = 1; v <= 1201; ++v) expected.insert(expected.end(), {v, v});
  expected.insert(expected.end(), 4, 0);
  EXPECT_EQ(output.Frames(), 1206);
  EXPECT_EQ(output.Samples(), expected);
  // The file holds the same, as SDL's disk driver writes it: little-endian
  // left, right, flushed after each Advance.
  const std::string bytes = ReadFileBytes(dir.File("out.raw"));
  ASSERT_EQ(bytes.size(), expected.size() * 2);
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8),
              expected[i])
        << "sample " << i;
}

}  // namespace
