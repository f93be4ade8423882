// Fonts made from arbitrary bytes, driven through our own code: the face
// lookup by family name, the face's metrics and extents, the glyph pages
// (layout, drawing of FreeType's bitmaps at fuzzed offsets, blur and
// outline) and the font's measuring of text.
//
// Input: a point size byte, a style byte (bit 0 bold, bits 1-2 border width,
// bits 3-4 blur passes), a character count n (at most 32), n UTF-16 units,
// then the font file. FreeType opens faces only from files here, so the
// font part goes to a temporary file; nothing else touches the disk.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "render/text/font.h"
#include "render/text/glyph_rasteriser.h"
#include "sys/font_face.h"
#include "sys/font_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1 << 20)) return 0;
  const int32_t points = 1 + data[0] % 48;
  const bool bold = data[1] & 1;
  const float border = static_cast<float>((data[1] >> 1) & 3);
  const float blur = static_cast<float>((data[1] >> 3) & 3) * 0.75f;
  const size_t count = data[2] % 33;
  if (size < 3 + 2 * count) return 0;
  qzWideString text;
  for (size_t i = 0; i < count; ++i) text.push_back(static_cast<char16_t>(data[3 + 2 * i] | (data[4 + 2 * i] << 8)));
  const uint8_t* font = data + 3 + 2 * count;
  const size_t fontSize = size - 3 - 2 * count;

  static const std::string path = "/tmp/corvantis-font-fuzz-" + std::to_string(getpid()) + ".ttf";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(font, 1, fontSize, file);
  std::fclose(file);
  const std::vector<std::string> families = sysFontFileFamilies(path);
  for (const std::string& family : families)
    if (family.size() > 4 * 65536) __builtin_trap();  // names are 16-bit counted
  // Only the fuzzed file is registered, so a family it names is found there;
  // a face found elsewhere (fontconfig's substitute) is not what is fuzzed.
  if (families.empty() || !sysAddFontFile(path)) return 0;
  std::unique_ptr<sysFontFace> face = sysFontFace::Open(families[0], points * 96 / 72, bold);
  if (!face || face->FilePath() != path) return 0;
  if (face->CellHeight() < 0) __builtin_trap();

  qzGlyphStyle style;
  style.padding = border;
  style.borderWidth = border;
  float amount = blur;
  for (const qzGlyphPage& page : RasteriseGlyphPages(*face, text, style, amount)) {
    if (page.texels.size() != static_cast<size_t>(page.width) * static_cast<size_t>(page.height)) __builtin_trap();
    for (const qzGlyphCell& cell : page.cells)
      if (cell.x0 < 0 || cell.x1 > page.width || cell.y0 < 0 || cell.y1 > page.height) __builtin_trap();
  }
  if (!text.empty()) RasteriseGlyphCell(*face, text[0], style);

  // The font object over the same face: no video, so it measures only.
  std::unique_ptr<qzFont> measured(qzFont::Create(text, qzWideFromUtf8(families[0]), points, bold, blur, border,
                                                  qzColour{1, 1, 1, 1}, qzColour{0, 0, 0, 1}));
  // A lying font may give a glyph a negative advance; the width stays a number.
  const float width = measured->Measure(text);
  if (!std::isfinite(width)) __builtin_trap();
  const int32_t fit = measured->FitIndex(text, width * 0.5f, qzRange{0, static_cast<int32_t>(text.size())});
  if (fit < 0 || fit > static_cast<int32_t>(text.size())) __builtin_trap();
  return 0;
}
