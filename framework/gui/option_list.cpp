/*
 * Lets the player step through a list of texts whose chosen index lives in the model. Keys and
 * clicks end in Step, which looks for the next enabled option and hands its index to the model;
 * drawing and hit testing read the index back through Current. The options and their enabled flags
 * are parallel lists and must stay the same length.
 */
#include "framework/gui/option_list.h"

#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"

qzOptionList::qzOptionList(const qzWideString& listText, const std::vector<qzWideString>& listOptions,
                           qzWidgetValue<int32_t>* listModel, qzFont* listFont)
    : qzTextWidget(listText, listFont),
      model(listModel),
      options(listOptions),
      optionEnabled(listOptions.size(), true) {
  if (model) {
    // The link is set before Change runs, so the model can already reach this list from there. The
    // model is not deleted by the list.
    model->widget = this;
    model->Change(model->value);
  }
}

// Switching off the current option leaves the value alone; the option is only skipped by later
// steps.
void qzOptionList::SetOptionEnabled(size_t index, bool enabled) {
  if (index < optionEnabled.size()) optionEnabled[index] = enabled;
}

const qzWideString* qzOptionList::Current() const {
  const int32_t value = Value();
  // This also covers a list without a model, whose value is -1.
  if (value < 0 || value >= static_cast<int32_t>(options.size())) return nullptr;
  return &options[value];
}

void qzOptionList::Step(int32_t direction) {
  const int32_t count = static_cast<int32_t>(options.size());
  if (count == 0) return;
  const int32_t value = Value();
  // Without wrapping, a step outward from either end does nothing, not even the sound.
  if (!wrap && (direction > 0 ? value == count - 1 : value == 0)) return;
  int32_t i = direction > 0 ? (value + 1) % count : value - 1;
  if (i < 0) i = count - 1;
  // Skips disabled options, making at most count - 1 further moves. With 4 options, value 1 and
  // option 2 off, a step forward goes from 2 to 3. If all the others are off it arrives back at 1,
  // and the model is not called. Adding count keeps the remainder from going negative.
  for (int32_t tried = 1; tried < count && !optionEnabled[i]; ++tried) i = (i + direction + count) % count;
  changed = true;
  if (i != value && model) model->Change(i);
  PlayMenuSound(u"Click.WAV");
}

void qzOptionList::Next() { Step(1); }
void qzOptionList::Previous() { Step(-1); }

void qzOptionList::HandleInput(const qzIntPoint& mouse) {
  // The base turns clicks and Enter into Activate, so only the arrow keys are left to handle here.
  qzTextWidget::HandleInput(mouse);
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!input || options.empty()) return;
  if (input->PressedOrRepeat(kKeyLeft, repeatDelay, repeatRate)) Previous();
  if (input->PressedOrRepeat(kKeyRight, repeatDelay, repeatRate)) Next();
}

void qzOptionList::Activate(int32_t kind) {
  if (options.empty()) return;
  if (kind == qzActivateKey || kind == qzActivateLeftClick) Next();
  else if (kind == qzActivateRightClick) Previous();
}

bool qzOptionList::HitTest(const qzIntPoint& point) {
  // Calls the plain widget test, so extra texts are not clickable here. The second area follows
  // the width of the option currently shown.
  if (qzWidget::HitTest(point)) return true;
  const qzWideString* current = Current();
  if (!current) return false;
  const int32_t left = rect.left + optionOffset.x, top = rect.top + optionOffset.y;
  return HitInside(qzIntRect{left, top, left + TextWidth(*current, font), top + FontHeight(font)}, point);
}

void qzOptionList::Draw() {
  qzTextWidget::Draw();
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  if (!batcher) return;
  const qzWideString* shown = Current();
  if (!IsEnabled() && shownWhileDisabled >= 0 && shownWhileDisabled < static_cast<int32_t>(options.size()))
    shown = &options[shownWhileDisabled];
  if (!shown) return;
  // Option texts start from white instead of the caption's colour, but still dim, highlight and
  // pulse with the row.
  const qzColour tint = StateColour(qzColour{1.0f, 1.0f, 1.0f, 1.0f});
  const qzVector2 at = TextPosition();
  batcher->DrawTextAligned(*shown, font, qzVector2{at.x + optionOffset.x, at.y + optionOffset.y}, 9, tint,
                           batcher->AlphaShader(), true);
}
