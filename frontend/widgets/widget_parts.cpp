// The widget parts: placement in scrolled parents, images, texts and mouse
// regions.
#include "frontend/widgets/widget_parts.h"

#include <cmath>

#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "frontend/widgets/scroll_area.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"

// Climbs through all enclosing scroll areas by recursion. A widget at (10, 20) in an area at (100,
// 50) scrolled by (0, -30) is at (110, 40) on the screen.
qzVector2 qzWidgetPlacement::GetAbsolutePosition() const {
  qzVector2 p{x, y};
  if (parent) {
    const qzVector2 base = parent->placement.GetAbsolutePosition();
    const qzVector2 offset = parent->GetScrollOffset();
    p.x += base.x + offset.x;
    p.y += base.y + offset.y;
  }
  return p;
}

qzVector2 qzWidgetPlacement::GetDrawPosition() const { return ToDrawPosition(qzVector2{x, y}); }

// Drawing coordinates start at the corner of the parent's clip rectangle, so the cut is subtracted
// and the scroll offset added: y 50 with a cut of 5 and an offset of -30 gives 15. Without a
// parent they are screen coordinates already.
qzVector2 qzWidgetPlacement::ToDrawPosition(const qzVector2& point) const {
  if (!parent) return point;
  const qzVector2 offset = parent->GetScrollOffset();
  return qzVector2{point.x - parent->clipCutX + offset.x, point.y - parent->clipCutY + offset.y};
}

qzVector2 qzWidgetPlacement::DrawToScreen(const qzVector2& point) const {
  if (!parent) return point;
  return qzVector2{point.x + parent->clipLeft, point.y + parent->clipTop};
}

// With a clip from 100 to 300, a widget at y 90 and 40 high becomes 100 to 130. One wholly outside
// gets a negative height: at y 40 it runs from 100 to 80. The horizontal extent is left as it is.
qzRect qzWidgetPlacement::ClipToParent(const qzVector2& position, const qzVector2& size) const {
  qzVector2 top = position;
  qzVector2 extent = size;
  if (parent) {
    if (top.y < parent->clipTop) {
      extent.y -= parent->clipTop - top.y;
      top.y = parent->clipTop;
    }
    const float bottom = top.y + extent.y;
    if (bottom > parent->clipBottom) extent.y -= bottom - parent->clipBottom;
  }
  return MakeRect(top, extent);
}

bool qzWidgetPlacement::IsParentDragging() const { return parent && parent->thumbDragging; }

// Taking the absolute value doubles the rate, so the default speed of 4 pulses about every 0.79 s.
// Without an engine the sine is 0 and the result is pulseMin.
float qzColourStyle::PulseAlpha() const {
  const float running = g_engine ? g_engine->timeInState : 0.0f;
  float alpha = std::fabs(std::sin(pulseSpeed * running));
  if (alpha < pulseMin) alpha = pulseMin;
  if (alpha > pulseMax) alpha = pulseMax;
  return alpha;
}

qzNewImage::qzNewImage(const qzNewImage& other) : qzColourStyle(other) {
  texture = other.texture;
  ownsTexture = other.ownsTexture;
  if (texture && ownsTexture) {
    // An owned texture is cloned because both destructors would otherwise delete the same object.
    // A borrowed one is shared as a plain pointer.
    texture = other.texture->Clone();
    // A texture that cannot hand out a second handle stays its source's.
    if (texture == other.texture) ownsTexture = 0;
  }
}

qzNewImage& qzNewImage::operator=(const qzNewImage& other) {
  // Needed because releasing first would delete the very texture that is to be cloned.
  if (this == &other) return *this;
  ReleaseTexture();
  static_cast<qzColourStyle&>(*this) = other;
  texture = other.texture;
  ownsTexture = other.ownsTexture;
  if (texture && ownsTexture) {
    texture = other.texture->Clone();
    if (texture == other.texture) ownsTexture = 0;
  }
  return *this;
}

qzNewImage::~qzNewImage() { ReleaseTexture(); }

// The old texture is released while ownsTexture still describes it; only then does the flag turn
// to owned for the new one. If there is no video object the pointer stays null and Draw fills a
// solid rectangle.
void qzNewImage::LoadTexture(const qzWideString& fileName) {
  ReleaseTexture();
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  texture = video ? video->LoadTexture(fileName) : nullptr;
  ownsTexture = 1;
}

void qzNewImage::ReleaseTexture() {
  // A borrowed texture is only forgotten, not deleted.
  if (texture && ownsTexture) delete texture;
  texture = nullptr;
}

