// qzNewButton and qzNewImageLabel.
#include "frontend/widgets/button.h"

#include <cmath>

// Takes a push button and a captioned picture through input and drawing. HandleInput brings the
// hit region up to date before it reads hover or clicks, and moves the focus on the shared stack
// accordingly. The pulse is set before that move, so a focus change shows from the next call on.
// Once a button has captions, they are drawn in place of its single text.
void qzNewButton::SetCaption(size_t n, const qzWideString& caption) {
  if (n < captions.size()) {
    captions[n].SetText(caption);
    return;
  }
  captions.emplace_back();
  captions.back().SetText(caption);
}

void qzNewButton::HandleInput(qzWidgetContext& context) {
  if (!enabled || placement.IsParentDragging() || !visible) return;
  RunKeyTriggers(context);
  // The pulse is the focus highlight.
  const uint8_t focused = IsFocusTop(context) ? 1 : 0;
  text.SetPulse(focused);
  for (qzNewText& caption : captions) caption.SetPulse(focused);
  region.Update(placement.ClipToParent(placement.GetAbsolutePosition(), placement.GetSize()));
  if (!context.stack) return;
  if (region.IsHovered() && !IsFocusTop(context)) {
    context.stack->Push(this);
    if (!hoverSound.empty() && enabled && visible && HoverSoundTimer() > 0.1f) {
      PlayWidgetSound(hoverSound);
      HoverSoundTimer() = 0.0f;
    }
  }
  // Pops only while this button is on top, so the focus of another widget stays.
  if (!region.IsHovered() && IsFocusTop(context)) context.stack->Pop();
  if (region.clicked) {
    // Cleared first, so one click is reported once.
    region.clicked = 0;
    if (enabled && visible) PlayWidgetSound(refused ? refuseSound : clickSound);
    SendClicked();
  }
}

void qzNewButton::Draw(qzWidgetContext&) {
  if (!visible) return;
  const qzVector2 at = placement.GetDrawPosition();
  image.Draw(at, placement.GetSize());
  if (captions.empty()) {
    text.Draw(at);
    return;
  }
  float y = at.y;
  for (qzNewText& caption : captions) {
    caption.SetColour(captionColour);
    // Centres each line: width 200 and text 60 give an offset of 70.
    const float x = at.x + (placement.width * 0.5f - caption.Measure(caption.GetText()) * 0.5f);
    caption.Draw({x, y});
    y += std::trunc(1.3f * static_cast<float>(caption.LineHeight()));
  }
}

void qzNewImageLabel::HandleInput(qzWidgetContext& context) {
  RunKeyTriggers(context);
  text.SetPulse(0);
  region.Update(placement.ClipToParent(placement.GetAbsolutePosition(), placement.GetSize()));
  for (qzNewWidget* widget : linkedWidgets)
    if (context.stack && context.stack->Top() == widget) text.SetPulse(1);
}

void qzNewImageLabel::Draw(qzWidgetContext&) {
  const qzVector2 at = placement.GetDrawPosition();
  image.Draw(at, placement.GetSize());
  text.Draw(at);
}
