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
// The texel loops here and below go through raw pointers and plain
// comparisons: in the sanitised build the standard containers' accessors and
// std::max are not inlined, and the linker may call their unoptimised copies
// from other files, which made these loops most of a game session's start.
void MeasureExtent(qzGlyphPage& page) {
  int32_t width = 0, height = 0;
  const uint32_t* texels = page.texels.data();
  for (int32_t y = 0; y < page.height; ++y) {
    const uint32_t* row = texels + static_cast<size_t>(y) * page.width;
    for (int32_t x = 0; x < page.width; ++x) {
      if ((row[x] >> 24) == 0) continue;
      if (x > width) width = x;
      height = y;
    }
  }
  page.imageWidth = width;
  page.imageHeight = height;
}

}  // namespace

int32_t GlyphPageHeight(int32_t usedHeight) {
  int32_t h = kGlyphPageWidth;
  while (h / 2 > usedHeight) h /= 2;
  return h;
}

namespace {

void Blur(uint8_t* alpha, int32_t width, int32_t height, float& amount) {
  const int32_t passes = static_cast<int32_t>(amount + 0.99f);
  for (int32_t pass = 0; pass < passes; ++pass) {
    const float l = std::min(amount, 1.0f);
    for (int32_t y = 0; y < height; ++y) {
      const int32_t up = y > 0 ? y - 1 : 0, down = y + 1 < height ? y + 1 : height - 1;
      for (int32_t x = 0; x < width; ++x) {
        const int32_t left = x > 0 ? x - 1 : 0, right = x + 1 < width ? x + 1 : width - 1;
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

void Colour(const uint8_t* alpha, size_t count, const qzColour& text, uint32_t* out) {
  const uint32_t colour = ColourBytes(text, 0);
  for (size_t i = 0; i < count; ++i) out[i] = colour | (static_cast<uint32_t>(alpha[i]) << 24);
}

// Writes every texel of out.
void Outline(const uint8_t* alpha, int32_t width, int32_t height, const qzGlyphStyle& style, uint32_t* out) {
  uint32_t ramp[256];
  for (int k = 0; k < 256; ++k) {
    const float t = static_cast<float>(k) / 255.0f;
    const qzColour& a = style.border;
    const qzColour& b = style.text;
    const qzColour mixed{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
    ramp[k] = ColourBytes(mixed, 255);
  }
  ramp[0] = 0;
  const size_t count = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < count; ++i) out[i] = ramp[alpha[i]];

  // An empty texel within the radius of a covered one takes the border
  // colour, its alpha the largest of weight(distance) x coverage over the
  // covered texels around it. The weight only falls with distance, so a
  // covered texel whose neighbour towards the empty one covers at least as
  // much never decides it: that neighbour is nearer and as strong. Each
  // covered texel therefore spreads only towards the sides where its
  // neighbour covers less, which leaves the inside of the strokes and most
  // of the disc alone and gives the same texels as the whole disc would.
  const float border = style.borderWidth;
  if (!(border >= 1.0f)) return;  // no empty texel lies within the radius
  const float radiusSquared = border * border;
  const int32_t reach = static_cast<int32_t>(std::min(border, static_cast<float>(std::max(width, height))));
  int32_t farthest = 0;  // the largest squared distance within the radius
  while (farthest <= 2 * reach * reach && !(static_cast<float>(farthest + 1) > radiusSquared)) ++farthest;
  std::vector<uint32_t> weight(static_cast<size_t>(farthest) + 1);
  for (int32_t d2 = 0; d2 <= farthest; ++d2) {
    const float j = std::clamp(border - std::sqrt(static_cast<float>(d2)), 0.0f, 1.0f);
    weight[static_cast<size_t>(d2)] = static_cast<uint32_t>(std::lround(j * 255.0f));
  }
  const uint32_t borderColour = ColourBytes(style.border, 0);
  const uint32_t* weightOf = weight.data();
  for (int32_t y0 = 0; y0 < height; ++y0) {
    const uint8_t* row = &alpha[static_cast<size_t>(y0) * width];
    for (int32_t x0 = 0; x0 < width; ++x0) {
      const uint32_t a = row[x0];
      if (a == 0) continue;
      const bool left = x0 > 0 && row[x0 - 1] >= a;
      const bool right = x0 + 1 < width && row[x0 + 1] >= a;
      const bool up = y0 > 0 && row[x0 - width] >= a;
      const bool down = y0 + 1 < height && row[x0 + width] >= a;
      if (left && right && up && down) continue;
      const int32_t xa = left ? x0 : std::max(0, x0 - reach);
      const int32_t xb = right ? x0 : std::min(width - 1, x0 + reach);
      const int32_t ya = up ? y0 : std::max(0, y0 - reach);
      const int32_t yb = down ? y0 : std::min(height - 1, y0 + reach);
      for (int32_t y = ya; y <= yb; ++y) {
        const int32_t dy2 = (y - y0) * (y - y0);
        if (dy2 > farthest) continue;
        const size_t base = static_cast<size_t>(y) * width;
        for (int32_t x = xa; x <= xb; ++x) {
          const int32_t d2 = (x - x0) * (x - x0) + dy2;
          if (d2 > farthest || alpha[base + x] != 0) continue;
          const uint32_t spread = weightOf[d2] * a / 255;
          uint32_t& texel = out[base + x];
          const uint32_t alphaNow = texel >> 24;
          texel = borderColour | ((alphaNow > spread ? alphaNow : spread) << 24);
        }
      }
    }
  }
}

// Scratch the rasteriser keeps between fonts, which are made one after
// another: fresh memory of this size costs a page fault a page.
struct Scratch {
  std::vector<uint8_t> alpha;
  std::vector<uint32_t> texels;
  std::vector<uint32_t> spare;  // a page's texels, given back once its texture is made
};
thread_local Scratch t_scratch;

}  // namespace

uint32_t EmptyGlyphTexel(const qzGlyphStyle& style) {
  return style.borderWidth != 0.0f ? 0u : ColourBytes(style.text, 0);
}

void qzRecycleGlyphTexels(std::vector<uint32_t>&& texels) {
  if (texels.capacity() > t_scratch.spare.capacity()) t_scratch.spare = std::move(texels);
}

void BlurGlyphAlpha(std::vector<uint8_t>& alpha, int32_t width, int32_t height, float& amount) {
  Blur(alpha.data(), width, height, amount);
}

std::vector<uint32_t> ColourGlyphImage(const std::vector<uint8_t>& alpha, const qzColour& text) {
  std::vector<uint32_t> texels(alpha.size());
  Colour(alpha.data(), alpha.size(), text, texels.data());
  return texels;
}

std::vector<uint32_t> OutlineGlyphImage(const std::vector<uint8_t>& alpha, int32_t width, int32_t height,
                                        const qzGlyphStyle& style) {
  std::vector<uint32_t> out(alpha.size());
  Outline(alpha.data(), width, height, style, out.data());
  return out;
}

std::vector<qzGlyphPageLayout> LayoutGlyphPages(sysFontFace& face, const qzWideString& characters,
                                                const qzGlyphStyle& style) {
  const float p = style.padding;
  std::vector<qzGlyphPageLayout> layouts(1);
  std::vector<int32_t> usedHeights(1, 0);
  float x = style.borderWidth, y = style.borderWidth;
  for (char16_t c : characters) {
    const sysGlyphExtent extent = face.Extent(c);
    const float cx = static_cast<float>(extent.width), cy = static_cast<float>(extent.height);
    const float rowStep = cy + 2.0f * p + static_cast<float>(extent.height / 2);
    if (x + cx + p + 2.0f > kGlyphPageWidth) {
      x = p;
      // An empty texel row between rows: filtering at a cell's bottom edge
      // reads the row below it.
      y += rowStep + 1.0f;
    }
    // A row that would end below the page goes to a fresh page instead.
    if (y + rowStep > kGlyphPageWidth && !layouts.back().placed.empty()) {
      layouts.emplace_back();
      usedHeights.push_back(0);
      x = style.borderWidth;
      y = style.borderWidth;
    }
    qzGlyphPageLayout& layout = layouts.back();
    layout.placed.push_back({c, static_cast<int32_t>(x), static_cast<int32_t>(y)});
    qzGlyphCell cell;
    cell.character = c;
    cell.x0 = x - p;
    cell.y0 = y - p;
    cell.x1 = cell.x0 + cx + 2.0f * p;
    cell.y1 = cell.y0 + rowStep;
    cell.advance = cx;
    layout.cells.push_back(cell);
    usedHeights.back() = static_cast<int32_t>(y + rowStep);
    x += cx + 2.0f * p + 4.0f;
  }
  if (layouts.back().placed.empty()) layouts.pop_back();
  for (size_t i = 0; i < layouts.size(); ++i) {
    qzGlyphPageLayout& layout = layouts[i];
    layout.height = GlyphPageHeight(usedHeights[i]);
    // A glyph larger than a page (a huge size, or a font that lies about
    // its box) is cut at the page's edge: a cell never reaches past its texels.
    for (qzGlyphCell& cell : layout.cells) {
      cell.x1 = std::min(cell.x1, static_cast<float>(kGlyphPageWidth));
      cell.y1 = std::min(cell.y1, static_cast<float>(layout.height));
    }
  }
  return layouts;
}

qzGlyphPage DrawGlyphPage(sysFontFace& face, const qzGlyphPageLayout& layout, const qzGlyphStyle& style,
                          float blurGiven) {
  // Each glyph is drawn, blurred and outlined alone, in an image around its
  // cell wide enough for the blur and the border to fade out, and only its
  // cell goes onto the page: ink that reaches past a glyph's cell (accents
  // above the face's ascent, overhangs) showed as specks in the glyph drawn
  // from the neighbouring cell. Texels outside every cell stay empty.
  const int32_t passes = std::max(0, static_cast<int32_t>(blurGiven + 0.99f));
  const float border = style.borderWidth > 0.0f ? std::min(style.borderWidth, 1.0f * kGlyphPageWidth) : 0.0f;
  const int32_t reach = 4 * passes + static_cast<int32_t>(std::ceil(border)) + 2;
  const uint32_t empty = EmptyGlyphTexel(style);
  qzGlyphPage page;
  page.height = layout.height;
  page.texels = std::move(t_scratch.spare);
  // Written once: a resize would zero the new texels before the fill.
  page.texels.assign(static_cast<size_t>(kGlyphPageWidth) * page.height, empty);
  for (size_t i = 0; i < layout.placed.size(); ++i) {
    const qzPlacedGlyph& placed = layout.placed[i];
    const qzGlyphCell& cell = layout.cells[i];
    // The texels the text drawer shows: the cell cut to whole texels.
    const int32_t cx0 = std::max(0, static_cast<int32_t>(cell.x0)), cy0 = std::max(0, static_cast<int32_t>(cell.y0));
    const int32_t cx1 = static_cast<int32_t>(cell.x1), cy1 = static_cast<int32_t>(cell.y1);
    if (cx1 <= cx0 || cy1 <= cy0) continue;
    const int32_t rx0 = std::max(0, cx0 - reach), ry0 = std::max(0, cy0 - reach);
    const int32_t rx1 = std::min(kGlyphPageWidth, cx1 + reach), ry1 = std::min(page.height, cy1 + reach);
    const int32_t rw = rx1 - rx0, rh = ry1 - ry0;
    const size_t area = static_cast<size_t>(rw) * rh;
    t_scratch.alpha.assign(area, 0);
    face.Draw(placed.character, placed.x - rx0, placed.y - ry0, t_scratch.alpha.data(), rw, rh);
    float amount = blurGiven;
    Blur(t_scratch.alpha.data(), rw, rh, amount);
    t_scratch.texels.resize(area);
    if (style.borderWidth != 0.0f) Outline(t_scratch.alpha.data(), rw, rh, style, t_scratch.texels.data());
    else Colour(t_scratch.alpha.data(), area, style.text, t_scratch.texels.data());
    for (int32_t row = cy0; row < cy1; ++row) {
      std::copy_n(&t_scratch.texels[static_cast<size_t>(row - ry0) * rw + (cx0 - rx0)], cx1 - cx0,
                  &page.texels[static_cast<size_t>(row) * kGlyphPageWidth + cx0]);
    }
  }
  MeasureExtent(page);
  page.cells = layout.cells;
  return page;
}

std::vector<qzGlyphPage> RasteriseGlyphPages(sysFontFace& face, const qzWideString& characters,
                                             const qzGlyphStyle& style, float& blurAmount) {
  std::vector<qzGlyphPage> pages;
  for (const qzGlyphPageLayout& layout : LayoutGlyphPages(face, characters, style))
    pages.push_back(DrawGlyphPage(face, layout, style, blurAmount));
  // Every page of one rasterisation gets the same passes, which use the amount up.
  if (!pages.empty()) Blur(nullptr, 0, 0, blurAmount);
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
