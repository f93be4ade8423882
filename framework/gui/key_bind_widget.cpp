/*
 * Shows a key binding as one or two names in a menu and lets the player change it. Activate
 * switches capturing on; HandleInput then looks for a pressed code each frame, and Bind stores it
 * and calls Activate again to switch capturing off. Edits are made directly in model->value and
 * then passed on by Commit. The column being edited is not held per widget but in g_editedColumn,
 * which hit tests, keys and drawing share.
 */
#include "framework/gui/key_bind_widget.h"

#include "engine/core/format.h"
#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "framework/gui/menu_screen.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"

namespace {

constexpr int32_t kKeyDelete = 211;
// Keys, mouse buttons and the buttons of up to nine controllers.
constexpr int32_t kLastPressable = 1510;
constexpr float kNameRoom = 150.0f;

// Shared by all these widgets, so the chosen column carries over from one to the next. Used as an
// index: 0 or 1 only.
int32_t g_editedColumn = 0;

// The time of the code's last press in the last update; false without one.
bool LastPress(qzInput& input, int32_t code, uint32_t& time) {
  uint32_t times[16];
  const int32_t n = input.PressTimes(code, times, 16);
  if (n <= 0) return false;
  time = times[n - 1];
  return true;
}

}  // namespace

int32_t qzKeyBindWidget::EditedColumn() { return g_editedColumn; }
void qzKeyBindWidget::SetEditedColumn(int32_t column) { g_editedColumn = column == 1 ? 1 : 0; }

qzKeyBindWidget::qzKeyBindWidget(const qzWideString& bindText, qzWidgetValue<qzKeyBinding>* bindModel)
    : qzTextWidget(bindText, nullptr), model(bindModel) {
  if (model) model->widget = this;
}

// Also selects: pointing at a name makes its column the edited one. A hit on the widget's own text
// leaves the column as it was.
bool qzKeyBindWidget::HitTest(const qzIntPoint& point) {
  if (qzTextWidget::HitTest(point)) return true;
  if (!IsEnabled() || !model) return false;
  const qzWideString* names[2] = {&model->value.firstName, &model->value.secondName};
  for (int32_t column = 0; column < (twoColumns ? 2 : 1); ++column) {
    const int32_t left = rect.left + columnOffsets[column].x, top = rect.top + columnOffsets[column].y;
    const qzIntRect area{left, top, left + TextWidth(*names[column], font), top + FontHeight(font)};
    if (area.Contains(point)) {
      g_editedColumn = column;
      return true;
    }
  }
  return false;
}

// The value has already been edited in place, so Change is given the model's own current value.
void qzKeyBindWidget::Commit() {
  if (!model) return;
  model->Change(model->value);
}

// A toggle: the first call starts a capture, the one from Bind ends it. The argument is not used,
// and both calls commit.
void qzKeyBindWidget::Activate(int32_t) {
  capturing_ = !capturing_;
  Commit();
  PlayMenuSound(u"Click.WAV");
  // The menu must not react to the keys and clicks being captured.
  if (auto* menu = dynamic_cast<qzMenuScreen*>(g_engine ? g_engine->CurrentMLP() : nullptr)) {
    menu->SetKeysEnabled(!capturing_);
    menu->SetMouseEnabled(!capturing_);
    menu->SetCursorEnabled(!capturing_);
  }
}

// The first match wins: pressed codes in ascending order, then mouse movement, then each
// controller's axes. Returns -1 when there is nothing to bind.
int32_t qzKeyBindWidget::Capture() const {
  qzInput* input = g_engine->Input();
  for (int32_t code = 0; code <= kLastPressable; ++code)
    if (input->Pressed(code)) return code;
  const qzVector3 mouse = input->MouseDelta();
  const float axes[3] = {mouse.x, mouse.y, mouse.z};
  for (int32_t axis = 0; axis < 3; ++axis) {
    // Two codes per axis, the negative direction first: a y movement of 8 gives kInputMouseAxis0 +
    // 3. Movement of 5 or less is ignored.
    if (axes[axis] < -5.0f) return kInputMouseAxis0 + 2 * axis;
    if (axes[axis] > 5.0f) return kInputMouseAxis0 + 1 + 2 * axis;
  }
  const int32_t controllers = input->JoystickCount();
  for (int32_t j = 0; j < controllers; ++j) {
    const int32_t base = kInputJoystick0 + kInputJoystickStride * j;
    const qzVector3 state = input->JoystickState(j);
    const float stick[3] = {state.x, state.y, state.z};
    for (int32_t axis = 0; axis < 3; ++axis) {
      // The stick's three axes take base + 128 to 133 and the two further axes 134 to 137, so y
      // pushed to 1.0 gives base + 131.
      if (stick[axis] <= -0.9f) return base + 128 + 2 * axis;
      if (stick[axis] >= 0.9f) return base + 129 + 2 * axis;
    }
    for (int32_t k = 0; k < 2; ++k) {
      const float value = input->JoystickAxis(j, k);
      if (value <= -0.9f) return base + 134 + 2 * k;
      if (value >= 0.9f) return base + 135 + 2 * k;
    }
  }
  return -1;
}

