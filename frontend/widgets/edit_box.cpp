// qzNewEditBox: an appending text input with a label and a background picture.
#include <cmath>

#include "framework/core/engine.h"
#include "frontend/widgets/text_box.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"

// Shows a label and a text field, and lets the input system write into the field's text while the
// box is focused. A click found by HandleInput focuses the box through SetFocus, which hands the
// input system a pointer to typed; Return or numpad Enter sends the owner a state change.
// HandleInput then filters and shortens the text, so the limits are applied once per call and not
// at the moment of typing. Draw stores its position for the next hit test, so clicks are judged
// against the place last drawn.
qzNewEditBox::qzNewEditBox() { font = g_engine ? g_engine->DefaultFont() : nullptr; }

// The input system may still hold a pointer to typed, so it is withdrawn before the member is
// destroyed.
qzNewEditBox::~qzNewEditBox() { SetFocus(0); }

// As for the text field, a copy takes no typing until it is focused itself.
qzNewEditBox::qzNewEditBox(const qzNewEditBox& other) : qzNewWidget(other) { *this = other; }

qzNewEditBox& qzNewEditBox::operator=(const qzNewEditBox& other) {
  if (this == &other) return *this;
  // Releases this box's own typing target before typed is overwritten. capturing_ describes this
  // object's registration and so is not copied from other.
  SetFocus(0);
  qzNewWidget::operator=(other);
  label = other.label;
  fieldOffsetX = other.fieldOffsetX;
  fieldOffsetY = other.fieldOffsetY;
  background = other.background;
  lastDrawX = other.lastDrawX;
  lastDrawY = other.lastDrawY;
  font = other.font;
  typed = other.typed;
  keepFocus = other.keepFocus;
  locked = other.locked;
  blinkTime = other.blinkTime;
  blink = other.blink;
  filter = other.filter;
  maxLength = other.maxLength;
  maxWidth = other.maxWidth;
  entered = other.entered;
  savedText = other.savedText;
  focused = 0;
  return *this;
}

void qzNewEditBox::SetFocus(uint8_t on) {
  focused = on;
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  // capturing_ pairs one push with one removal, so calling SetFocus(1) twice registers typed only
  // once.
  if (on && !capturing_) {
    if (input) input->PushTextTarget(&typed);
    capturing_ = true;
  } else if (!on && capturing_) {
    if (input) input->RemoveTextTarget(&typed);
    capturing_ = false;
  }
}

void qzNewEditBox::SetLocked(uint8_t on) {
  locked = on;
  // Locking does not stop the typing; HandleInput puts this snapshot back on each call. New text
  // for a locked box therefore needs another SetLocked(1) after it is set.
  if (on) savedText = typed.text;
}

float qzNewEditBox::Measure(const qzWideString& value) const { return font ? font->Measure(value) : 0.0f; }

void qzNewEditBox::HandleInput(qzWidgetContext& context) {
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!input || !context.stack) return;
  if (!keepFocus && !focused) {
    // Drawn inside the parent's clip rectangle; the mouse is on the screen.
    const qzVector2 drawn = placement.DrawToScreen({lastDrawX, lastDrawY});
    const float x = std::trunc(drawn.x), y = std::trunc(drawn.y);
    const float lineHeight = font ? font->Height() : 0.0f;
    const qzRect labelRect{x, y, x + Measure(label), y + lineHeight};
    const float w = background ? background->GetImageWidth() : maxWidth;
    const float h = background ? background->GetImageHeight() : lineHeight;
    const qzRect fieldRect = MakeRect({x + fieldOffsetX, y + fieldOffsetY}, {w, h});
    const qzIntPoint at = input->MousePosition();
    const qzVector2 mouse{static_cast<float>(at.x), static_cast<float>(at.y)};
    if ((labelRect.Contains(mouse) || fieldRect.Contains(mouse)) && input->Pressed(kInputMouseButton0)) {
      SetFocus(1);
      context.stack->Push(this);
    }
  }
  if (focused && (input->Pressed(kKeyReturn) || input->Pressed(kKeyNumpadEnter))) {
    if (!keepFocus) {
      SetFocus(0);
      // Pops only when this box is on top; otherwise another widget would lose its place.
      if (IsFocusTop(context)) context.stack->Pop();
    }
    entered = 1;
    SendStateChanged(0, 1);
  }
  qzWideString& value = typed.text;
  if (locked) value = savedText;
  // The limits work on the filtered text, cutting from the end. The 14 is twice the 7 by which
  // Draw indents the text: a box 200 wide keeps at most 186 of text.
  ApplyTextFilter(value, filter);
  while (!value.empty() && Measure(value) > placement.width - 14.0f) value.pop_back();
  if (background)
    while (!value.empty() && Measure(value) > background->GetImageWidth() - 14.0f) value.pop_back();
  while (!value.empty() && Measure(value) > maxWidth) value.pop_back();
  // A negative maxLength means no limit; 0 keeps the field empty.
  if (maxLength >= 0 && value.size() > static_cast<size_t>(maxLength)) value.resize(static_cast<size_t>(maxLength));
  typed.count = static_cast<int32_t>(value.size());
}

void qzNewEditBox::Update(qzWidgetContext& context) {
  if (!focused) return;
  blinkTime += context.dt;
  // The cursor shows while this is positive. One full swing takes 2 * pi / 10, about 0.63 of
  // blinkTime, half of it lit.
  blink = std::sin(blinkTime * 10.0f);
}

void qzNewEditBox::Draw(qzWidgetContext&) {
  const qzVector2 at = placement.GetDrawPosition();
  lastDrawX = at.x;
  lastDrawY = at.y;
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  if (!batcher || !font) return;
  const qzColour white{1.0f, 1.0f, 1.0f, 1.0f};
  batcher->DrawTextAligned(label, font, at, 0, white, batcher->AlphaShader(), true);
  if (background) {
    const qzRect source{0.0f, 0.0f, background->GetImageWidth(), background->GetImageHeight()};
    batcher->DrawSprite(background, source, {at.x + fieldOffsetX, at.y + fieldOffsetY}, white, batcher->AlphaShader());
  }
  const qzVector2 textAt{at.x + fieldOffsetX + 7.0f, at.y + fieldOffsetY};
  batcher->DrawTextAligned(typed.text, font, textAt, 0, white, batcher->AlphaShader(), true);
  if (focused && blink > 0.0f)
    batcher->DrawTextAligned(u"_", font, {textAt.x + Measure(typed.text), textAt.y}, 0, white, batcher->AlphaShader(),
                             true);
}
