/*
 * Holds the behaviour that menu rows share: position, hit testing, focus, activation and the
 * pulsing text colour. HandleInput turns buttons and Enter into Activate, which the derived
 * widgets fill in, while flags decide whether a row may take the focus or be hit. Text widgets
 * keep two rectangles, one fitted to the text for the mouse and one for layout and drawing. Update
 * must run each frame to keep the text's hit area and the pulse current.
 */
#include "framework/gui/widget.h"

#include "engine/input/input.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"

namespace {

// Moves the rectangle's top-left corner (or its horizontal centre) to the
// point, keeping its size.
void MoveRect(qzIntRect& rect, const qzIntPoint& point, bool centreX) {
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  // Half the width is rounded down: centring a width of 101 on 400 gives 350 to 451.
  rect.left = centreX ? point.x - width / 2 : point.x;
  rect.top = point.y;
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
}

}  // namespace

void PlayMenuSound(const char16_t* name) {
  if (!g_engine) return;
  if (qzSoundSystem* sound = g_engine->Sound()) sound->PlaySound(name, g_engine->EffectsVolume().GetVolume());
}

// Returns the bottom edge, from which a caller can place the next row.
int32_t qzMenuItem::SetPosition(const qzIntPoint& point, bool centreX) {
  MoveRect(rect, point, centreX);
  return rect.bottom;
}

// Tests the area where it is drawn, offset included. A disabled widget is not hit, but a left or
// right press inside it plays the refusal sound, so this test has a side effect.
bool qzWidget::HitInside(const qzIntRect& area, const qzIntPoint& point) {
  const qzIntPoint offset = Offset();
  const qzIntRect moved{area.left + offset.x, area.top + offset.y, area.right + offset.x, area.bottom + offset.y};
  if (!moved.Contains(point)) return false;
  if (IsEnabled()) return true;
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (input && (input->Pressed(kInputMouseButton0) || input->Pressed(kInputMouseButton0 + 1)))
    PlayMenuSound(u"False.WAV");
  return false;
}

bool qzWidget::HitTest(const qzIntPoint& point) { return HitInside(hitRect, point); }

bool qzWidget::SetFocus(bool focus) {
  // A disabled widget refuses both gaining and losing the focus, and the forced flag does not
  // override that.
  if (!IsEnabled() || !((widgetFlags & qzWidgetFocusable) || (itemFlags & qzItemForced))) return false;
  if (focus) widgetFlags |= qzWidgetFocused;
  else widgetFlags &= ~qzWidgetFocused;
  return true;
}

void qzWidget::SetEnabled(bool enable) {
  // The focus has to go first, since SetFocus refuses once the enabled flag is cleared.
  if (!enable) SetFocus(false);
  if (enable) widgetFlags |= qzWidgetEnabled;
  else widgetFlags &= ~qzWidgetEnabled;
}

void qzWidget::HandleInput(const qzIntPoint& mouse) {
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!input) return;
  const bool left = input->PressedOrRepeat(kInputMouseButton0, repeatDelay, repeatRate);
  const bool right = input->PressedOrRepeat(kInputMouseButton0 + 1, repeatDelay, repeatRate);
  const bool other = input->Pressed(kInputMouseButton0 + 2) || input->Pressed(kInputMouseButton0 + 3);
  // Left and right clicks need the pointer on the widget, and left wins if both arrive together.
  // HitTest is virtual, so areas added by derived widgets count too. The other buttons and Enter
  // work wherever the pointer is.
  if ((left || right) && HitTest(mouse)) Activate(left ? qzActivateLeftClick : qzActivateRightClick);
  if (other) Activate(qzActivateOtherButton);
  if (input->Pressed(kKeyReturn) || input->Pressed(kKeyNumpadEnter)) Activate(qzActivateKey);
}

qzTextWidget::qzTextWidget(const qzWideString& widgetText, qzFont* widgetFont) : text(widgetText) {
  // Without an engine the font may stay null; the measuring helpers then return 0.
  font = widgetFont ? widgetFont : (g_engine ? g_engine->DefaultFont() : nullptr);
  focusOffset = {-2, 2};
  hitRect.right = hitRect.left + TextWidth(text, font);
  hitRect.bottom = hitRect.top + FontHeight(font);
  // The layout height is a fixed 24, whatever the font, so rows placed by their returned bottom
  // edge are evenly spaced.
  rect.bottom = rect.top + 24;
}

int32_t qzTextWidget::TextWidth(const qzWideString& measured, qzFont* measuringFont) const {
  return measuringFont ? static_cast<int32_t>(measuringFont->Measure(measured)) : 0;
}

int32_t qzTextWidget::FontHeight(qzFont* measuringFont) const {
  return measuringFont ? static_cast<int32_t>(measuringFont->Height()) : 0;
}

int32_t qzTextWidget::SetPosition(const qzIntPoint& point, bool centreX) {
  // The hit area moves first because its corner is the point the layout rectangle is then placed
  // at. The bottom returned is the layout rectangle's: a row 24 high placed at y 100 returns 124.
  MoveRect(hitRect, point, centreX);
  return qzMenuItem::SetPosition(qzIntPoint{hitRect.left, hitRect.top}, centreX);
}

