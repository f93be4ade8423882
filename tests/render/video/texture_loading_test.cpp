// Loading ".QZT" files through the texture factory and the video's cache:
// refused files, the checkerboard that stands in, clamp and bias from the
// file, clones for later requests, conversion when the device lacks the
// file's format, and DXT blocks decoded as ImageMagick decodes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tests/render/video/texture_file_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// A 4 x 4 A8R8G8B8 picture with a full chain, every texel different.
qztImage Small() {
  std::vector<uint32_t> texels(16);
  // The largest product is 15 * 0x0F0A05 = 0xE1964B, so no channel carries into the next one and
  // alpha stays 0xFF in all sixteen texels.
  for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000u | i * 0x0F0A05u;
  // The chain is 4 x 4, 2 x 2 and 1 x 1, that is 64, 16 and 4 bytes. The byte offsets patched in
  // the refusal test rest on these sizes.
  return MakeQZTImage(texels, 4, 4, 0, true);
}

bool IsCheckerboard(qzTexture* texture) {
  if (!texture || texture->GetImageWidth() != 64.0f) return false;
  std::vector<uint32_t> texels = Texels(texture, 0, 64, 64);
  // Texels returns an empty vector when the level cannot be locked, and the loop below would index
  // past it.
  if (texels.size() != 64u * 64u) return false;
  for (int32_t y = 0; y < 64; ++y) {
    for (int32_t x = 0; x < 64; ++x) {
      if (texels[static_cast<size_t>(y) * 64 + x] != ((x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u)) return false;
    }
  }
  return true;
}

TEST_F(TextureFileTest, BadFilesAreRefusedWithALineNamingThemAndTheCheckerboardStandsIn) {
  Create();
  const std::vector<uint8_t> good = WriteQZT(Small());
  // Patches a copy, so good stays whole for the next case. std::copy does not lengthen the file,
  // so the bytes must fit inside it. Numbers are stored low byte first: {0, 0, 0, 0x80} at 36
  // makes the width 0x80000000, which reads as -2147483648.
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> file = good;
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<long>(at));
    return file;
  };
  qztImage wrongLevel = Small();
  // The 24 bytes agree with 3 x 2 texels of 4 bytes, so the level is consistent in itself and only
  // breaks the chain, which needs 2 x 2 after 4 x 4.
  wrongLevel.levels[1].width = 3;
  wrongLevel.levels[1].bytes.resize(3 * 2 * 4);
  qztImage tooBig = Small();
  tooBig.imageWidth = 5;
  // The name is both the file's name and the trace label, so it has to agree with the name inside
  // the expected line.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* line;
  };
  // Offsets counted from the layout: the file type at 3, frames at 7, the
  // picture's size at 19, the format code at 31, levels at 32, the size at
  // 36; level 0's byte count at 44 and texels from 48, level 1's size at 112
  // and byte count at 120, level 2's byte count at 148 and texels from 152.
  const Case cases[] = {
      {"Nine", std::vector<uint8_t>(good.begin(), good.begin() + 9),
       "Textures\\Nine.QZT is not a valid texture: it holds 9 bytes, fewer than a header (at byte 0)"},
      {"Magic", with(0, {'Q', 'Z', '3'}),
       "Textures\\Magic.QZT is not a valid texture: it does not start with \"QZ2\" (at byte 0)"},
      {"Kind", with(3, {3}),
       "Textures\\Kind.QZT is not a valid texture: the file type is 3, a texture's is 2 (at byte 3)"},
      {"Frames", with(7, {2}),
       "Multiframe texture Textures\\Frames.QZT is not supported: the file holds 2 frames (at byte 7)"},
      {"Code", with(31, {7}),
       "Textures\\Code.QZT has the unknown texture format 7: no format has the code 7 (at byte 31)"},
      {"Header", std::vector<uint8_t>(good.begin(), good.begin() + 40),
       "Textures\\Header.QZT is not a valid texture: the file ends early (at byte 40)"},
      {"Count", with(44, {63}),
       "Textures\\Count.QZT: level 0 does not match its size or is cut short: level 0 says 63 bytes, its texels take "
       "64 "
       "(at byte 44)"},
      {"Cut", std::vector<uint8_t>(good.begin(), good.end() - 1),
       "Textures\\Cut.QZT: level 2 does not match its size or is cut short: level 2's 4 bytes run past the end of the "
       "file (at byte 148)"},
      {"Chain", WriteQZT(wrongLevel),
       "Textures\\Chain.QZT: level 1 does not match its size or is cut short: level 1 is 3 x 2, the chain makes it 2 x "
       "2 (at byte 112)"},
      {"Levels", with(32, {4}),
       "Textures\\Levels.QZT has a bad texture header: 4 levels do not fit a 4 x 4 chain (at byte 32)"},
      {"Width", with(36, {0, 0, 0, 0x80}),
       "Textures\\Width.QZT has a bad texture header: the texture is -2147483648 x 4, outside 1 to 16384 (at byte 36)"},
      {"Image", WriteQZT(tooBig),
       "Textures\\Image.QZT has a bad texture header: the picture is 5 x 4, outside the 4 x 4 texture (at byte 19)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string("Textures/") + c.name + ".QZT";
    Write(path, c.bytes);
    // Made anew for each case, so the line printed on a failure comes from this file and not from
    // the one before.
    LogCapture log;
    std::unique_ptr<qzTexture> texture(
        video_->LoadTexture(qzWideFromUtf8(std::string("Textures\\") + c.name + ".QZT")));
    EXPECT_TRUE(log.Saw(c.line)) << (log.lines.empty() ? "" : log.lines.back());
    // A refused file still yields a handle with readable texels, not null.
    EXPECT_TRUE(IsCheckerboard(texture.get()));
  }
}

