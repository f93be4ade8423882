// qzInput, the input interface the game reaches through the engine: one
// 32-bit code space for keys, mouse buttons and axes and controller buttons
// and axes, pressed/released/held tests with auto-repeat, typed characters for
// text fields, key names and force-feedback effects.
#pragma once

#include <cstdint>
#include <list>

#include "engine/core/wide_string.h"
#include "engine/maths/small_types.h"
#include "engine/maths/vector3.h"

class qzWindow;

// Input codes: 0-254 keyboard keys by DirectInput offset, 255-262 mouse
// buttons 0-7, 263-268 mouse axis directions, then 138 codes per controller
// j from 269 + 138 j (buttons 0-127, then ten axis directions); -1 none.
constexpr int32_t kInputNone = -1;
constexpr int32_t kInputMouseButton0 = 255;
constexpr int32_t kInputMouseAxis0 = 263;
constexpr int32_t kInputJoystick0 = 269;
constexpr int32_t kInputJoystickStride = 138;

// Keyboard codes the engine itself reads.
constexpr int32_t kKeyEscape = 1;
constexpr int32_t kKeyReturn = 28;
constexpr int32_t kKeyGrave = 41;  // the key left of 1: opens the console
constexpr int32_t kKeySpace = 57;
constexpr int32_t kKeyNumpadEnter = 156;
constexpr int32_t kKeyPrintScreen = 183;
constexpr int32_t kKeyUp = 200;
constexpr int32_t kKeyDown = 208;
// Menus repeat a held key after a quarter second, then every 50 ms.
constexpr float kMenuRepeatDelay = 0.25f;
constexpr float kMenuRepeatRate = 0.05f;
// Keyboard codes that several of the game's screens and debug keys read.
constexpr int32_t kKeyEquals = 13;
constexpr int32_t kKeyBackspace = 14;
constexpr int32_t kKeyS = 31;
constexpr int32_t kKeyF1 = 59;  // F1 to F4 are 59 to 62
constexpr int32_t kKeyPad8 = 72;
constexpr int32_t kKeyPad4 = 75;
constexpr int32_t kKeyPad6 = 77;
constexpr int32_t kKeyPad2 = 80;
constexpr int32_t kKeyPageUp = 201;
constexpr int32_t kKeyLeft = 203;
constexpr int32_t kKeyRight = 205;
constexpr int32_t kKeyPageDown = 209;

// A text field that typed characters go into; widgets own their targets.
struct qzTextTarget {
  qzWideString text;
  int32_t count = 0;
};

// Force-feedback effects loaded for one controller.
class qzForceEffectSetInterface {
 public:
  virtual ~qzForceEffectSetInterface() {}
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void SetMagnitude(float value, bool applyNow) = 0;
  virtual void SetGain(float value, bool applyNow) = 0;
};

class qzInput {
 public:
  virtual ~qzInput() {}
  virtual void Init(qzWindow* window, bool exclusiveMouse) = 0;
  // Reads every device; Pressed and Released then describe this update.
  virtual void Update(float frameTime) = 0;
  virtual bool Released(int32_t code) = 0;
  virtual bool Held(int32_t code) = 0;
  virtual bool Pressed(int32_t code) = 0;
  // True at the press, once the key has been held for delay, and every rate
  // seconds after that.
  virtual bool PressedOrRepeat(int32_t code, float delay, float rate) = 0;
  virtual bool PressedOrHeldFor(int32_t code, float seconds) = 0;
  // The times of the code's presses in the last update, oldest first, in
  // milliseconds of the input's own clock: when each press happened, not
  // when a frame read it. A quick double click that a slow frame reads at
  // once is two presses of one update. Stores at most max and returns how
  // many it stored.
  virtual int32_t PressTimes(int32_t code, uint32_t* times, int32_t max) = 0;
  // Held now, or pressed during the last update: a press and its release
  // that fell between two frames still count as down for the frame that
  // reads them, where Held alone has the button up again.
  bool HeldOrPressed(int32_t code) { return Held(code) || Pressed(code); }
  // True when no keyboard key is down and none went down or up in the last
  // update, so that every keyboard test above answers false: a step reading
  // many keys can skip them all. Input that cannot tell answers false.
  virtual bool KeyboardIdle() { return false; }
  virtual qzWideString KeyName(int32_t code) = 0;
  virtual void PushTextTarget(qzTextTarget* target) = 0;
  virtual void RemoveTextTarget(qzTextTarget* target) = 0;
  // X and Y movement and the wheel of the last update; turning the wheel away
  // from the user gives a negative third value.
  virtual qzVector3 MouseDelta() = 0;
  virtual qzIntPoint MousePosition() = 0;
  virtual void SetMousePosition(const qzIntPoint& point) = 0;
  virtual int32_t JoystickCount() = 0;
  // Never null: a missing file or controller gives a set that does nothing.
  virtual qzForceEffectSetInterface* LoadForceEffects(int32_t index, const qzWideString& path) = 0;
  virtual bool GetJoystickInfo(int32_t index, qzWideString& name, uint32_t& productId, uint32_t& instanceId) = 0;
  virtual qzVector3 JoystickState(int32_t index) = 0;
  virtual float JoystickAxis(int32_t index, int32_t k) = 0;

  // Called by the window's character handler with every typed character the
  // text fields take; only the most recent target receives it.
  void OnCharacter(char16_t character);

 protected:
  std::list<qzTextTarget*> textTargets;  // most recent first
};

// True when numpad Enter, Enter or Space was pressed: accepting a choice.
bool ConfirmKeyPressed(qzInput& input);
