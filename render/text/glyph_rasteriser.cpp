#include "render/text/glyph_rasteriser.h"

#include <algorithm>
#include <cmath>

#include "sys/font_face.h"

namespace {

uint32_t ColourBytes(const qzColour& c, uint32_t alpha) {
  const auto byte = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f)) & 0xFF; };
  return (alpha << 24) | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

// The texels' extent: the largest column and row that hold a visible texel.
void MeasureExtent(qzGlyphPage& page) {
  page.imageWidth = page.imageHeight = 0;
  for (int32_t y = 0; y < page.height; ++y) {
    const uint32_t* row = &page.texels[static_cast<size_t>(y) * page.width];
    for (int32_t x = 0; x < page.width; ++x) {
      if ((row[x] >> 24) == 0) continue;
      page.imageWidth = std::max(page.imageWidth, x);
      page.imageHeight = std::max(page.imageHeight, y);
    }
  }
}

struct PlacedGlyph {
  char16_t character;
  int32_t x, y;  // where the character is drawn
};

struct PageLayout {
  std::vector<PlacedGlyph> placed;
  std::vector<qzGlyphCell> cells;
  int32_t usedHeight = 0;
};

}  // namespace

int32_t GlyphPageHeight(int32_t usedHeight) {
  int32_t h = kGlyphPageWidth;
  while (h / 2 > usedHeight) h /= 2;
  return h;
}

void BlurGlyphAlpha(std::vector<uint8_t>& alpha, int32_t width, int32_t height, float& amount) {
  const int32_t passes = static_cast<int32_t>(amount + 0.99f);
  for (int32_t pass = 0; pass < passes; ++pass) {
    const float l = std::min(amount, 1.0f);
    for (int32_t y = 0; y < height; ++y) {
      const int32_t up = std::max(y - 1, 0), down = std::min(y + 1, height - 1);
      for (int32_t x = 0; x < width; ++x) {
        const int32_t left = std::max(x - 1, 0), right = std::min(x + 1, width - 1);
        const size_t at = static_cast<size_t>(y) * width + x;
        const int32_t sum = alpha[static_cast<size_t>(up) * width + x] + alpha[static_cast<size_t>(down) * width + x] +
                            alpha[static_cast<size_t>(y) * width + left] +
                            alpha[static_cast<size_t>(y) * width + right];
        const int32_t spread = static_cast<int32_t>(l * static_cast<float>(sum) + static_cast<float>(alpha[at]));
        alpha[at] = static_cast<uint8_t>(static_cast<int32_t>(static_cast<float>(spread) / (4.0f * l + 1.0f)));
      }
    }
    amount -= l;
  }
}

std::vector<uint32_t> ColourGlyphImage(const std::vector<uint8_t>& alpha, const qzColour& text) {
  std::vector<uint32_t> texels(alpha.size());
  const uint32_t colour = ColourBytes(text, 0);
  for (size_t i = 0; i < alpha.size(); ++i) texels[i] = colour | (static_cast<uint32_t>(alpha[i]) << 24);
  return texels;
}

