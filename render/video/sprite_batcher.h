// qzSpriteBatcher, which draws sprites and text in screen space through the
// video object.
//
// Temporary stand-in: it accepts the engine's text calls and draws nothing;
// the real batcher replaces this file.
#pragma once

#include <cstdint>

#include "engine/core/wide_string.h"
#include "engine/maths/small_types.h"

class qzFont;
class qzShaderInstance;
class qzVideo;

class qzSpriteBatcher {
 public:
  explicit qzSpriteBatcher(qzVideo* video) : video_(video) {}
  virtual ~qzSpriteBatcher() = default;

  // The text at position relative to the screen corner the anchor flags name.
  void DrawTextAligned(const qzWideString& text, qzFont* font, const qzVector2& position, uint32_t anchor,
                       const qzColour& colour, qzShaderInstance* shader, bool shadow) {
    (void)text, (void)font, (void)position, (void)anchor, (void)colour, (void)shader, (void)shadow;
  }
  // The shader of alpha-blended sprites ("qzSprite_Alpha.QZS").
  qzShaderInstance* AlphaShader() const { return nullptr; }
  qzVideo* Video() const { return video_; }

 private:
  qzVideo* video_;
};
