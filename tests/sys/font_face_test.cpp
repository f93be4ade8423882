// Font faces: lookup by family through the registered files and fontconfig,
// and the GDI metrics, checked against the fonts' own OS/2 and head tables.
#include "sys/font_face.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "sys/font_files.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const std::string kLiberation = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

uint32_t Big16(const std::string& b, size_t at) {
  return (static_cast<uint8_t>(b[at]) << 8) | static_cast<uint8_t>(b[at + 1]);
}
uint32_t Big32(const std::string& b, size_t at) { return (Big16(b, at) << 16) | Big16(b, at + 2); }

// The GDI cell height read straight from the file's tables.
int32_t CellHeightFromTables(const std::string& path, int32_t pixels) {
  const std::string bytes = ReadFileBytes(path);
  uint32_t units = 0, winAscent = 0, winDescent = 0;
  const uint32_t tables = Big16(bytes, 4);
  for (uint32_t i = 0; i < tables; ++i) {
    const size_t entry = 12 + 16 * i;
    const std::string tag = bytes.substr(entry, 4);
    const uint32_t offset = Big32(bytes, entry + 8);
    if (tag == "head") units = Big16(bytes, offset + 18);
    if (tag == "OS/2") {
      winAscent = Big16(bytes, offset + 74);
      winDescent = Big16(bytes, offset + 76);
    }
  }
  const double scale = static_cast<double>(pixels) / units;
  return static_cast<int32_t>(std::lround(winAscent * scale) + std::lround(winDescent * scale));
}

}  // namespace

TEST(FontFace, CellHeightIsTheWindowsAscentPlusDescent) {
  for (const auto& [family, path] : {std::pair{"DejaVu Sans", kDejaVu}, std::pair{"Liberation Sans", kLiberation}}) {
    for (int32_t pixels : {16, 53}) {
      auto face = sysFontFace::Open(family, pixels, false);
      ASSERT_NE(face, nullptr) << family;
      EXPECT_EQ(face->FilePath(), path);
      EXPECT_EQ(face->CellHeight(), CellHeightFromTables(path, pixels)) << family << " " << pixels;
      EXPECT_EQ(face->Extent(U'A').height, face->CellHeight());
    }
  }
}

TEST(FontFace, AdvancesAreWholeHintedPixels) {
  auto mono = sysFontFace::Open("DejaVu Sans Mono", 16, false);
  auto sans = sysFontFace::Open("dejavu sans", 16, false);  // family names match in any case
  ASSERT_NE(mono, nullptr);
  ASSERT_NE(sans, nullptr);
  EXPECT_EQ(mono->FilePath(), kDejaVuMono);
  for (char32_t c : {U'i', U'W', U'.', U'm'}) EXPECT_EQ(mono->Extent(c).width, mono->Extent(U'x').width);
  EXPECT_LT(sans->Extent(U'i').width, sans->Extent(U'W').width);
  EXPECT_GT(sans->Extent(U' ').width, 0);
  // A character the face lacks still has the default glyph's extent.
  EXPECT_FALSE(sans->HasCharacter(U'\u4E2D'));
  EXPECT_GT(sans->Extent(U'\u4E2D').width, 0);
}

TEST(FontFace, BoldTakesTheBoldFaceOrEmboldens) {
  auto bold = sysFontFace::Open("DejaVu Sans", 16, true);
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(bold->FilePath(), "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  EXPECT_FALSE(bold->Emboldened());

  // A registered file under a name of the game's own is found by its family
  // and wins over the system's faces; with no bold face of its own it is
  // drawn thicker, one pixel wider per character.
  TempDir dir;
  const std::string copy = dir.File("Serif Copy.TTF");
  {
    std::ofstream out(copy, std::ios::binary);
    out << ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
  }
  ASSERT_TRUE(sysAddFontFile(copy));
  auto regular = sysFontFace::Open("DejaVu Serif", 16, false);
  auto thick = sysFontFace::Open("DejaVu Serif", 16, true);
  ASSERT_NE(regular, nullptr);
  ASSERT_NE(thick, nullptr);
  EXPECT_EQ(thick->FilePath(), regular->FilePath());
  EXPECT_NE(regular->FilePath().find("Serif Copy.TTF"), std::string::npos);
  EXPECT_TRUE(thick->Emboldened());
  EXPECT_EQ(thick->Extent(U'H').width, regular->Extent(U'H').width + 1);

  std::vector<uint8_t> thin(64 * 64, 0), wide(64 * 64, 0);
  regular->Draw(U'l', 8, 8, thin.data(), 64, 64);
  thick->Draw(U'l', 8, 8, wide.data(), 64, 64);
  int thinSum = 0, wideSum = 0;
  for (size_t i = 0; i < thin.size(); ++i) thinSum += thin[i], wideSum += wide[i];
  EXPECT_GT(wideSum, thinSum + 255 * 8);
}

TEST(FontFace, UnknownFamiliesGetASubstituteAndFilesListTheirFamilies) {
  auto face = sysFontFace::Open("No Such Family Anywhere", 16, false);
  ASSERT_NE(face, nullptr);
  EXPECT_GT(face->CellHeight(), 0);
  EXPECT_EQ(sysFontFileFamilies(kLiberation), std::vector<std::string>{"Liberation Sans"});
  const auto cjk = sysFontFileFamilies("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  EXPECT_GT(cjk.size(), 1u);
  EXPECT_TRUE(sysFontFileFamilies("/etc/hostname").empty());
}

TEST(FontFace, DrawsCoverageInsideTheCellAndClipsAtTheSurface) {
  auto face = sysFontFace::Open("DejaVu Sans", 16, false);
  ASSERT_NE(face, nullptr);
  const sysGlyphExtent extent = face->Extent(U'H');
  std::vector<uint8_t> surface(40 * 40, 0);
  face->Draw(U'H', 10, 10, surface.data(), 40, 40);
  int inside = 0, outside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inCell = x >= 10 && x < 10 + extent.width && y >= 10 && y < 10 + extent.height;
      (inCell ? inside : outside) += surface[y * 40 + x] != 0;
    }
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
  // A glyph hanging over every edge of a small surface writes only inside it.
  std::vector<uint8_t> small(6 * 6 + 16, 0xAB);
  std::fill(small.begin(), small.begin() + 36, 0);
  face->Draw(U'W', -4, -6, small.data(), 6, 6);
  for (size_t i = 36; i < small.size(); ++i) EXPECT_EQ(small[i], 0xAB);
}
