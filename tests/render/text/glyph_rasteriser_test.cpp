// The glyph rasteriser: cell layout with and without padding, page heights,
// page overflow, the blur passes and the outline, read as page texels.
#include "render/text/glyph_rasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sys/font_face.h"
#include "tests/support/png_file.h"

namespace {

std::unique_ptr<sysFontFace> DejaVu(int32_t pixels) { return sysFontFace::Open("DejaVu Sans", pixels, false); }

uint32_t Alpha(uint32_t texel) { return texel >> 24; }

uint32_t Bytes(const qzColour& c, uint32_t alpha) {
  const auto byte = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f)) & 0xFF; };
  return (alpha << 24) | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

// The border as it was first drawn, kept as the oracle: every covered texel
// stamps the whole disc of the radius around it, each empty texel there
// taking the border colour and the largest weight x coverage of them all.
std::vector<uint32_t> DiscOutline(const std::vector<uint8_t>& alpha, int32_t width, int32_t height,
                                  const qzGlyphStyle& style) {
  std::vector<uint32_t> out(alpha.size(), 0);
  const float b = style.borderWidth;
  for (int32_t y0 = 0; y0 < height; ++y0)
    for (int32_t x0 = 0; x0 < width; ++x0) {
      const uint32_t a = alpha[static_cast<size_t>(y0) * width + x0];
      if (a == 0) continue;
      const float t = static_cast<float>(a) / 255.0f;
      const qzColour& lo = style.border;
      const qzColour& hi = style.text;
      out[static_cast<size_t>(y0) * width + x0] =
          Bytes({lo.r + (hi.r - lo.r) * t, lo.g + (hi.g - lo.g) * t, lo.b + (hi.b - lo.b) * t, 1.0f}, 255);
      const int32_t xa = std::max(0, static_cast<int32_t>(static_cast<float>(x0) - b));
      const int32_t xb = std::min(width - 1, static_cast<int32_t>(static_cast<float>(x0) + b));
      const int32_t ya = std::max(0, static_cast<int32_t>(static_cast<float>(y0) - b));
      const int32_t yb = std::min(height - 1, static_cast<int32_t>(static_cast<float>(y0) + b));
      for (int32_t y = ya; y <= yb; ++y)
        for (int32_t x = xa; x <= xb; ++x) {
          const size_t at = static_cast<size_t>(y) * width + x;
          const int32_t d2 = (x - x0) * (x - x0) + (y - y0) * (y - y0);
          if (alpha[at] != 0 || static_cast<float>(d2) > b * b) continue;
          const float j = std::clamp(b - std::sqrt(static_cast<float>(d2)), 0.0f, 1.0f);
          const uint32_t spread = static_cast<uint32_t>(std::lround(j * 255.0f)) * a / 255;
          out[at] = Bytes(style.border, std::max(out[at] >> 24, spread));
        }
    }
  return out;
}

}  // namespace

TEST(GlyphRasteriser, PaddedCellsStartAtTheCornerAndGrowByTwiceThePadding) {
  auto face = DejaVu(16);
  ASSERT_NE(face, nullptr);
  qzGlyphStyle style;
  style.padding = 2.0f;
  style.borderWidth = 2.0f;
  float blur = 0.0f;
  const auto pages = RasteriseGlyphPages(*face, u"AB", style, blur);
  ASSERT_EQ(pages.size(), 1u);
  const auto& cells = pages[0].cells;
  ASSERT_EQ(cells.size(), 2u);
  const float cy = static_cast<float>(face->CellHeight());
  const float half = static_cast<float>(face->CellHeight() / 2);
  const float cxA = static_cast<float>(face->Extent(U'A').width);
  EXPECT_EQ(cells[0].x0, 0.0f);
  EXPECT_EQ(cells[0].y0, 0.0f);
  EXPECT_EQ(cells[0].x1, cxA + 4.0f);
  EXPECT_EQ(cells[0].y1, cy + 4.0f + half);
  EXPECT_EQ(cells[0].advance, cxA);
  // The next cell starts four texels after the previous one ends.
  EXPECT_EQ(cells[1].x0, cells[0].x1 + 4.0f);
  EXPECT_EQ(cells[1].y0, 0.0f);
  // A 16-pixel font's row fits a 64-row page.
  EXPECT_EQ(pages[0].height, GlyphPageHeight(static_cast<int32_t>(cells[0].y1 + 2.0f)));

  // Without padding the cells fit the extents exactly, the first at the border.
  float noBlur = 0.0f;
  style.padding = 0.0f;
  const auto bare = RasteriseGlyphPages(*face, u"A", style, noBlur);
  EXPECT_EQ(bare[0].cells[0].x0, 2.0f);
  EXPECT_EQ(bare[0].cells[0].y0, 2.0f);
  EXPECT_EQ(bare[0].cells[0].x1 - bare[0].cells[0].x0, cxA);
}