TEST_F(TextureFileTest, LevelsArriveAsWrittenWithTheFilesBiasAndAddressing) {
  Create();
  qztImage image = Small();
  image.lodBias = 2.0f;
  Write("Textures/Small.QZT", WriteQZT(image));
  std::unique_ptr<qzTexture> texture(video_->LoadTexture(u"Textures\\Small.QZT"));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Name(), u"Textures\\Small.QZT");
  EXPECT_EQ(texture->GetLevelCount(), 3);
  // The handle keeps the file's bias less 1.5: 2.0 becomes 0.5 here, and 3.0 becomes 1.5 in the
  // clone test.
  EXPECT_EQ(texture->lodBias, 0.5f);
  for (int32_t level = 0; level < 3; ++level) {
    const qztLevel& written = image.levels[static_cast<size_t>(level)];
    // Texels leaves out any padding between rows, so the whole level can be compared with the
    // written bytes in one memcmp.
    std::vector<uint32_t> texels = Texels(texture.get(), level, written.width, written.height);
    ASSERT_EQ(texels.size() * 4, written.bytes.size());
    EXPECT_EQ(std::memcmp(texels.data(), written.bytes.data(), written.bytes.size()), 0) << level;
  }

  struct Case {
    int32_t width, height;
    uint32_t address, mipFilter;
  };
  // A side that is no power of two (100 or 48) gives address mode 3 on both axes and mip filter 0.
  // When both sides are powers of two, with 1 counted as one, the values are 1 and 2.
  const Case cases[] = {{100, 64, 3, 0}, {128, 64, 1, 2}, {1, 64, 1, 2}, {64, 48, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const std::string name = "Size" + std::to_string(c.width) + "x" + std::to_string(c.height);
    Write("Textures/" + name + ".QZT",
          WriteQZT(MakeQZTImage(std::vector<uint32_t>(static_cast<size_t>(c.width) * c.height, 0xFF336699u), c.width,
                                c.height, 5, false)));
    std::unique_ptr<qzTexture> sized(video_->LoadTexture(qzWideFromUtf8("Textures\\" + name + ".QZT")));
    EXPECT_EQ(sized->GetImageWidth(), static_cast<float>(c.width));
    EXPECT_EQ(sized->addressU, c.address);
    EXPECT_EQ(sized->addressV, c.address);
    EXPECT_EQ(sized->mipFilter, c.mipFilter);
  }
}

