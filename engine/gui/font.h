// qzFont, a TrueType face rendered at one pixel size, from which text is
// drawn and measured.
//
// Temporary stand-in: it keeps the face, size and colours but rasterises no
// glyphs and measures every text as empty; the real font replaces this file.
#pragma once

#include <cstdint>

#include "engine/core/wide_string.h"
#include "engine/maths/small_types.h"

class qzFont {
 public:
  qzFont(const qzWideString& faceName, int32_t size, bool bold);
  virtual ~qzFont();

  // Flags 1, 2, 4, 8 and 16 select the lower-case, upper-case, digit,
  // punctuation and extended character sets.
  static qzFont* CreateWithSets(uint32_t flags, const qzWideString& faceName, int32_t size, bool bold,
                                float blurAmount, float borderWidth, const qzColour& textColour,
                                const qzColour& borderColour);

  float Measure(const qzWideString& text);

  const qzWideString& FaceName() const { return faceName_; }
  int32_t Size() const { return size_; }

 private:
  qzWideString faceName_;
  int32_t size_;
  bool bold_;
  float blurAmount_ = 0.0f;
  float borderWidth_ = 0.0f;
  qzColour textColour_{1.0f, 1.0f, 1.0f, 1.0f};
  qzColour borderColour_{0.0f, 0.0f, 0.0f, 1.0f};
};