TEST(GlyphRasteriser, PageHeightIsThePowerOfTwoAboveTheUsedHeight) {
  const std::pair<int32_t, int32_t> cases[] = {{1, 2},     {31, 32},     {32, 64},    {256, 512},
                                               {300, 512}, {1500, 2048}, {5000, 2048}};
  for (const auto& [used, height] : cases) EXPECT_EQ(GlyphPageHeight(used), height) << used;
}

TEST(GlyphRasteriser, RowsBeyondOnePageGoOnAFreshPage) {
  auto face = DejaVu(260);
  ASSERT_NE(face, nullptr);
  qzGlyphStyle style;
  float blur = 0.0f;
  qzWideString text;
  for (int i = 0; i < 60; ++i) text += static_cast<char16_t>(u'A' + i % 26);
  const auto pages = RasteriseGlyphPages(*face, text, style, blur);
  ASSERT_GE(pages.size(), 2u);
  size_t cells = 0;
  for (const auto& page : pages) {
    cells += page.cells.size();
    for (const auto& cell : page.cells) {
      EXPECT_LE(cell.y1, static_cast<float>(page.height));
      EXPECT_LE(cell.x1, static_cast<float>(kGlyphPageWidth));
    }
  }
  EXPECT_EQ(cells, text.size());
}

TEST(GlyphRasteriser, TextColourAndExtentWithoutBorder) {
  auto face = DejaVu(16);
  qzGlyphStyle style;
  style.text = {1.0f, 0.0f, 0.0f, 1.0f};
  float blur = 0.0f;
  const auto pages = RasteriseGlyphPages(*face, u"H", style, blur);
  ASSERT_EQ(pages.size(), 1u);
  const auto& page = pages[0];
  int32_t maxX = 0, maxY = 0, covered = 0;
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x) {
      const uint32_t t = page.texels[y * page.width + x];
      EXPECT_EQ(t & 0xFFFFFF, 0xFF0000u);
      if (Alpha(t)) maxX = std::max(maxX, x), maxY = std::max(maxY, y), ++covered;
    }
  EXPECT_GT(covered, 20);
  EXPECT_EQ(page.imageWidth, maxX);
  EXPECT_EQ(page.imageHeight, maxY);
}

TEST(GlyphRasteriser, BlurPassesFeedForwardAndSpendTheAmount) {
  // One full pass over a row: each texel takes (neighbours + itself) / 5,
  // with the texel before it already blurred and the edges clamped.
  std::vector<uint8_t> row = {0, 255, 0};
  float amount = 1.0f;
  BlurGlyphAlpha(row, 3, 1, amount);
  EXPECT_EQ(row, (std::vector<uint8_t>{51, 163, 32}));
  EXPECT_EQ(amount, 0.0f);

  // A quarter pass weighs the neighbours by 0.25: (0.25 x 255 + 0) / 2.
  std::vector<uint8_t> quarter = {0, 255};
  float small = 0.25f;
  BlurGlyphAlpha(quarter, 2, 1, small);
  EXPECT_EQ(quarter[0], 31);
  EXPECT_EQ(small, 0.0f);

  // 2.5 makes three passes (1, 1, 0.5) and is used up.
  std::vector<uint8_t> image(5 * 5, 0);
  image[12] = 255;
  float most = 2.5f;
  BlurGlyphAlpha(image, 5, 5, most);
  EXPECT_EQ(most, 0.0f);
  // Values run ahead to the right and down within a pass, but back up and
  // left only one texel per pass: three passes do not reach the far corner.
  EXPECT_GT(image[24], 0);
  EXPECT_EQ(image[0], 0);
  std::vector<uint8_t> three(5 * 5, 0);
  three[12] = 255;
  float full = 3.0f;
  BlurGlyphAlpha(three, 5, 5, full);
  EXPECT_NE(three, image);
}