TEST_F(TextureFileTest, LaterRequestsAreClonesWithDefaultSamplers) {
  Create();
  qztImage image = MakeQZTImage(std::vector<uint32_t>(100 * 4, 0xFF00FF00u), 100, 4, 0, false);
  image.lodBias = 3.0f;
  Write("Textures/Wide.QZT", WriteQZT(image));
  // Drops the calls made while the video was created, so the CreateTexture count below covers the
  // two loads alone.
  adapter_->ClearCalls();
  // The decoder is found whatever the case of the extension.
  std::unique_ptr<qzTexture> first(video_->LoadTexture(u"Textures\\Wide.qzt"));
  // The first handle is still alive, so this request is answered from the cache with a second
  // handle on the same device texture.
  std::unique_ptr<qzTexture> second(video_->LoadTexture(u"Textures\\Wide.qzt"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first->DeviceTexture(), second->DeviceTexture());
  EXPECT_EQ(first->addressU, 3u);
  EXPECT_EQ(first->lodBias, 1.5f);
  // The clone starts from the defaults, address mode 1 and a bias of 0 - 1.5, although the file
  // asked for 3.0 and its width of 100 gave the first handle mode 3.
  EXPECT_EQ(second->addressU, 1u);
  EXPECT_EQ(second->lodBias, -1.5f);
  int created = 0;
  for (const std::string& call : Calls()) created += call.rfind("CreateTexture", 0) == 0 ? 1 : 0;
  EXPECT_EQ(created, 1);
  // Once every handle is gone the cache forgets the file.
  first.reset();
  second.reset();
  std::unique_ptr<qzTexture> third(video_->LoadTexture(u"Textures\\Wide.qzt"));
  // Address mode 3 proves that the file was read again, since a clone would report 1.
  EXPECT_EQ(third->addressU, 3u);
}

TEST_F(TextureFileTest, AMissingFileSharesOneCheckerboardUnderItsName) {
  Create();
  LogCapture log;
  std::unique_ptr<qzTexture> first(video_->LoadTexture(u"Textures\\Missing.QZT"));
  std::unique_ptr<qzTexture> second(video_->LoadTexture(u"Textures\\Missing.QZT"));
  EXPECT_TRUE(log.Saw("TextureFactory: Texture ^1Textures\\Missing.QZT^7 not found!"));
  EXPECT_TRUE(IsCheckerboard(first.get()));
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first->DeviceTexture(), second->DeviceTexture());
  // A file no decoder takes gets its own checkerboard.
  Write("Textures/Picture.PNG", {1, 2, 3});
  // This file exists, so the failure is one of decoding: it logs another line and makes a separate
  // device texture. The first handle is still held, which keeps the comparison of the two pointers
  // meaningful.
  std::unique_ptr<qzTexture> other(video_->LoadTexture(u"Textures\\Picture.PNG"));
  EXPECT_TRUE(log.Saw("TextureFactory: Texture Textures\\Picture.PNG cannot be decoded!"));
  EXPECT_TRUE(IsCheckerboard(other.get()));
  EXPECT_NE(other->DeviceTexture(), first->DeviceTexture());
}

