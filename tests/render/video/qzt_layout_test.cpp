// A ".QZT" texture laid byte by byte from its field table, not through the
// writer of tools/textures: a field that reader and writer both put in the
// wrong place, or read with the wrong width, shows here.
#include <gtest/gtest.h>

#include <memory>

#include "tests/render/video/texture_file_fixture.h"
#include "tests/support/byte_record.h"
#include "tests/support/log_capture.h"

namespace {

TEST_F(TextureFileTest, AFileLaidByHandLoadsFieldByField) {
  Create();
  ByteRecord r;
  // Magic, kind 2, one frame, LOD bias, four reserved bytes, the image size
  // (3 x 2 of a 4 x 2 texture), a reserved word, the format code (A8R8G8B8).
  r.Raw("QZ2").Int(2).Int(1).Float(2.5f).Raw("\xEE\xEE\xEE\xEE").Int(3).Int(2).Int(-1).Byte(0);
  // Two levels, each its width, height, byte count and texels.
  r.Int(2).Int(4).Int(2).Int(32);
  for (int i = 0; i < 8; ++i) r.Int(static_cast<int32_t>(0xFF000000u | (i * 0x010203u)));
  r.Int(2).Int(1).Int(8).Int(static_cast<int32_t>(0x80A0B0C0u)).Int(static_cast<int32_t>(0x7F010203u));
  Write("Textures/Hand.QZT", r.Bytes());
  LogCapture log;
  std::unique_ptr<qzTexture> texture(video_->LoadTexture(u"Textures\\Hand.QZT"));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Name(), u"Textures\\Hand.QZT") << log.All();
  EXPECT_EQ(texture->GetImageWidth(), 3.0f);
  EXPECT_EQ(texture->GetImageHeight(), 2.0f);
  EXPECT_EQ(texture->GetWidth(), 4.0f);
  EXPECT_EQ(texture->GetHeight(), 2.0f);
  EXPECT_EQ(texture->GetLevelCount(), 2);
  EXPECT_EQ(texture->lodBias, 2.5f - 1.5f) << "the file's bias, less the engine's 1.5";
  std::vector<uint32_t> level0 = Texels(texture.get(), 0, 4, 2);
  ASSERT_EQ(level0.size(), 8u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(level0[i], 0xFF000000u | (i * 0x010203u)) << i;
  EXPECT_EQ(Texels(texture.get(), 1, 2, 1), (std::vector<uint32_t>{0x80A0B0C0u, 0x7F010203u}));
}

}  // namespace
