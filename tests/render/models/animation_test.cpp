// Reading ".QZA" clips in both layouts, sampling channels between keys, and
// the files that are refused.
#include "render/models/animation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/models/model_fixture.h"
#include "tests/support/refusal_lines.h"

namespace {

class AnimationFile : public ModelFolderTest {};

qzAnimationClip TwoChannelClip() {
  const qzVector3 z(0, 0, 1);
  qzAnimationClip clip =
      Clip({u"HIPS", u"Arm"}, {{{{0, 0, 0}, qzQuaternion::Identity}, TurnAbout({0, 1, 0}, z, 0.0f)},
                               {{{0, 0, 2}, qzQuaternion::Identity}, TurnAbout({0, 1, 0}, z, 1.0f)},
                               {{{0, 0, 4}, qzQuaternion::Identity}, TurnAbout({0, 1, 0}, z, 1.5f)}});
  clip.keys[0].duration = 0.5f;
  clip.keys[1].duration = 0.25f;
  clip.keys[2].duration = 2.0f;
  return clip;
}

TEST_F(AnimationFile, BothLayoutsReadTheSameClip) {
  for (bool earlier : {false, true}) {
    WriteBytes("Models/Walk.QZA", WriteAnimationFile(TwoChannelClip(), earlier));
    LogCapture log;
    qzAnimation a(u"Models\\Walk.anm", true);  // any four-character extension is replaced
    EXPECT_TRUE(log.lines.empty()) << log.All();
    ASSERT_EQ(a.ChannelCount(), 2) << earlier;
    ASSERT_EQ(a.KeyCount(), 3);
    EXPECT_EQ(a.FindChannel(u"Arm"), 1);
    EXPECT_EQ(a.FindChannel(u"ARM"), -1);  // channels match exactly
    EXPECT_FLOAT_EQ(a.GetDuration(false), 2.75f);
    // The earlier layout carries no length to the last key.
    EXPECT_FLOAT_EQ(a.GetDuration(true), earlier ? 0.0f : 0.75f);
    qzVector3 first, last;
    a.GetMotionRange(0, first, last);
    EXPECT_EQ(first, qzVector3(0, 0, 0));
    EXPECT_EQ(last, qzVector3(0, 0, 4));
    qzVector3 p;
    qzQuaternion q;
    a.Sample(1, 1, 0.0f, false, p, q);
    const qzAnimationSample expected = TurnAbout({0, 1, 0}, {0, 0, 1}, 1.0f);
    ExpectVectorNear(p, expected.position, 1e-5f);
    EXPECT_NEAR(std::fabs(q.z), std::fabs(expected.rotation.z), 1e-5f);
  }
}

TEST_F(AnimationFile, SamplingBetweenKeys) {
  WriteBytes("Models/Walk.QZA", WriteAnimationFile(TwoChannelClip()));
  qzAnimation a(u"Models\\Walk.QZA", true);
  struct Case {
    int32_t key;
    float t;
    bool wrap;
    qzVector3 position;
    float angle;  // of channel 1 about z
  } cases[] = {
      {0, 0.25f, false, {0, 0, 1}, 0.5f},    // half way through a 0.5 s key
      {1, 0.125f, false, {0, 0, 3}, 1.25f},  // half way through 0.25 s
      {0, 9.0f, false, {0, 0, 2}, 1.0f},     // clamped at the next key
      {2, 1.0f, false, {0, 0, 4}, 1.5f},     // the last key alone
      {2, 1.0f, true, {0, 0, 2}, 0.75f},     // towards key 0 again
      {0, -1.0f, false, {0, 0, 0}, 0.0f},    // clamped at the key itself
  };
  for (const auto& c : cases) {
    qzVector3 p;
    qzQuaternion q;
    a.Sample(0, c.key, c.t, c.wrap, p, q);
    ExpectVectorNear(p, c.position, 1e-5f, std::to_string(c.key) + " " + std::to_string(c.t));
    a.Sample(1, c.key, c.t, c.wrap, p, q);
    EXPECT_NEAR(2.0f * std::atan2(q.z, q.w), c.angle, 1e-4f) << c.key << " " << c.t;
  }
  // Out-of-range keys and channels, just past either end, give the rest pose
  // rather than reading past the arrays (the sanitizer sees any such read).
  struct Outside {
    int32_t channel;
    int32_t key;
    bool wrap;
  };
  for (const Outside& c : {Outside{0, 3, false}, Outside{1, 3, true}, Outside{0, -1, false}, Outside{2, 0, false},
                           Outside{-1, 0, true}, Outside{2, 3, true}}) {
    qzVector3 p(1, 1, 1);
    qzQuaternion q(1, 0, 0, 0);
    a.Sample(c.channel, c.key, 0.1f, c.wrap, p, q);
    EXPECT_EQ(p, qzVector3::Zero) << "channel " << c.channel << " key " << c.key;
    EXPECT_EQ(q, qzQuaternion::Identity) << "channel " << c.channel << " key " << c.key;
  }
}

TEST_F(AnimationFile, RefusedFilesAreEmpty) {
  const std::vector<uint8_t> good = WriteAnimationFile(TwoChannelClip());
  const std::vector<uint8_t> earlier = WriteAnimationFile(TwoChannelClip(), true);
  std::vector<uint8_t> tag = good;
  tag[0] = 'X';
  std::vector<uint8_t> version = earlier;
  version[7] = 0x11;  // the earlier layout's version word must be 0x100000
  qzAnimationClip negative = TwoChannelClip();
  negative.keys[1].duration = -1.0f;
  qzAnimationClip notANumber = TwoChannelClip();
  notANumber.keys[0].duration = std::nanf("");
  std::vector<uint8_t> channels = good;
  const int32_t huge = 0x7FFFFFF0;
  std::memcpy(channels.data() + 7, &huge, 4);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool report;
    const char* message;  // null: nothing logged
  } cases[] = {
      // Offsets counted from the layouts. Current: the channel count at 7,
      // "HIPS" and "Arm", the key count at 26, keys of 4 + 2 x 64 bytes from
      // 30. Earlier: the version at 7, channels of name + 28 bytes from 27,
      // the key count at 98, the first key at 102.
      {"short, reported", std::vector<uint8_t>(good.begin(), good.begin() + 9), true,
       "Failed loading animation Models\\Bad.anm: it holds 9 bytes, fewer than a header (at byte 0)"},
      {"short, quiet", std::vector<uint8_t>(good.begin(), good.begin() + 9), false, nullptr},
      {"wrong tag", tag, false, "Models\\Bad.anm is NOT a QZA File: it does not start with \"QZ2\" (at byte 0)"},
      {"earlier version", version, true,
       "Models\\Bad.anm is NOT a QZA File: the version is 0x100011, not 0x100000 (at byte 7)"},
      {"negative duration", WriteAnimationFile(negative), true,
       "is NOT a QZA File: key 1 lasts -1 seconds (at byte 162)"},
      {"duration not a number", WriteAnimationFile(notANumber, true), true,
       "is NOT a QZA File: key 0 lasts nan seconds (at byte 102)"},
      {"huge channel count", channels, true,
       "is NOT a QZA File: 2147483632 channel records cannot fit in the 415 bytes left (at byte 7)"},
  };
  for (const auto& c : cases) {
    WriteBytes("Models/Bad.QZA", c.bytes);
    LogCapture log;
    qzAnimation a(u"Models\\Bad.anm", c.report);
    EXPECT_EQ(a.ChannelCount(), 0) << c.what;
    EXPECT_EQ(a.KeyCount(), 0) << c.what;
    EXPECT_EQ(a.GetDuration(false), 0.0f) << c.what;
    if (c.message) {
      EXPECT_TRUE(log.Saw(c.message)) << c.what << "\n" << log.All();
    } else {
      EXPECT_TRUE(log.lines.empty()) << c.what << "\n" << log.All();
    }
  }
  {
    LogCapture log;
    qzAnimation missing(u"Models\\Nothing.anm", true);
    EXPECT_EQ(missing.KeyCount(), 0);
    EXPECT_TRUE(log.lines.empty()) << log.All();
  }
  for (const std::vector<uint8_t>* bytes : {&good, &earlier}) {
    for (size_t n = 10; n < bytes->size(); ++n) {
      qzMemoryReadStream stream(u"Cut.QZA", bytes->data(), static_cast<int32_t>(n));
      qzAnimation a;
      LogCapture log;
      EXPECT_FALSE(a.Read(stream, u"Cut.anm", true)) << n;
      EXPECT_EQ(a.KeyCount(), 0) << n;
      EXPECT_TRUE(log.Saw("Cut.anm is NOT a QZA File: ")) << n;
      EXPECT_GE(RefusedAt(log.lines), 0) << n << "\n" << log.All();
      EXPECT_LE(RefusedAt(log.lines), static_cast<long>(n)) << n << "\n" << log.All();
    }
  }
}

}  // namespace
