// qzNewTextField: a one-line text input with a caret.
#include <algorithm>
#include <cmath>

#include "framework/core/engine.h"
#include "frontend/widgets/text_box.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"

namespace {

constexpr int32_t kKeyHome = 199;
constexpr int32_t kKeyEnd = 207;
constexpr int32_t kKeyDelete = 211;

// Letters and digits are tested against the ASCII ranges only, so an accented letter is dropped by
// every filter except the default case, which also takes any filter value that is not listed.
bool Keeps(char16_t c, int32_t filter) {
  const bool digit = c >= u'0' && c <= u'9';
  const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  switch (filter) {
    case qzFilterDigits: return digit;
    case qzFilterLetters: return letter;
    case qzFilterLettersAndDigits: return letter || digit;
    default: return true;
  }
}

}  // namespace

// remove_if moves the kept characters to the front in their order and erase cuts the leftover
// tail: "a1b2" with the digit filter becomes "12".
void ApplyTextFilter(qzWideString& text, int32_t filter) {
  text.erase(std::remove_if(text.begin(), text.end(), [filter](char16_t c) { return !Keeps(c, filter); }), text.end());
}

qzNewTextField::qzNewTextField() {
  image.SetColour(0.0f, 0.0f, 0.0f, 1.0f);
  text.SetColour(qzColour{1.0f, 1.0f, 1.0f, 1.0f});
}

// The input object holds a pointer to the member typed, so the field must be taken off its targets
// before that member is gone.
qzNewTextField::~qzNewTextField() { StopCapture(); }

// A copy is not registered as a text target: it takes no typing until it is
// focused itself.
qzNewTextField::qzNewTextField(const qzNewTextField& other) : qzNewWidget(other) { *this = other; }

// Capture stops before anything is overwritten, while focused still tells whether typed is
// registered. The base assignment also takes over the source's widget ID and owner.
qzNewTextField& qzNewTextField::operator=(const qzNewTextField& other) {
  if (this == &other) return *this;
  StopCapture();
  qzNewWidget::operator=(other);
  text = other.text;
  region = other.region;
  focused = 0;
  typed = other.typed;
  keepFocus = other.keepFocus;
  caret = other.caret;
  maxLength = other.maxLength;
  caretColour = other.caretColour;
  blinkTime = other.blinkTime;
  blink = other.blink;
  maxWidth = other.maxWidth;
  filter = other.filter;
  return *this;
}

// The caret keeps its place unless the new text is shorter: caret 5 becomes 3 for a text of three
// characters. Length and width limits are applied by Trim on a later HandleInput, not here.
void qzNewTextField::SetText(const qzWideString& value) {
  text.SetText(value);
  typed.text.clear();
  typed.count = 0;
  caret = std::min<int32_t>(caret, static_cast<int32_t>(value.size()));
}

void qzNewTextField::StartCapture() {
  focused = 1;
  if (qzInput* input = g_engine ? g_engine->Input() : nullptr) {
    // Removed before it is pushed, so that the same target is not entered twice.
    input->RemoveTextTarget(&typed);
    input->PushTextTarget(&typed);
  }
}

void qzNewTextField::StopCapture() {
  // The flag makes a second call do nothing, which lets the destructor, assignment and every way
  // of losing focus call this freely.
  if (!focused) return;
  focused = 0;
  if (qzInput* input = g_engine ? g_engine->Input() : nullptr) input->RemoveTextTarget(&typed);
}

// Puts the caret behind the character under the mouse by measuring ever longer prefixes. With the
// text starting at 100 and characters 10 wide, a click at 115 passes 100 and 110, stops at 120 and
// gives caret 2. A click outside the text, or exactly at its end, leaves the caret at the end.
void qzNewTextField::PlaceCaret(float mouseX) {
  const qzWideString& value = text.text;
  // The mouse is on the screen: the text's start is taken there too.
  const float start = placement.GetAbsolutePosition().x + text.offsetX;
  const float end = start + text.Measure(value);
  caret = static_cast<int32_t>(value.size());
  if (mouseX < start || mouseX > end) return;
  for (size_t n = 0; n <= value.size(); ++n) {
    if (start + text.Measure(value.substr(0, n)) > mouseX) {
      caret = static_cast<int32_t>(n);
      return;
    }
  }
}

bool qzNewTextField::EditKeys(qzInput& input) {
  qzWideString& value = text.text;
  const int32_t length = static_cast<int32_t>(value.size());
  bool wait = false;
  if (input.PressedOrRepeat(kKeyLeft, 0.25f, 0.05f)) caret = std::max(caret - 1, 0);
  if (input.PressedOrRepeat(kKeyRight, 0.25f, 0.05f)) caret = std::min(caret + 1, length);
  if (input.Pressed(kKeyHome)) caret = 0;
  if (input.Pressed(kKeyEnd)) caret = length;
  // The text is a public member and may have shrunk since the last frame, so the caret is brought
  // into range before it serves as an index.
  caret = std::clamp(caret, 0, static_cast<int32_t>(value.size()));
  if (input.PressedOrRepeat(kKeyDelete, 0.25f, 0.05f) && !value.empty() && caret < static_cast<int32_t>(value.size())) {
    value.erase(static_cast<size_t>(caret), 1);
    wait = true;
  }
  if (input.PressedOrRepeat(kKeyBackspace, 0.25f, 0.05f) && !value.empty()) {
    // The caret steps back first and then marks the character to erase: "abcd" with caret 2
    // becomes "acd" with caret 1. At caret 0 nothing is erased, but typed characters still wait.
    if (caret > 0) {
      --caret;
      value.erase(static_cast<size_t>(caret), 1);
    }
    wait = true;
  }
  caret = std::clamp(caret, 0, static_cast<int32_t>(value.size()));
  return wait;
}

