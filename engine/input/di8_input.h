// DI8Input, the input object over the platform layer's buffered devices:
// keyboard (32 events per update), mouse (512) and every attached controller
// (32 each), read once per engine frame.
#pragma once

#include <array>
#include <vector>

#include "engine/input/input.h"
#include "sys/input.h"

// Looks up a text of the current language table by key.
using qzTextLookup = qzWideString (*)(int32_t key);

class DI8Input : public qzInput {
 public:
  // Key names are texts of the language table, found through lookup.
  explicit DI8Input(qzTextLookup lookup);
  ~DI8Input() override;

  void Init(qzWindow* window, bool exclusiveMouse) override;
  void Update(float frameTime) override;
  bool Released(int32_t code) override;
  bool Held(int32_t code) override;
  bool Pressed(int32_t code) override;
  bool PressedOrRepeat(int32_t code, float delay, float rate) override;
  bool PressedOrHeldFor(int32_t code, float seconds) override;
  int32_t PressTimes(int32_t code, uint32_t* times, int32_t max) override;
  bool KeyboardIdle() override { return keyEventCount == 0 && keysDown_ == 0; }
  qzWideString KeyName(int32_t code) override;
  void PushTextTarget(qzTextTarget* target) override;
  void RemoveTextTarget(qzTextTarget* target) override;
  qzVector3 MouseDelta() override { return mouseDelta; }
  qzIntPoint MousePosition() override { return cursor; }
  void SetMousePosition(const qzIntPoint& point) override { cursor = point; }
  int32_t JoystickCount() override { return static_cast<int32_t>(joysticks.size()); }
  qzForceEffectSetInterface* LoadForceEffects(int32_t index, const qzWideString& path) override;
  bool GetJoystickInfo(int32_t index, qzWideString& name, uint32_t& productId, uint32_t& instanceId) override;
  qzVector3 JoystickState(int32_t index) override;
  float JoystickAxis(int32_t index, int32_t k) override;

  // One record per attached controller, in the order the system lists them.
  struct Joystick {
    sysInputDevice* device = nullptr;
    std::array<float, 5> axes{};  // X, Y, Z, then the two sliders
    std::array<uint8_t, 128> buttonState{};
    int32_t repeatCode = kInputNone;
    float timer = 0.0f;
    std::array<sysInputRecord, 32> events{};
    int eventCount = 0;
  };

 private:
  void Shutdown();
  void UpdateKeyboard(float frameTime);
  void UpdateMouse(float frameTime);
  void UpdateJoystick(int32_t j, float frameTime);
  // The repeat code and timer of the device a code belongs to; null timer
  // for codes of no device.
  void RepeatState(int32_t code, int32_t*& repeatCode, float*& timer);
  // The events of the last update that press (or release) the code: their
  // count, up to max, with their times stored when times is not null.
  int32_t MatchEvents(int32_t code, bool pressed, uint32_t* times, int32_t max) const;
  qzWideString Text(int32_t key) const;

  qzTextLookup lookup_;
  bool started_ = false;
  qzWindow* window_ = nullptr;

  uint8_t cursorInside = 1;
  sysInputDevice* keyboard = nullptr;
  sysInputDevice* mouse = nullptr;

  std::array<uint8_t, 256> keyState{};
  int32_t keysDown_ = 0;  // keys whose keyState is 1
  int32_t repeatKey = kInputNone;
  float keyTimer = 0.0f;
  std::array<sysInputRecord, 32> keyEvents{};
  int keyEventCount = 0;

  qzVector3 mouseDelta;
  std::array<uint8_t, 8> mouseButtonState{};
  int32_t repeatButton = kInputNone;
  float mouseTimer = 0.0f;
  std::vector<sysInputRecord> mouseEvents = std::vector<sysInputRecord>(512);
  int mouseEventCount = 0;
  qzIntPoint cursor;

  std::vector<Joystick> joysticks;
};
