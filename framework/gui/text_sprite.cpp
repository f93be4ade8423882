/*
 * Builds a font for a single text and draws that text scaled about the centre of its box. The
 * constructor measures the box once, and Draw lays the glyphs out at scale 1 before scaling each
 * rectangle.
 */
#include "framework/gui/text_sprite.h"

#include "framework/core/engine.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"

namespace {

constexpr float kBorder = 2.0f;

}  // namespace

qzTextSprite::qzTextSprite(const qzWideString& text, const qzWideString& faceName, int32_t size) : text_(text) {
  // An empty text still gets a font, made from a space; the width is measured from the real text.
  font_.reset(qzFont::CreateFromText(text.empty() ? qzWideString(u" ") : text, faceName, size, true, kBorder,
                                     qzColour{1.0f, 1.0f, 1.0f, 1.0f}, qzColour{0.0f, 0.0f, 0.0f, 1.0f}));
  // Without a font the size stays 0 and Draw does nothing.
  if (!font_) return;
  width_ = font_->Measure(text_);
  height_ = font_->Height();
}

// Defined here because unique_ptr needs the complete qzFont to delete it.
qzTextSprite::~qzTextSprite() = default;

void qzTextSprite::Draw(const qzVector2& topLeft, float scale, const qzColour& colour, qzShaderInstance* shader) {
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  if (!batcher || !font_) return;
  const float cx = topLeft.x + width_ * 0.5f;
  const float cy = topLeft.y + height_ * 0.5f;
  float penX = topLeft.x - font_->OffsetX();
  const float penY = topLeft.y - font_->OffsetY();
  for (char16_t c : text_) {
    const qzGlyph glyph = font_->GetGlyph(c);
    if (glyph.page) {
      const qzRect source{
          static_cast<float>(static_cast<int32_t>(glyph.x0)), static_cast<float>(static_cast<int32_t>(glyph.y0)),
          static_cast<float>(static_cast<int32_t>(glyph.x1)), static_cast<float>(static_cast<int32_t>(glyph.y1))};
      const float left = penX, top = penY;
      const float right = left + (source.right - source.left), bottom = top + (source.bottom - source.top);
      // Each edge keeps its distance from the centre, multiplied by the scale. With a box from 0
      // to 100 and scale 2, an edge at 10 moves to 50 + (10 - 50) * 2 = -30.
      const qzRect destination{cx + (left - cx) * scale, cy + (top - cy) * scale, cx + (right - cx) * scale,
                               cy + (bottom - cy) * scale};
      batcher->DrawSpriteStretched(glyph.page, source, destination, colour, shader);
    }
    // The pen advances unscaled, since the scale is applied to the finished layout, and a glyph
    // without a page still takes its space.
    penX += glyph.advance;
  }
}
