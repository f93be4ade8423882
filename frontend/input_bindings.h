// The twelve bindable actions: each a value object of one binding row on the
// Controls page, and the evaluation of any input code (key, mouse button or
// axis direction, joystick button or axis direction) as a value 0 to 1 that
// the local player's driver reads.
#pragma once

#include <array>
#include <cstdint>

#include "framework/gui/key_bind_widget.h"
#include "frontend/career_records.h"

// 0 for -1; 1 while held; mouse axis directions from this frame's movement
// x 0.1 (limited to 1); joystick axis directions from the axis values; else 0.
float InputCodeValue(int32_t code);
// InputCodeValue at least 0.05.
bool InputCodeDown(int32_t code);
// Went down this frame; false for -1.
bool InputCodePressed(int32_t code);
// The code's name as the input reads it; "None" without an input.
qzWideString InputCodeName(int32_t code);

// One action's two bindings. A rebinding clears the same input from every
// other binding, stores the edit in the current profile and arms the save.
class qzKeyBindingValue : public qzWidgetValue<qzKeyBinding> {
 public:
  void OnChange(qzKeyBinding& edited) override;

  float Value() const;
  bool Down() const;
  bool Pressed() const;
};

extern std::array<qzKeyBindingValue, kBindableActions> g_keyBindings;

// The twelve default pairs of a joystick seen for the first time, as codes of
// joystick j.
std::array<qzBindingPair, kBindableActions> DefaultJoystickPairs(int32_t deviceKey, int32_t joystick);