TEST(GlyphRasteriser, OutlineRampsTextIntoBorderAndFadesWithDistance) {
  std::vector<uint8_t> alpha(7 * 7, 0);
  alpha[3 * 7 + 3] = 255;
  alpha[0] = 128;
  qzGlyphStyle style;
  style.borderWidth = 2.0f;
  style.text = {1.0f, 0.0f, 0.0f, 1.0f};
  style.border = {0.0f, 0.0f, 1.0f, 1.0f};
  const auto out = OutlineGlyphImage(alpha, 7, 7, style);
  EXPECT_EQ(out[3 * 7 + 3], 0xFFFF0000u);  // full coverage: the text colour, opaque
  // Half coverage: opaque, half way from the border colour to the text colour.
  EXPECT_EQ(Alpha(out[0]), 255u);
  EXPECT_NEAR(static_cast<int>((out[0] >> 16) & 0xFF), 128, 1);
  EXPECT_NEAR(static_cast<int>(out[0] & 0xFF), 127, 1);
  EXPECT_EQ((out[0] >> 8) & 0xFF, 0u);
  EXPECT_EQ(out[3 * 7 + 4], 0xFF0000FFu);  // one texel away: border, opaque
  EXPECT_EQ(out[4 * 7 + 4], 0x950000FFu);  // sqrt 2 away: round(0.586 x 255) = 149
  EXPECT_EQ(out[3 * 7 + 5], 0x000000FFu);  // at the radius: border colour, no alpha
  EXPECT_EQ(out[5 * 7 + 4], 0u);           // beyond the radius: untouched
  EXPECT_EQ(out[6 * 7 + 6], 0u);
}

TEST(GlyphRasteriser, RedTextWithBorderKeepsRedInsideTheGlyph) {
  auto face = DejaVu(40);
  qzGlyphStyle style;
  style.padding = style.borderWidth = 2.0f;
  style.text = {1.0f, 0.0f, 0.0f, 1.0f};
  float blur = 0.0f;
  const auto pages = RasteriseGlyphPages(*face, u"I", style, blur);
  int red = 0, black = 0;
  for (uint32_t t : pages[0].texels) {
    if (t == 0xFFFF0000u) ++red;
    if (Alpha(t) && (t & 0xFFFFFF) == 0) ++black;
  }
  EXPECT_GT(red, 40);
  EXPECT_GT(black, 20);
  // The single-cell path draws the same cell size as a page of one.
  const qzGlyphPage cell = RasteriseGlyphCell(*face, u'I', style);
  EXPECT_EQ(cell.cells[0].x1 - cell.cells[0].x0, pages[0].cells[0].x1 - pages[0].cells[0].x0);
  EXPECT_EQ(cell.cells[0].y1 - cell.cells[0].y0, pages[0].cells[0].y1 - pages[0].cells[0].y0);
  EXPECT_EQ(cell.width, static_cast<int32_t>(cell.cells[0].x1));
}

// A glyph taller and wider than a page (here a 3000-pixel face) is cut at the
// page's edge, in a page of glyphs and alone: a cell reaching past its page
// sent the drawing of that glyph to texels that are not there.
TEST(GlyphRasteriser, AGlyphLargerThanAPageIsCutAtItsEdge) {
  auto face = DejaVu(3000);
  ASSERT_NE(face, nullptr);
  ASSERT_GT(face->Extent(U'W').width, kGlyphPageWidth);
  qzGlyphStyle style;
  style.padding = 1.0f;
  style.borderWidth = 1.0f;
  float blur = 0.0f;
  const auto pages = RasteriseGlyphPages(*face, u"W", style, blur);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].cells.size(), 1u);
  EXPECT_EQ(pages[0].height, kGlyphPageWidth);
  EXPECT_EQ(pages[0].cells[0].x1, static_cast<float>(kGlyphPageWidth));
  EXPECT_EQ(pages[0].cells[0].y1, static_cast<float>(kGlyphPageWidth));

  const qzGlyphPage alone = RasteriseGlyphCell(*face, U'W', style);
  EXPECT_EQ(alone.width, kGlyphPageWidth);
  EXPECT_EQ(alone.height, kGlyphPageWidth);
  EXPECT_EQ(alone.texels.size(), static_cast<size_t>(kGlyphPageWidth) * kGlyphPageWidth);
  EXPECT_EQ(alone.cells[0].x1, static_cast<float>(kGlyphPageWidth));
}

