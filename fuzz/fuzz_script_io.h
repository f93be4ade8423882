// A scripted clock and input for the fuzz targets that drive the engine
// frame by frame: time moves only when the target says so, and keys, mouse,
// typed characters and attached pads come from the fuzzed bytes.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "framework/core/engine.h"

class FuzzClock : public qzClockSource {
 public:
  void Sleep(float) override {}
  uint32_t Milliseconds() override { return static_cast<uint32_t>(counter / 1000); }
  bool HasCounter() override { return true; }
  int64_t Counter() override { return counter; }
  double CounterFrequency() override { return 1.0e6; }
  int64_t counter = 0;
};

class FuzzInput : public qzInput {
 public:
  struct Pad {
    qzWideString name;
    uint32_t productKey = 0;
    bool readable = true;
    qzVector3 axes;
  };

  void Init(qzWindow*, bool) override {}
  void Update(float) override {
    pressed = nextPressed;
    nextPressed.clear();
  }
  bool Released(int32_t code) override { return released.count(code) != 0; }
  bool Held(int32_t code) override { return held.count(code) != 0 || pressed.count(code) != 0; }
  bool Pressed(int32_t code) override { return pressed.count(code) != 0; }
  bool PressedOrRepeat(int32_t code, float, float) override { return Pressed(code); }
  bool PressedOrHeldFor(int32_t code, float) override { return Pressed(code); }
  qzWideString KeyName(int32_t) override { return u"key"; }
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
  float JoystickAxis(int32_t, int32_t) override { return 0.0f; }
  void Clear() {
    textTargets.clear();
    nextPressed.clear();
    pressed.clear();
    released.clear();
    held.clear();
    pads.clear();
    motion = qzVector3();
  }

  std::set<int32_t> nextPressed, pressed, released, held;
  std::vector<Pad> pads;
  qzIntPoint mouse;
  qzVector3 motion;
};
