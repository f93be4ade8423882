// qzTextSprite, a caption of the animated menus: one text in its own font
// (white with a black border, like the default font), measured as a box and
// drawn scaled about the box's centre. The glyph pages are the font's, so
// the caption survives a device reset as every font does.
#pragma once

#include <memory>

#include "engine/core/wide_string.h"
#include "engine/maths/small_types.h"

class qzFont;
class qzShaderInstance;

class qzTextSprite {
 public:
  qzTextSprite(const qzWideString& text, const qzWideString& faceName, int32_t size);
  ~qzTextSprite();
  qzTextSprite(const qzTextSprite&) = delete;
  qzTextSprite& operator=(const qzTextSprite&) = delete;

  // The box's size in pixels at scale 1.
  float Width() const { return width_; }
  float Height() const { return height_; }
  const qzWideString& Text() const { return text_; }

  // The text with its box's top-left corner at the point, scaled by scale
  // about the box's centre.
  void Draw(const qzVector2& topLeft, float scale, const qzColour& colour, qzShaderInstance* shader);

 private:
  qzWideString text_;
  std::unique_ptr<qzFont> font_;
  float width_ = 0.0f;
  float height_ = 0.0f;
};