// The border is built from the glyphs' edges, not by stamping a disc around
// every covered texel (the 100-point font's page took most of a second), and
// must give the very bytes the disc stamp gave: on real glyphs at the
// session's largest size and border, on blurred ones with a coloured border,
// and on noise that reaches the image's edges, for whole and fractional radii.
TEST(GlyphRasteriser, TheBorderBuiltFromTheEdgesIsTheDiscStampsByteForByte) {
  struct Case {
    const char* name;
    std::vector<uint8_t> alpha;
    int32_t width, height;
    float border;
    qzColour text, borderColour;
  };
  std::vector<Case> cases;
  const auto glyphs = [](int32_t pixels, bool bold, const qzWideString& text, float blur, int32_t& width,
                         int32_t& height) {
    auto face = sysFontFace::Open("DejaVu Sans", pixels, bold);
    width = 0;
    height = face->CellHeight() + 40;
    for (char16_t c : text) width += face->Extent(c).width + 24;
    std::vector<uint8_t> alpha(static_cast<size_t>(width) * height, 0);
    int32_t x = 20;
    for (char16_t c : text) {
      face->Draw(c, x, 20, alpha.data(), width, height);
      x += face->Extent(c).width + 24;
    }
    BlurGlyphAlpha(alpha, width, height, blur);
    return alpha;
  };
  int32_t w = 0, h = 0;
  std::vector<uint8_t> big = glyphs(133, true, u"W@g%\u0104", 0.0f, w, h);
  cases.push_back({"100 points, border 10", big, w, h, 10.0f, {1, 1, 1, 1}, {0, 0, 0, 1}});
  std::vector<uint8_t> blurred = glyphs(43, false, u"Agj&", 1.0f, w, h);
  cases.push_back({"32 points blurred, border 5 in colour", blurred, w, h, 5.0f, {1, 0.5f, 0, 1}, {0.2f, 0.4f, 1, 1}});
  uint32_t seed = 7;
  std::vector<uint8_t> noise(61 * 37);
  for (uint8_t& a : noise) {
    seed = seed * 1103515245u + 12345u;
    a = (seed >> 16) % 10 < 3 ? static_cast<uint8_t>(1 + (seed >> 8) % 255) : 0;
  }
  for (float border : {1.0f, 2.0f, 2.5f, 3.7f, 0.5f, -2.0f})
    cases.push_back({"noise", noise, 61, 37, border, {0, 1, 0, 1}, {1, 0, 1, 1}});

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", border " + std::to_string(c.border));
    qzGlyphStyle style;
    style.borderWidth = c.border;
    style.text = c.text;
    style.border = c.borderColour;
    const std::vector<uint32_t> fast = OutlineGlyphImage(c.alpha, c.width, c.height, style);
    const std::vector<uint32_t> disc = DiscOutline(c.alpha, c.width, c.height, style);
    ASSERT_EQ(fast.size(), disc.size());
    const auto differs = std::mismatch(fast.begin(), fast.end(), disc.begin());
    if (differs.first != fast.end()) {
      const size_t at = static_cast<size_t>(differs.first - fast.begin());
      ADD_FAILURE() << "texel (" << at % c.width << ", " << at / c.width << ") is " << std::hex << *differs.first
                    << ", the disc stamp gave " << *differs.second;
    }
    if (c.border == 10.0f) WritePngFile(TestPictureFolder() + "/glyph_border_100pt.png", fast, c.width, c.height);
  }
}