void qzNewImage::Draw(const qzVector2& position, const qzVector2& size) const {
  if (!visible || !g_engine) return;
  qzSpriteBatcher* batcher = g_engine->SpriteBatcher();
  if (!batcher) return;
  qzColour colour{r, g, b, a};
  if (pulsing) colour.a = PulseAlpha();
  const qzRect rect = MakeRect(position, size);
  if (texture) {
    const qzRect source{0.0f, 0.0f, texture->GetImageWidth(), texture->GetImageHeight()};
    batcher->DrawSpriteStretched(texture, source, rect, colour, batcher->AlphaShader());
  } else {
    batcher->DrawRectAligned(rect, 0, colour, batcher->AlphaShader());
  }
}

// The default font is looked up once. A text built before the engine exists has none, measures 0
// and draws nothing until SetFont is called.
qzNewText::qzNewText() { font = g_engine ? g_engine->DefaultFont() : nullptr; }

void qzNewText::SetColour(const qzColour& colour) {
  qzColourStyle::SetColour(colour.r, colour.g, colour.b, colour.a);
  current = colour;
}

void qzNewText::SetPositionInRow(float x, float y, float rowHeight) {
  offsetX = x;
  // A quarter of the spare height goes above the text, cut to whole pixels: a row of 30 with a
  // line height of 20 gives 2.5, so 2.
  offsetY = y + std::trunc((rowHeight - static_cast<float>(LineHeight())) / 4.0f);
}

int32_t qzNewText::LineHeight() const { return font ? static_cast<int32_t>(font->Height()) : 0; }

float qzNewText::Measure(const qzWideString& value) const { return font ? font->Measure(value) : 0.0f; }

// Also advances the fade, so it expects one call per frame. Alpha climbs by 0.5 a second, two
// seconds from 0 to 1, and stops at the target; a drawn alpha above the target is not lowered.
void qzNewText::Draw(const qzVector2& position) {
  if (!visible) return;
  if (pulsing) {
    current = qzColour{r, g, b, PulseAlpha()};
  } else if (current.a < a) {
    const float dt = g_engine ? g_engine->FrameTime() : 0.0f;
    current.a += 0.5f * dt;
    if (current.a > a) current.a = a;
  }
  if (!font || !g_engine || !g_engine->SpriteBatcher()) return;
  qzSpriteBatcher* batcher = g_engine->SpriteBatcher();
  batcher->DrawTextAligned(text, font, qzVector2{position.x + offsetX, position.y + offsetY}, 0, current,
                           batcher->AlphaShader(), shadow != 0);
}

// held follows the button's state, while clicked and rightClicked last for the frame of the press.
// The widget must call this every frame or old flags remain.
void qzInputRegion::Update(const qzRect& rect) {
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!input) return;
  const qzIntPoint mouse = input->MousePosition();
  const qzVector2 p{static_cast<float>(mouse.x), static_cast<float>(mouse.y)};
  const bool leftHeld = input->Held(kInputMouseButton0);
  const bool leftDown = input->Pressed(kInputMouseButton0);
  const bool rightDown = input->Pressed(kInputMouseButton0 + 1);
  if (rect.Contains(p)) {
    hovered = 1;
    pressedOutside = 0;
    held = leftHeld;
    clicked = leftDown;
    rightClicked = rightDown;
    if (autoRepeat && leftHeld) {
      const float dt = g_engine->FrameTime();
      holdTime += dt;
      // After 1.5 s of holding, a click is reported when repeatTime is zero and again when it
      // passes 0.15 s, which puts it back to zero.
      if (holdTime > 1.5f) {
        if (repeatTime == 0.0f) clicked = 1;
        repeatTime += dt;
        if (repeatTime > 0.15f) {
          repeatTime = 0.0f;
          clicked = 1;
        }
      }
    }
  } else {
    // Set only in the frame the left button goes down outside the rectangle; text fields use it to
    // give up the focus.
    pressedOutside = leftDown;
    hovered = held = clicked = rightClicked = 0;
  }
  // Only letting go resets the timers, so sliding off the rectangle and back with the button held
  // resumes the earlier count.
  if (!leftHeld) holdTime = repeatTime = 0.0f;
  area = rect;
}

void qzInputRegion::Clear() {
  // autoRepeat is a setting of the widget rather than mouse state, so it survives the reset.
  const uint8_t repeat = autoRepeat;
  *this = qzInputRegion();
  autoRepeat = repeat;
}

float& HoverSoundTimer() {
  // Starts well above the 0.1 s threshold, so the first hover sound is not held back. Callers get
  // a reference and share this one value.
  static float timer = 10.0f;
  return timer;
}
