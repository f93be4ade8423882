// The glyph rasteriser behind qzFont: lays characters out in rows on pages
// 2048 texels wide, draws them with the platform's face, softens them with
// the blur passes and surrounds them with the outline, giving the texels each
// page's texture is loaded from.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/maths/small_types.h"

class sysFontFace;

constexpr int32_t kGlyphPageWidth = 2048;

// Where one character sits on its page, in texels, and how far it moves the pen.
struct qzGlyphCell {
  char16_t character = 0;
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  float advance = 0.0f;
};

struct qzGlyphPage {
  int32_t width = kGlyphPageWidth;
  int32_t height = 0;
  int32_t imageWidth = 0;        // largest column holding a visible texel
  int32_t imageHeight = 0;       // largest row holding a visible texel
  std::vector<uint32_t> texels;  // 0xAARRGGBB, top row first
  std::vector<qzGlyphCell> cells;
};

struct qzGlyphStyle {
  float padding = 0.0f;      // room kept around every cell (the font's offsets)
  float borderWidth = 0.0f;  // outline radius; 0 draws no outline
  qzColour text{1.0f, 1.0f, 1.0f, 1.0f};
  qzColour border{0.0f, 0.0f, 0.0f, 1.0f};
};

// Rasterises the characters in order, in rows one empty texel apart. Rows
// that would run past a page's 2048 rows start a new page, so no glyph is
// drawn off its page. A cell holds its own glyph only (blurred and outlined
// as if alone on the page), and texels outside every cell are empty. The
// blur amount is consumed by the passes made.
std::vector<qzGlyphPage> RasteriseGlyphPages(sysFontFace& face, const qzWideString& characters,
                                             const qzGlyphStyle& style, float& blurAmount);
// Where the glyphs of one rasterisation go, page by page: the pen's walk over
// the characters' extents alone, so a font knows every cell, advance and
// page height before any glyph is drawn. Cells are already cut to their page.
struct qzPlacedGlyph {
  char16_t character;
  int32_t x, y;  // where the character is drawn
};
struct qzGlyphPageLayout {
  std::vector<qzPlacedGlyph> placed;
  std::vector<qzGlyphCell> cells;
  int32_t height = 0;  // the page's texel rows
};
std::vector<qzGlyphPageLayout> LayoutGlyphPages(sysFontFace& face, const qzWideString& characters,
                                                const qzGlyphStyle& style);
// Draws one laid-out page with the passes of the blur amount the whole
// rasterisation was given; the amount itself is spent by the caller. The
// texels come from the thread's recycled page (qzRecycleGlyphTexels).
qzGlyphPage DrawGlyphPage(sysFontFace& face, const qzGlyphPageLayout& layout, const qzGlyphStyle& style,
                          float blurGiven);
// What a page holds where no glyph is: the text colour without alpha, or
// nothing at all around bordered glyphs, as the texels around a glyph hold.
// Filtering at a cell's edge reads it.
uint32_t EmptyGlyphTexel(const qzGlyphStyle& style);
// Keeps a page's texels for the next page of this thread to fill.
void qzRecycleGlyphTexels(std::vector<uint32_t>&& texels);

// One character alone in an image the size of its cell, the cell at (0, 0):
// what a character found missing later costs. No blur is applied.
qzGlyphPage RasteriseGlyphCell(sysFontFace& face, char16_t character, const qzGlyphStyle& style);

// The smallest power of two above the used height, at most 2048.
int32_t GlyphPageHeight(int32_t usedHeight);

// Blur passes over an alpha image: truncate(amount + 0.99) passes, each of
// weight min(amount, 1), updated texels feeding the ones after them.
void BlurGlyphAlpha(std::vector<uint8_t>& alpha, int32_t width, int32_t height, float& amount);

// Texels in the text colour with the alpha image as their alpha.
std::vector<uint32_t> ColourGlyphImage(const std::vector<uint8_t>& alpha, const qzColour& text);

// The alpha image drawn opaque through the text-to-border ramp, with the
// border colour spread borderWidth texels around every covered texel.
std::vector<uint32_t> OutlineGlyphImage(const std::vector<uint8_t>& alpha, int32_t width, int32_t height,
                                        const qzGlyphStyle& style);
