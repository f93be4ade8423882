/*
 * Turns input codes into values from 0 to 1 and keeps the bindings that use them. The code ranges
 * decide how a code is read: held keys and buttons first, then mouse movement, then joystick axes.
 * Each binding combines its two codes through these functions, and an edit on the controls page
 * passes through OnChange, which updates the shared g_keyBindings before the profile is stored.
 */
#include "frontend/input_bindings.h"

#include <algorithm>

#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "frontend/controls_page.h"
#include "frontend/settings.h"

namespace {

// Splits a signed axis into two directions: even codes give the negative half, odd codes the
// positive half, both as positive numbers. For v = -0.6 an even n gives 0.6 and an odd n gives 0.
float Direction(int32_t n, float v) {
  if (n % 2 == 0) return v < 0.0f ? -v : 0.0f;
  return v > 0.0f ? v : 0.0f;
}

}  // namespace

qzWideString InputCodeName(int32_t code) {
  qzInput* input = qzEngineInput();
  return input ? input->KeyName(code) : qzWideString(u"None");
}

std::array<qzKeyBindingValue, kBindableActions> g_keyBindings;

float InputCodeValue(int32_t code) {
  qzInput* input = qzEngineInput();
  if (code < 0 || !input) return 0.0f;
  if (input->Held(code)) return 1.0f;
  if (code >= kInputMouseAxis0 && code < kInputJoystick0) {
    // Two codes share each axis, so k / 2 picks the axis and k's parity the direction. A movement
    // of -4 in x becomes -0.4: k = 0 reads 0.4 and k = 1 reads 0. The three axes allow for k up to
    // 5.
    const int32_t k = code - kInputMouseAxis0;
    const qzVector3 motion = input->MouseDelta();
    const float axes[3] = {motion.x, motion.y, motion.z};
    const float v = std::max(-1.0f, std::min(axes[k / 2] * 0.1f, 1.0f));
    return Direction(k, v);
  }
  // Keys and mouse buttons that are not held end here, so the joystick arithmetic below never sees
  // a negative offset.
  if (code < kInputJoystick0) return 0.0f;
  const int32_t j = (code - kInputJoystick0) / kInputJoystickStride;
  const int32_t n = (code - kInputJoystick0) % kInputJoystickStride;
  if (j >= input->JoystickCount()) return 0.0f;
  // Offsets 128 to 133 are the directions of the three state axes: 131 gives index 1, the y axis,
  // in its positive direction. From 134 on the further axes follow in the same way, so 137 is axis
  // 1, positive.
  if (n >= 128 && n <= 133) {
    const qzVector3 state = input->JoystickState(j);
    const float axes[3] = {state.x, state.y, state.z};
    return Direction(n, axes[(n - 128) / 2]);
  }
  if (n >= 134) return Direction(n, input->JoystickAxis(j, (n - 134) / 2));
  return 0.0f;
}

bool InputCodeDown(int32_t code) { return InputCodeValue(code) >= 0.05f; }

bool InputCodePressed(int32_t code) {
  qzInput* input = qzEngineInput();
  return code != -1 && input && input->Pressed(code);
}

float qzKeyBindingValue::Value() const {
  return std::max(0.0f, std::min(InputCodeValue(value.firstCode) + InputCodeValue(value.secondCode), 1.0f));
}

// Tests each code by itself, not the sum: two inputs at 0.03 give a Value of 0.06 but do not count
// as down.
bool qzKeyBindingValue::Down() const { return InputCodeDown(value.firstCode) || InputCodeDown(value.secondCode); }

bool qzKeyBindingValue::Pressed() const {
  return InputCodePressed(value.firstCode) || InputCodePressed(value.secondCode);
}

void qzKeyBindingValue::OnChange(qzKeyBinding& edited) {
  const int32_t c = qzKeyBindWidget::EditedColumn() == 0 ? edited.firstCode : edited.secondCode;
  // An input drives one action, in one column, at most.
  if (c != -1) {
    for (qzKeyBindingValue& binding : g_keyBindings) {
      if (binding.value.firstCode == c) {
        binding.value.firstCode = -1;
        binding.value.firstName = InputCodeName(-1);
      }
      if (binding.value.secondCode == c) {
        binding.value.secondCode = -1;
        binding.value.secondName = InputCodeName(-1);
      }
    }
  }
  // Must follow the loop, which also visits this binding and may have cleared the code just
  // chosen.
  value = edited;
  StoreCurrentProfile();
  g_settings.ArmDeferredSave();
}

std::array<qzBindingPair, kBindableActions> DefaultJoystickPairs(int32_t deviceKey, int32_t joystick) {
  // Offsets in the joystick's code range, by model; -35 and -38 stand for
  // the keyboard's H and L, which do not move with the joystick number.
  static const int32_t kModelA[12] = {134, 135, 128, 129, 0, 1, 9, 8, 2, 4, 3, 5};
  static const int32_t kModelB[12] = {130, 131, 128, 129, 0, 1, 7, 6, 4, 2, 3, 5};
  static const int32_t kModelC[12] = {134, 135, 128, 129, 2, 3, 1, 0, -35, -38, 5, 4};
  static const int32_t kOther[12] = {130, 131, 128, 129, 3, 2, 5, 4, 7, 6, 0, 1};
  const int32_t* offsets = kOther;
  if (static_cast<uint32_t>(deviceKey) == 0x17D650DBu) offsets = kModelA;
  else if (static_cast<uint32_t>(deviceKey) == 0x334D7D82u) offsets = kModelB;
  else if (static_cast<uint32_t>(deviceKey) == 0x4E4CDA83u) offsets = kModelC;
  const int32_t base = kInputJoystick0 + kInputJoystickStride * joystick;
  std::array<qzBindingPair, kBindableActions> pairs;
  // A negative offset is used as a plain code without its sign, so -35 becomes 35 for any
  // joystick; the others are added to the joystick's base. The second code starts unbound.
  for (int32_t k = 0; k < kBindableActions; ++k)
    pairs[static_cast<size_t>(k)] = qzBindingPair{offsets[k] < 0 ? -offsets[k] : base + offsets[k], -1};
  return pairs;
}
