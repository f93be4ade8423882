// Input a test or a fuzz run scripts: keys pressed or released for the next
// update, keys held, the mouse, typed characters and attached pads.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"

// Pressed, held and mouse state exactly as the test sets it for the next update.
class GuiInput : public qzInput {
 public:
  void Init(qzWindow*, bool) override {}
  void Update(float frameTime) override {
    seconds += frameTime;
    pressTimes.clear();
    pressed = nextPressed;
    nextPressed.clear();
    released = nextReleased;
    nextReleased.clear();
  }
  bool Released(int32_t code) override { return released.count(code) != 0; }
  bool Held(int32_t code) override { return held.count(code) != 0 || pressed.count(code) != 0; }
  bool Pressed(int32_t code) override { return pressed.count(code) != 0; }
  bool PressedOrRepeat(int32_t code, float, float) override { return Pressed(code); }
  bool PressedOrHeldFor(int32_t code, float) override { return Pressed(code); }
  // The times in pressTimes, else one press at the time of its update, on a
  // clock the updates advance.
  int32_t PressTimes(int32_t code, uint32_t* times, int32_t max) override {
    if (max <= 0 || !Pressed(code)) return 0;
    const auto given = pressTimes.find(code);
    if (given == pressTimes.end()) {
      times[0] = Now();
      return 1;
    }
    int32_t n = 0;
    for (uint32_t t : given->second)
      if (n < max) times[n++] = t;
    return n;
  }
  // The input clock's time, in milliseconds.
  uint32_t Now() const { return static_cast<uint32_t>(std::llround(seconds * 1000.0)); }
  bool KeyboardIdle() override { return !HasKey(held) && !HasKey(pressed) && !HasKey(released); }
  qzWideString KeyName(int32_t code) override {
    return code < 0 ? qzWideString(u"None") : qzWideFromUtf8("Key " + std::to_string(code));
  }
  void PushTextTarget(qzTextTarget* target) override { textTargets.push_front(target); }
  void RemoveTextTarget(qzTextTarget* target) override { textTargets.remove(target); }
  qzVector3 MouseDelta() override { return motion; }
  qzIntPoint MousePosition() override { return mouse; }
  void SetMousePosition(const qzIntPoint& point) override { mouse = point; }
  int32_t JoystickCount() override { return static_cast<int32_t>(pads.size()); }
  qzForceEffectSetInterface* LoadForceEffects(int32_t, const qzWideString&) override { return nullptr; }
  bool GetJoystickInfo(int32_t n, qzWideString& name, uint32_t& product, uint32_t& instance) override {
    if (n < 0 || n >= JoystickCount() || !pads[static_cast<size_t>(n)].readable) return false;
    name = pads[static_cast<size_t>(n)].name;
    product = pads[static_cast<size_t>(n)].productKey;
    instance = static_cast<uint32_t>(n);
    return true;
  }
  qzVector3 JoystickState(int32_t n) override {
    return n >= 0 && n < JoystickCount() ? pads[static_cast<size_t>(n)].axes : qzVector3();
  }
  float JoystickAxis(int32_t n, int32_t k) override {
    return n >= 0 && n < JoystickCount() && k >= 0 && k < 2 ? pads[static_cast<size_t>(n)].further[k] : 0.0f;
  }

  // Presses the codes for the next update only.
  void Press(std::initializer_list<int32_t> codes) { nextPressed.insert(codes.begin(), codes.end()); }
  // Pressed this update, as if Update had run.
  void PressNow(std::initializer_list<int32_t> codes) { pressed.insert(codes.begin(), codes.end()); }
  void Type(const std::u16string& text) {
    for (char16_t c : text) OnCharacter(c);
  }
  size_t TargetCount() const { return textTargets.size(); }
  // Nothing held, pressed, typed into or attached.
  void Clear() {
    textTargets.clear();
    nextPressed.clear();
    nextReleased.clear();
    pressed.clear();
    pressTimes.clear();
    released.clear();
    held.clear();
    pads.clear();
    motion = qzVector3();
  }

  // Released for the next update only.
  void Release(std::initializer_list<int32_t> codes) { nextReleased.insert(codes.begin(), codes.end()); }
  // Attached controllers, in joystick order.
  struct Pad {
    qzWideString name;
    uint32_t productKey = 0;
    bool readable = true;
    qzVector3 axes;
    float further[2] = {0.0f, 0.0f};
  };
  std::vector<Pad> pads;
  std::set<int32_t> nextPressed;
  std::set<int32_t> nextReleased;
  std::set<int32_t> released;
  std::set<int32_t> pressed;
  // The times of this update's presses of a code, in milliseconds of the
  // input clock, where a test gives them: presses apart that reach one frame.
  std::map<int32_t, std::vector<uint32_t>> pressTimes;
  std::set<int32_t> held;
  double seconds = 0.0;
  qzIntPoint mouse;
  qzVector3 motion;

 private:
  // Keyboard codes are 0 to 254; the rest are mouse and controller codes.
  static bool HasKey(const std::set<int32_t>& codes) {
    return codes.lower_bound(0) != codes.lower_bound(kInputMouseButton0);
  }
};
