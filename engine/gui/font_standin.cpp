// Temporary stand-in for the font (see font.h).
#include "engine/gui/font.h"

qzFont::qzFont(const qzWideString& faceName, int32_t size, bool bold) : faceName_(faceName), size_(size), bold_(bold) {}

qzFont::~qzFont() = default;

// The public constructor leaves blur, border and colours at the header's defaults, so they are set
// here through the private fields. The object comes from new and its pointer is handed to the
// caller.
qzFont* qzFont::CreateWithSets(uint32_t, const qzWideString& faceName, int32_t size, bool bold, float blurAmount,
                               float borderWidth, const qzColour& textColour, const qzColour& borderColour) {
  qzFont* font = new qzFont(faceName, size, bold);
  font->blurAmount_ = blurAmount;
  font->borderWidth_ = borderWidth;
  font->textColour_ = textColour;
  font->borderColour_ = borderColour;
  return font;
}

float qzFont::Measure(const qzWideString&) { return 0.0f; }