// Takes the latest press of Return, numpad Enter or a mouse button in this update as the one that
// started the capture, and looks for presses after it. Without one it returns -1, and capturing
// goes on next frame.
int32_t qzKeyBindWidget::CaptureAfterStart() const {
  qzInput* input = g_engine->Input();
  bool started = false;
  uint32_t start = 0;
  for (int32_t code : {kKeyReturn, kKeyNumpadEnter, kInputMouseButton0, kInputMouseButton0 + 1, kInputMouseButton0 + 2,
                       kInputMouseButton0 + 3}) {
    uint32_t time;
    // The signed difference keeps the order when the time wraps round: 0x10 after 0xFFFFFFF0 gives
    // 32, still later.
    if (LastPress(*input, code, time) && (!started || static_cast<int32_t>(time - start) > 0)) {
      start = time;
      started = true;
    }
  }
  if (!started) return -1;
  // The first code in code order, as a capture takes it, among the presses
  // that came after the one that started the capture.
  for (int32_t code = 0; code <= kLastPressable; ++code) {
    uint32_t time;
    // Strictly later, so the starting press is not captured itself.
    if (input->Pressed(code) && LastPress(*input, code, time) && static_cast<int32_t>(time - start) > 0) return code;
  }
  return -1;
}

// HandleInput has already made sure of the engine's input and the model.
void qzKeyBindWidget::Bind(int32_t code) {
  qzInput* input = g_engine->Input();
  qzKeyBinding& binding = model->value;
  (g_editedColumn == 0 ? binding.firstCode : binding.secondCode) = code;
  // One code cannot fill both columns. The first keeps it, even when the second was being edited:
  // 30 and 30 become 30 and -1.
  if (binding.firstCode == binding.secondCode) binding.secondCode = -1;
  binding.firstName = input->KeyName(binding.firstCode);
  binding.secondName = input->KeyName(binding.secondCode);
  // Capturing is on here, so this switches it off, commits the change and gives the menu its input
  // back.
  Activate(qzActivateKey);
}

void qzKeyBindWidget::HandleInput(const qzIntPoint& mouse) {
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!input || !model) return;
  qzKeyBinding& binding = model->value;
  if (capturing_) {
    const int32_t code = Capture();
    if (code >= 0) Bind(code);
    // Leaves before the base class and the keys below see the input, so arrows, Return and Delete
    // can be bound like other keys.
    return;
  }
  qzTextWidget::HandleInput(mouse);
  if (capturing_) {
    // Started this frame. A key pressed right after the one that started it
    // came in this frame too when the frame was slow, and the next frame
    // would never see it: it is the one captured.
    const int32_t code = CaptureAfterStart();
    if (code >= 0) Bind(code);
    return;
  }
  if (twoColumns) {
    if (input->PressedOrRepeat(kKeyLeft, repeatDelay, repeatRate) ||
        input->PressedOrRepeat(kKeyRight, repeatDelay, repeatRate)) {
      // With two columns, left and right both mean the other one.
      g_editedColumn = 1 - g_editedColumn;
      PlayMenuSound(u"Click.WAV");
    }
  } else {
    // Undoes a column 1 left behind by a two-column widget.
    g_editedColumn = 0;
  }
  // Clears only the edited column; -1 stands for no key.
  if (input->Pressed(kKeyDelete)) {
    (g_editedColumn == 0 ? binding.firstCode : binding.secondCode) = -1;
    (g_editedColumn == 0 ? binding.firstName : binding.secondName) = input->KeyName(-1);
    PlayMenuSound(u"Click.WAV");
    Commit();
  }
}

// Names up to kNameRoom wide, or any name when there is no font, are returned whole; longer ones
// are cut where they still fit and get three dots.
qzWideString qzKeyBindWidget::ShownName(const qzWideString& name) const {
  if (!font || font->Measure(name) <= kNameRoom) return name;
  const int32_t fit = font->FitIndex(name, kNameRoom, qzRange{0, static_cast<int32_t>(name.size())});
  qzWideString shown;
  qzFormat(shown, "%s...", name.substr(0, static_cast<size_t>(fit)));
  return shown;
}

void qzKeyBindWidget::Draw() {
  qzTextWidget::Draw();
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  if (!batcher || !model) return;
  const qzWideString* names[2] = {&model->value.firstName, &model->value.secondName};
  for (int32_t column = 0; column < (twoColumns ? 2 : 1); ++column) {
    const bool edited = column == g_editedColumn;
    qzVector2 at{static_cast<float>(rect.left + columnOffsets[column].x),
                 static_cast<float>(rect.top + columnOffsets[column].y)};
    // Only the edited name moves with the focus, which shows the column that a key press will
    // change.
    if (edited && IsFocused()) at = {at.x + focusOffset.x, at.y + focusOffset.y};
    qzColour tint{1.0f, 1.0f, 1.0f, 1.0f};
    if (edited) tint = capturing_ ? qzColour::FromBytes(64, 128, 160, 1.0f) : StateColour(tint);
    batcher->DrawTextAligned(ShownName(*names[column]), font, at, 9, tint, batcher->AlphaShader(), true);
  }
}