void qzNewTextField::Trim() {
  qzWideString& value = text.text;
  // The text must end 14 units before the field's right edge: a width of 200 and an offset of 6
  // leave 180. Every cut in this method takes characters from the end, even when the new ones were
  // inserted in the middle.
  const float fieldWidth = placement.width - text.offsetX - 14.0f;
  while (!value.empty() && text.Measure(value) > fieldWidth) value.pop_back();
  while (!value.empty() && text.Measure(value) > maxWidth) value.pop_back();
  // A negative maxLength means no limit on the count.
  if (maxLength >= 0 && value.size() > static_cast<size_t>(maxLength)) value.resize(static_cast<size_t>(maxLength));
  // Drawing never measures past the end of the text.
  caret = std::clamp(caret, 0, static_cast<int32_t>(value.size()));
}

// Runs in a fixed order: focus by click, editing keys, loss of focus, typed characters, trimming,
// confirmation. Typed text therefore goes in at the caret the keys have just moved, and Return
// confirms text that is already filtered and trimmed.
void qzNewTextField::HandleInput(qzWidgetContext& context) {
  if (!enabled || placement.IsParentDragging()) return;
  RunKeyTriggers(context);
  region.Update(placement.ClipToParent(placement.GetAbsolutePosition(), placement.GetSize()));
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!input || !context.stack) return;
  if (region.clicked) {
    // The click is used up here. With keepFocus set, a click only moves the caret and does not
    // take the focus.
    region.clicked = 0;
    if (!keepFocus && !focused) {
      StartCapture();
      context.stack->Push(this);
    }
    PlaceCaret(static_cast<float>(input->MousePosition().x));
  }
  bool wait = false;
  if (IsFocusTop(context)) {
    wait = EditKeys(*input);
  } else if (focused) {
    // Another widget is on top of the stack now, so the field stops capturing but pops nothing; a
    // pop would remove that other widget.
    StopCapture();
    SendStateChanged(0);
  }
  // Cannot follow the branch above in the same frame unless the message handler changes the stack,
  // since this one needs the field on top and pops it.
  if (region.pressedOutside && IsFocusTop(context)) {
    context.stack->Pop();
    region.pressedOutside = 0;
    StopCapture();
    SendStateChanged(0);
  }
  ApplyTextFilter(typed.text, filter);
  // When a key erased something this frame, the filtered characters stay in typed and are inserted
  // in a later frame.
  if (!wait && !typed.text.empty()) {
    caret = std::clamp(caret, 0, static_cast<int32_t>(text.text.size()));
    text.text.insert(static_cast<size_t>(caret), typed.text);
    caret += static_cast<int32_t>(typed.text.size());
    typed.text.clear();
    typed.count = 0;
  }
  Trim();
  // The owner's handler runs before the pop, so it still finds the field on the stack.
  if (focused && (input->Pressed(kKeyReturn) || input->Pressed(kKeyNumpadEnter)) && !keepFocus) {
    StopCapture();
    SendStateChanged(1);
    context.stack->Pop();
  }
}

void qzNewTextField::Update(qzWidgetContext& context) {
  if (!enabled || !focused) return;
  blinkTime += context.dt;
  // The sine repeats about every 0.63 s, and Draw shows the caret only in its positive half.
  blink = std::sin(blinkTime * 10.0f);
}

void qzNewTextField::Draw(qzWidgetContext&) {
  if (!visible) return;
  const qzVector2 at = placement.GetDrawPosition();
  image.Draw(at, placement.GetSize());
  text.Draw(at);
  if (!focused || blink <= 0.0f || !text.font || !g_engine || !g_engine->SpriteBatcher()) return;
  // Held to the text's length because the text can change between HandleInput and drawing.
  const size_t shown = std::min(static_cast<size_t>(std::max(caret, 0)), text.text.size());
  const float x = at.x + text.Measure(text.text.substr(0, shown)) + text.offsetX + 2.0f;
  const float y = at.y + static_cast<float>(text.LineHeight() / 4);
  qzColour colour = caretColour;
  // The positive blink value serves as alpha, so the caret fades in and out instead of switching.
  colour.a = blink;
  qzSpriteBatcher* batcher = g_engine->SpriteBatcher();
  batcher->DrawTextAligned(u"_", text.font, {x, y}, 0, colour, batcher->AlphaShader(), false);
}