std::vector<uint32_t> OutlineGlyphImage(const std::vector<uint8_t>& alpha, int32_t width, int32_t height,
                                        const qzGlyphStyle& style) {
  std::vector<uint32_t> out(alpha.size(), 0);
  uint32_t ramp[256];
  for (int k = 0; k < 256; ++k) {
    const float t = static_cast<float>(k) / 255.0f;
    const qzColour& a = style.border;
    const qzColour& b = style.text;
    const qzColour mixed{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
    ramp[k] = ColourBytes(mixed, 255);
  }
  const float border = style.borderWidth;
  const uint32_t borderColour = ColourBytes(style.border, 0);
  for (int32_t y0 = 0; y0 < height; ++y0) {
    for (int32_t x0 = 0; x0 < width; ++x0) {
      const uint32_t a = alpha[static_cast<size_t>(y0) * width + x0];
      if (a == 0) continue;
      out[static_cast<size_t>(y0) * width + x0] = ramp[a];
      const int32_t xa = std::max(0, static_cast<int32_t>(static_cast<float>(x0) - border));
      const int32_t xb = std::min(width - 1, static_cast<int32_t>(static_cast<float>(x0) + border));
      const int32_t ya = std::max(0, static_cast<int32_t>(static_cast<float>(y0) - border));
      const int32_t yb = std::min(height - 1, static_cast<int32_t>(static_cast<float>(y0) + border));
      for (int32_t y = ya; y <= yb; ++y) {
        for (int32_t x = xa; x <= xb; ++x) {
          const size_t at = static_cast<size_t>(y) * width + x;
          if (alpha[at] != 0 || (out[at] >> 24) == 255) continue;
          const int32_t d2 = (x - x0) * (x - x0) + (y - y0) * (y - y0);
          if (static_cast<float>(d2) > border * border) continue;
          const float j = std::clamp(border - std::sqrt(static_cast<float>(d2)), 0.0f, 1.0f);
          const uint32_t spread = static_cast<uint32_t>(std::lround(j * 255.0f)) * a / 255;
          out[at] = borderColour | (std::max(out[at] >> 24, spread) << 24);
        }
      }
    }
  }
  return out;
}

std::vector<qzGlyphPage> RasteriseGlyphPages(sysFontFace& face, const qzWideString& characters,
                                             const qzGlyphStyle& style, float& blurAmount) {
  const float p = style.padding;
  std::vector<PageLayout> layouts(1);
  float x = style.borderWidth, y = style.borderWidth;
  for (char16_t c : characters) {
    const sysGlyphExtent extent = face.Extent(c);
    const float cx = static_cast<float>(extent.width), cy = static_cast<float>(extent.height);
    const float rowStep = cy + 2.0f * p + static_cast<float>(extent.height / 2);
    if (x + cx + p + 2.0f > kGlyphPageWidth) {
      x = p;
      y += rowStep;
    }
    // A row that would end below the page goes to a fresh page instead.
    if (y + rowStep > kGlyphPageWidth && !layouts.back().placed.empty()) {
      layouts.emplace_back();
      x = style.borderWidth;
      y = style.borderWidth;
    }
    PageLayout& layout = layouts.back();
    layout.placed.push_back({c, static_cast<int32_t>(x), static_cast<int32_t>(y)});
    qzGlyphCell cell;
    cell.character = c;
    cell.x0 = x - p;
    cell.y0 = y - p;
    cell.x1 = cell.x0 + cx + 2.0f * p;
    cell.y1 = cell.y0 + rowStep;
    cell.advance = cx;
    layout.cells.push_back(cell);
    layout.usedHeight = static_cast<int32_t>(y + rowStep);
    x += cx + 2.0f * p + 4.0f;
  }

  std::vector<qzGlyphPage> pages;
  const float blurGiven = blurAmount;
  for (PageLayout& layout : layouts) {
    if (layout.placed.empty()) continue;
    qzGlyphPage page;
    page.height = GlyphPageHeight(layout.usedHeight);
    std::vector<uint8_t> alpha(static_cast<size_t>(kGlyphPageWidth) * page.height, 0);
    for (const PlacedGlyph& placed : layout.placed)
      face.Draw(placed.character, placed.x, placed.y, alpha.data(), kGlyphPageWidth, page.height);
    // Every page of one rasterisation gets the same passes.
    blurAmount = blurGiven;
    BlurGlyphAlpha(alpha, kGlyphPageWidth, page.height, blurAmount);
    page.texels = style.borderWidth != 0.0f ? OutlineGlyphImage(alpha, kGlyphPageWidth, page.height, style)
                                            : ColourGlyphImage(alpha, style.text);
    MeasureExtent(page);
    page.cells = std::move(layout.cells);
    // A glyph larger than a page (a huge size, or a font that lies about its
    // box) is cut at the page's edge: a cell never reaches past its texels.
    for (qzGlyphCell& cell : page.cells) {
      cell.x1 = std::min(cell.x1, static_cast<float>(kGlyphPageWidth));
      cell.y1 = std::min(cell.y1, static_cast<float>(page.height));
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

qzGlyphPage RasteriseGlyphCell(sysFontFace& face, char16_t character, const qzGlyphStyle& style) {
  const float p = style.padding;
  const sysGlyphExtent extent = face.Extent(character);
  qzGlyphPage page;
  qzGlyphCell cell;
  cell.character = character;
  cell.x1 = static_cast<float>(extent.width) + 2.0f * p;
  cell.y1 = static_cast<float>(extent.height) + 2.0f * p + static_cast<float>(extent.height / 2);
  cell.advance = static_cast<float>(extent.width);
  // One glyph never needs more than a page, whatever size its font claims.
  cell.x1 = std::min(cell.x1, static_cast<float>(kGlyphPageWidth));
  cell.y1 = std::min(cell.y1, static_cast<float>(kGlyphPageWidth));
  page.width = std::max(1, static_cast<int32_t>(cell.x1));
  page.height = std::max(1, static_cast<int32_t>(cell.y1));
  std::vector<uint8_t> alpha(static_cast<size_t>(page.width) * page.height, 0);
  face.Draw(character, static_cast<int32_t>(p), static_cast<int32_t>(p), alpha.data(), page.width, page.height);
  page.texels = style.borderWidth != 0.0f ? OutlineGlyphImage(alpha, page.width, page.height, style)
                                          : ColourGlyphImage(alpha, style.text);
  MeasureExtent(page);
  page.cells.push_back(cell);
  return page;
}