bool qzTextWidget::HitTest(const qzIntPoint& point) {
  if (qzWidget::HitTest(point)) return true;
  for (const qzExtraText& extra : extraTexts) {
    // Extra texts are placed relative to the layout rectangle, just as Draw places them.
    const int32_t left = rect.left + extra.x, top = rect.top + extra.y;
    const qzIntRect area{left, top, left + TextWidth(extra.text, extra.font), top + FontHeight(extra.font)};
    if (HitInside(area, point)) return true;
  }
  return false;
}

void qzTextWidget::Update(float frameTime) {
  // Measured again every frame so that a changed text or font stays clickable. The left edge is
  // kept, so a longer text grows to the right.
  hitRect.right = hitRect.left + TextWidth(text, font);
  hitRect.bottom = hitRect.top + FontHeight(font);
  if (IsFocused()) {
    // While focused, the pulse swings between 1 and 0.25 at 2 per unit of frame time. On reaching
    // the bottom it turns within the same frame: from 0.3 with a frame time of 0.05 it drops to
    // 0.2, is raised to 0.25 and climbs to 0.35.
    if (!pulseRising) {
      pulse -= 2.0f * frameTime;
      if (pulse < 0.25f) {
        pulse = 0.25f;
        pulseRising = true;
      }
    }
    if (pulseRising) {
      pulse += 2.0f * frameTime;
      if (pulse >= 1.0f) {
        pulse = 1.0f;
        pulseRising = false;
      }
    }
  } else if (pulse < 1.0f) {
    // Without the focus the pulse climbs back twice as fast and rests at 1. Clearing the rising
    // flag there makes the next focus begin by falling.
    pulseRising = true;
    pulse += 4.0f * frameTime;
    if (pulse >= 1.0f) {
      pulse = 1.0f;
      pulseRising = false;
    }
  }
}

qzVector2 qzTextWidget::TextPosition() const {
  const qzIntPoint offset = Offset();
  return qzVector2{static_cast<float>(rect.left + offset.x), static_cast<float>(rect.top + offset.y)};
}

qzColour qzTextWidget::DrawColour() const { return StateColour(colour); }

qzColour qzTextWidget::StateColour(const qzColour& base) const {
  // The bright flag exempts a disabled widget from the grey, which is how labels keep their normal
  // colour.
  if (!IsEnabled() && !(widgetFlags & qzWidgetBright))
    return base * qzColour{0.49803922f, 0.49803922f, 0.59607846f, pulse};
  // The selection in the highlight's hue, pulsing between 70% and full
  // opacity: white pulsing down to a quarter showed, at the pulse's low, in
  // the very grey of a disabled row.
  if (IsFocused())
    return qzColour{base.r * kHighlight.r, base.g * kHighlight.g, base.b * kHighlight.b,
                    base.a * (0.6f + 0.4f * pulse)};
  return qzColour{base.r, base.g, base.b, base.a * pulse};
}

void qzTextWidget::AddExtraText(const qzWideString& extra, int32_t x, int32_t y, qzFont* extraFont) {
  // The fallback font is fixed at this moment; changing the widget's font later does not change it
  // for this text.
  extraTexts.push_back(qzExtraText{extra, x, y, extraFont ? extraFont : font});
}

void qzTextWidget::Draw() {
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  if (!batcher) return;
  const qzColour drawColour = DrawColour();
  const qzVector2 at = TextPosition();
  batcher->DrawTextAligned(text, font, at, qzAnchorTopLeft, drawColour, batcher->AlphaShader(), true);
  for (const qzExtraText& extra : extraTexts) {
    batcher->DrawTextAligned(extra.text, extra.font, qzVector2{at.x + extra.x, at.y + extra.y}, qzAnchorTopLeft,
                             drawColour, batcher->AlphaShader(), true);
  }
}

qzLabel::qzLabel(const qzWideString& labelText, bool dim, qzFont* labelFont) : qzTextWidget(labelText, labelFont) {
  // Being disabled, a label refuses the focus, so moving through the menu passes over it and even
  // a forced selection fails.
  widgetFlags &= ~qzWidgetEnabled;
  if (!dim) widgetFlags |= qzWidgetBright;
}

qzBackButton::qzBackButton(const qzWideString& buttonText, qzWidgetValue<bool>* buttonModel)
    : qzTextWidget(buttonText, nullptr), model(buttonModel) {
  // Only links the model; Change is left to Activate, where it reports the button's use.
  if (model) model->widget = this;
}

// Any kind of activation goes back. With a previous state the model gets Change(false) before that
// state is pushed and Change(true) at the end; without one it gets only Change(true).
void qzBackButton::Activate(int32_t) {
  if (g_engine && g_engine->LastMLP()) {
    if (model) model->Change(false);
    // The flag is read after the model's Change(false), so a model that alters it there decides
    // whether the previous state is pushed.
    if (g_engine->engineFlags & kEngineStackProcessing) g_engine->PushMLP(g_engine->LastMLP(), true);
    PlayMenuSound(u"Back.WAV");
  }
  if (model) model->Change(true);
}