// DXT levels on a device without DXT are converted level by level; the
// texels must be ImageMagick's own decoding of the same blocks.
TEST_F(TextureFileTest, DxtBlocksDecodeAsImageMagickDecodesThem) {
  struct Case {
    const char* name;
    int32_t size;
    std::set<uint32_t> formats;
    uint32_t deviceFormat;
  };
  const Case cases[] = {
      {"Stone", 128, {sysFmtX8R8G8B8, sysFmtA8R8G8B8}, sysFmtX8R8G8B8},
      {"Glass", 64, {sysFmtX8R8G8B8, sysFmtA8R8G8B8}, sysFmtA8R8G8B8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = SampleTexture(c.name);
    const std::vector<uint8_t> reference = ImageMagickDecoding(c.name);
    // ReadBytes gives an empty vector for a file it cannot open, so samples that were not built
    // stop the test here, before the reference is indexed.
    ASSERT_EQ(reference.size(), static_cast<size_t>(c.size * c.size * 4)) << "sample textures not built";
    MakeDevice(c.formats);
    Write(std::string("Textures/") + c.name + ".QZT", file);
    std::unique_ptr<qzTexture> texture(
        video_->LoadTexture(qzWideFromUtf8(std::string("Textures\\") + c.name + ".QZT")));
    ASSERT_NE(texture->DeviceTexture(), nullptr);
    EXPECT_EQ(texture->DeviceTexture()->Format(), c.deviceFormat);
    EXPECT_GT(texture->GetLevelCount(), 5);
    const std::vector<uint32_t> texels = Texels(texture.get(), 0, c.size, c.size);
    ASSERT_EQ(texels.size(), static_cast<size_t>(c.size * c.size));
    int worst = 0;
    for (size_t i = 0; i < texels.size(); ++i) {
      const uint32_t t = texels[i];
      // Reorders the 32-bit texel to the reference's byte order of red, green, blue, alpha:
      // 0xFF102030 becomes 0x10, 0x20, 0x30, 0xFF.
      const int ours[4] = {static_cast<int>((t >> 16) & 0xFF), static_cast<int>((t >> 8) & 0xFF),
                           static_cast<int>(t & 0xFF), static_cast<int>(t >> 24)};
      for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(ours[k] - reference[i * 4 + k]));
    }
    // Interpolated DXT colours may round one step apart between decoders.
    EXPECT_LE(worst, 1);
  }
}

TEST_F(TextureFileTest, ADxt1FileOnADeviceWithoutDxt1BecomesDxt3) {
  MakeDevice({sysFmtDXT3, sysFmtA8R8G8B8, sysFmtX8R8G8B8});
  Write("Textures/Stone.QZT", SampleTexture("Stone"));
  adapter_->ClearCalls();
  std::unique_ptr<qzTexture> texture(video_->LoadTexture(u"Textures\\Stone.QZT"));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetFormat(), qzTextureFormatDXT3);
  // Converted level by level from memory: each level locked once, whole.
  int locks = 0;
  for (const std::string& call : Calls()) locks += call.rfind("LockRect", 0) == 0 ? 1 : 0;
  // Counted before the test locks the texture itself further down, as that lock would be recorded
  // too.
  EXPECT_EQ(locks, texture->GetLevelCount());
  // Re-encoded blocks stay close to the original picture.
  const std::vector<uint8_t> reference = ImageMagickDecoding("Stone");
  std::unique_ptr<qzTexture> plain;
  qzTextureDesc desc;
  desc.format = qzTextureFormatA8R8G8B8;
  desc.width = desc.height = desc.textureWidth = desc.textureHeight = 128;
  desc.levels = 1;
  plain.reset(video_->CreateTexture(&desc));
  // The locked DXT3 blocks are the source of the conversion to 32-bit texels, so the level has to
  // stay locked until this call returns.
  plain->LoadLevelFromMemory(qzIntRect{0, 0, 128, 128}, 0, texture->LockLevel(nullptr, 0), qzTextureFormatDXT3);
  texture->UnlockLevel(0);
  const std::vector<uint32_t> texels = Texels(plain.get(), 0, 128, 128);
  double error = 0;
  for (size_t i = 0; i < texels.size(); ++i) {
    // Only green is compared: bits 8 to 15 of the texel against byte 1 of each four in the
    // reference.
    error += std::abs(static_cast<int>((texels[i] >> 8) & 0xFF) - reference[i * 4 + 1]);
  }
  // The mean difference must stay under 4 of 255 steps. With no texels the division gives NaN,
  // which is not less than 4, so an unreadable level fails as well.
  EXPECT_LT(error / static_cast<double>(texels.size()), 4.0);
}

}  // namespace
