/*
 * Gathers buffered keyboard, mouse and joystick records and answers questions about them by a
 * single integer code. Init opens the devices, and each Update replaces the previous records, so
 * Pressed, Released and PressTimes speak of the latest update only, while Held reads state arrays
 * that last between updates. Codes run from keys through mouse buttons and mouse axes to one
 * stride of codes per joystick, and the range tests rely on that order. Each device also keeps one
 * repeat code and one timer, which the hold and repeat queries share.
 */
#include "engine/input/di8_input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/hash.h"
#include "engine/input/force_effects.h"
#include "engine/log/log_hub.h"
#include "engine/platform/window.h"

namespace {

// Bit 7 of the data separates the two kinds of button record: set for a press, clear for a
// release.
bool IsPress(const sysInputRecord& record) { return (record.data & 0x80) != 0; }

// Mouse buttons sit at offsets 12-19 of the mouse state, controller buttons
// at 48-175 of the controller state.
constexpr int32_t kMouseOffsetToCode = kInputMouseButton0 - static_cast<int32_t>(kMouseOffsetButton0);

}  // namespace

DI8Input::DI8Input(qzTextLookup lookup) : lookup_(lookup) {}

DI8Input::~DI8Input() { Shutdown(); }

// Without a lookup function the names come out empty instead of failing.
qzWideString DI8Input::Text(int32_t key) const { return lookup_ ? lookup_(key) : qzWideString(); }

// Returns the object to its state before Init, so that Init can run again. The state arrays are
// cleared because a key down at this moment would otherwise still read as held. Text targets are
// only forgotten, not deleted.
void DI8Input::Shutdown() {
  sysCloseDevice(keyboard);
  sysCloseDevice(mouse);
  keyboard = mouse = nullptr;
  for (Joystick& joystick : joysticks) sysCloseDevice(joystick.device);
  joysticks.clear();
  started_ = false;
  textTargets.clear();
  keyState.fill(0);
  keysDown_ = 0;
  repeatKey = kInputNone;
  keyTimer = 0.0f;
  keyEventCount = 0;
  mouseButtonState.fill(0);
  repeatButton = kInputNone;
  mouseTimer = 0.0f;
  mouseEventCount = 0;
  mouseDelta = qzVector3();
  cursor = qzIntPoint();
}

void DI8Input::Init(qzWindow* window, bool exclusiveMouse) {
  if (started_) Shutdown();
  window_ = window;
  if (!sysInputStart()) {
    LogVerbose(g_logHub, "ENGINE: Failed initing input");
    return;
  }
  // Set before any device is opened, so that after an early return below the next Init still shuts
  // down what was opened.
  started_ = true;

  keyboard = sysOpenKeyboard();
  // The device buffer is given the size of the array UpdateKeyboard reads into, so one read has
  // room for a full buffer.
  sysSetBufferSize(keyboard, static_cast<int>(keyEvents.size()));
  // Stopping here leaves mouse null and joysticks empty, which the updates and queries accept.
  if (!sysAcquire(keyboard)) return;
  LogVerbose(g_logHub, "ENGINE: Keyboard inited");

  mouse = sysOpenMouse(exclusiveMouse);
  sysSetBufferSize(mouse, static_cast<int>(mouseEvents.size()));
  if (!sysAcquire(mouse)) return;
  LogVerbose(g_logHub, "ENGINE: Mouse inited");

  const int count = sysJoystickCount();
  for (int i = 0; i < count; ++i) {
    Joystick joystick;
    joystick.device = sysOpenJoystick(i);
    // Only devices that open get a slot, so indices here may differ from the system's: if device 0
    // fails to open, device 1 becomes joystick 0.
    if (joystick.device) joysticks.push_back(joystick);
  }
  for (size_t j = 0; j < joysticks.size(); ++j) {
    LogVerbose(g_logHub, "ENGINE: Setting up joystick %d", static_cast<int>(j));
    sysSetBufferSize(joysticks[j].device, static_cast<int>(joysticks[j].events.size()));
    if (sysAcquire(joysticks[j].device)) LogVerbose(g_logHub, "ENGINE: Joystick %d set up", static_cast<int>(j));
  }
}

void DI8Input::Update(float frameTime) {
  UpdateKeyboard(frameTime);
  UpdateMouse(frameTime);
  for (size_t j = 0; j < joysticks.size(); ++j) UpdateJoystick(static_cast<int32_t>(j), frameTime);
}

void DI8Input::UpdateKeyboard(float frameTime) {
  if (!keyboard) return;
  // Goes in as the room in the array and comes back as the number of records.
  int count = static_cast<int>(keyEvents.size());
  const sysInputResult result = sysGetDeviceData(keyboard, keyEvents.data(), &count);
  if (result != sysInputResult::Ok) {
    sysAcquire(keyboard);
    // Keys released while the focus was away never report their release.
    if (result != sysInputResult::NotAcquired) {
      keyState.fill(0);
      keysDown_ = 0;
    }
    // The array still holds the last update's records; a count of 0 keeps MatchEvents from
    // reporting them again.
    keyEventCount = 0;
    return;
  }
  keyEventCount = count;
  keyTimer += frameTime;
  for (int i = 0; i < keyEventCount; ++i) {
    const sysInputRecord& e = keyEvents[static_cast<size_t>(i)];
    // The mask keeps the index into keyState within 0 to 255.
    const int32_t key = static_cast<int32_t>(e.offset & 0xFF);
    if (IsPress(e)) {
      // Counts keys, not records: a second press of a key already down adds nothing, and the
      // release below subtracts only if the key was down.
      keysDown_ += keyState[static_cast<size_t>(key)] == 0;
      keyState[static_cast<size_t>(key)] = 1;
      // Of several presses in one update the first keeps the repeat.
      if (keyTimer != 0.0f) {
        repeatKey = key;
        keyTimer = 0.0f;
      }
    } else {
      keysDown_ -= keyState[static_cast<size_t>(key)] != 0;
      keyState[static_cast<size_t>(key)] = 0;
      // Releasing another key leaves the repeat running.
      if (key == repeatKey) repeatKey = kInputNone;
    }
  }
}

void DI8Input::UpdateMouse(float frameTime) {
  if (!mouse) return;
  int count = static_cast<int>(mouseEvents.size());
  if (sysGetDeviceData(mouse, mouseEvents.data(), &count) != sysInputResult::Ok) {
    count = 0;
    sysAcquire(mouse);
    // Releases may have been missed while the device was lost, so no button is taken as still
    // down.
    mouseButtonState.fill(0);
  }
  mouseEventCount = count;
  mouseTimer += frameTime;
  int32_t dx = 0, dy = 0, wheel = 0;
  for (int i = 0; i < mouseEventCount; ++i) {
    const sysInputRecord& e = mouseEvents[static_cast<size_t>(i)];
    const int32_t value = static_cast<int32_t>(e.data);
    if (e.offset == kMouseOffsetX) dx += value;
    else if (e.offset == kMouseOffsetY) dy += value;
    else if (e.offset == kMouseOffsetZ) wheel += value;
    else if (e.offset >= kMouseOffsetButton0 && e.offset < kMouseOffsetButton0 + 8) {
      const size_t button = e.offset - kMouseOffsetButton0;
      const int32_t code = kInputMouseButton0 + static_cast<int32_t>(button);
      if (IsPress(e)) {
        mouseButtonState[button] = 1;
        // The timer is 0 after the first press of an update, so with two buttons pressed together
        // the first keeps the repeat.
        if (mouseTimer != 0.0f) {
          repeatButton = code;
          mouseTimer = 0.0f;
        }
      } else {
        mouseButtonState[button] = 0;
        if (repeatButton == code) repeatButton = kInputNone;
      }
    }
  }
  // The wheel becomes z with its sign reversed: a wheel sum of 120 gives -120.
  mouseDelta = qzVector3(static_cast<float>(dx), static_cast<float>(dy), -static_cast<float>(wheel));

  bool inside = true;
  // Without a window this size of 1 by 1 pins the cursor to 0, 0.
  int32_t width = 1, height = 1;
  if (window_) {
    width = window_->width;
    height = window_->height;
    if (window_->fullScreen) {
      // In full screen the cursor is the running sum of the mouse's movements; in a window it is
      // the system's cursor, relative to the client area.
      cursor.x += dx;
      cursor.y += dy;
    } else {
      qzIntPoint screen;
      sysGetCursorPos(screen.x, screen.y);
      inside = window_->clientRect.Contains(screen);
      cursor.x = screen.x - window_->clientRect.left;
      cursor.y = screen.y - window_->clientRect.top;
    }
  }
  // A width of 800 allows 0 to 799. The inner max covers a width of 0, where the upper bound would
  // be -1 and std::clamp requires it not to be below the lower one.
  cursor.x = std::clamp(cursor.x, 0, std::max(0, width - 1));
  cursor.y = std::clamp(cursor.y, 0, std::max(0, height - 1));
  cursorInside = inside ? 1 : 0;
  if (!inside) {
    // Clicks outside the window belong to other programs.
    mouseEventCount = 0;
    // The movement in mouseDelta is kept even outside; only buttons and their records are dropped.
    mouseButtonState.fill(0);
  }
}

void DI8Input::UpdateJoystick(int32_t j, float frameTime) {
  Joystick& joystick = joysticks[static_cast<size_t>(j)];
  joystick.timer += frameTime;
  int32_t axes[5];
  if (sysJoystickAxes(joystick.device, axes)) {
    // Scales thousandths to a float: 1000 becomes 1.0 and -500 becomes -0.5.
    for (size_t i = 0; i < 5; ++i) joystick.axes[i] = static_cast<float>(axes[i]) * 0.001f;
  } else {
    joystick.axes[0] = joystick.axes[1] = joystick.axes[2] = 0.0f;
  }
  int count = static_cast<int>(joystick.events.size());
  if (sysGetDeviceData(joystick.device, joystick.events.data(), &count) != sysInputResult::Ok) {
    count = 0;
    sysAcquire(joystick.device);
    joystick.buttonState.fill(0);
  }
  joystick.eventCount = count;
  for (int i = 0; i < count; ++i) {
    const sysInputRecord& e = joystick.events[static_cast<size_t>(i)];
    // The same buffer also carries records for other offsets, such as axes; only the 128 buttons
    // are wanted here.
    if (e.offset < kJoystickOffsetButton0 || e.offset >= kJoystickOffsetButton0 + 128) continue;
    const size_t button = e.offset - kJoystickOffsetButton0;
    // Joystick 1, button 3 gets kInputJoystick0 + kInputJoystickStride + 3. MatchEvents, Held and
    // KeyName take the code apart by division and remainder, so they must change together with
    // this.
    const int32_t code = kInputJoystick0 + kInputJoystickStride * j + static_cast<int32_t>(button);
    if (IsPress(e)) {
      joystick.buttonState[button] = 1;
      if (joystick.timer != 0.0f) {
        joystick.repeatCode = code;
        joystick.timer = 0.0f;
      }
    } else {
      joystick.buttonState[button] = 0;
      if (joystick.repeatCode == code) joystick.repeatCode = kInputNone;
    }
  }
}

// Picks the record array and device offset for the code's range, then scans this update's records
// in order. times may be null when only the number matters; max bounds both the matches counted
// and the entries written. Mouse axis codes select no array, so they find nothing.
int32_t DI8Input::MatchEvents(int32_t code, bool pressed, uint32_t* times, int32_t max) const {
  if (code < 0 || max <= 0) return 0;
  const sysInputRecord* events = nullptr;
  int count = 0;
  int32_t offset = code;  // the device offset the code's events carry
  if (code < kInputMouseButton0) {
    events = keyEvents.data();
    count = keyEventCount;
  } else if (code < kInputMouseAxis0) {
    events = mouseEvents.data();
    count = mouseEventCount;
    // Undoes the shift between codes and offsets: the third mouse button, kInputMouseButton0 + 2,
    // becomes offset 14.
    offset = code - kMouseOffsetToCode;
  } else if (code >= kInputJoystick0) {
    const int32_t j = (code - kInputJoystick0) / kInputJoystickStride;
    const int32_t button = (code - kInputJoystick0) % kInputJoystickStride;
    // Codes from 128 up within a stride are not buttons, and a joystick that is absent has no
    // records.
    if (button >= 128 || static_cast<size_t>(j) >= joysticks.size()) return 0;
    events = joysticks[static_cast<size_t>(j)].events.data();
    count = joysticks[static_cast<size_t>(j)].eventCount;
    offset = button + static_cast<int32_t>(kJoystickOffsetButton0);
  }
  int32_t found = 0;
  for (int i = 0; i < count && found < max; ++i) {
    const sysInputRecord& e = events[i];
    if (static_cast<int32_t>(e.offset) != offset || IsPress(e) != pressed) continue;
    if (times) times[found] = e.timeStamp;
    ++found;
  }
  return found;
}

bool DI8Input::Pressed(int32_t code) { return MatchEvents(code, true, nullptr, 1) > 0; }

bool DI8Input::Released(int32_t code) { return MatchEvents(code, false, nullptr, 1) > 0; }

int32_t DI8Input::PressTimes(int32_t code, uint32_t* times, int32_t max) { return MatchEvents(code, true, times, max); }

// Gives the state after the latest update. A key pressed and let go within one update is both
// Pressed and Released, yet not Held.
bool DI8Input::Held(int32_t code) {
  if (code < 0) return false;
  if (code < kInputMouseButton0) return keyState[static_cast<size_t>(code)] != 0;
  if (code < kInputMouseAxis0) return mouseButtonState[static_cast<size_t>(code - kInputMouseButton0)] != 0;
  if (code < kInputJoystick0) return false;
  const int32_t j = (code - kInputJoystick0) / kInputJoystickStride;
  const int32_t button = (code - kInputJoystick0) % kInputJoystickStride;
  if (button >= 128 || j >= JoystickCount()) return false;
  return joysticks[static_cast<size_t>(j)].buttonState[static_cast<size_t>(button)] != 0;
}

// Hands out pointers to the repeat code and timer of the device that owns the code, so callers can
// also set the timer. Both stay null for codes without a repeat, such as mouse axes, so callers
// test timer first. The joystick pointers go stale if the joysticks vector changes.
void DI8Input::RepeatState(int32_t code, int32_t*& repeatCode, float*& timer) {
  repeatCode = nullptr;
  timer = nullptr;
  if (code < 0) return;
  if (code < kInputMouseButton0) {
    repeatCode = &repeatKey;
    timer = &keyTimer;
  } else if (code < kInputMouseAxis0) {
    repeatCode = &repeatButton;
    timer = &mouseTimer;
  } else if (code >= kInputJoystick0) {
    const int32_t j = (code - kInputJoystick0) / kInputJoystickStride;
    if (j >= JoystickCount()) return;
    repeatCode = &joysticks[static_cast<size_t>(j)].repeatCode;
    timer = &joysticks[static_cast<size_t>(j)].timer;
  }
}

// The timer belongs to the device, not the key, so this holds only for the key that last took the
// repeat; an older key still held gives false. PressedOrRepeat winds the same timer back, which
// shortens the time measured here.
bool DI8Input::PressedOrHeldFor(int32_t code, float seconds) {
  if (Pressed(code)) return true;
  if (!Held(code)) return false;
  int32_t* repeatCode;
  float* timer;
  RepeatState(code, repeatCode, timer);
  return timer && *repeatCode == code && *timer > 0.0f && *timer >= seconds;
}

bool DI8Input::PressedOrRepeat(int32_t code, float delay, float rate) {
  if (Pressed(code)) return true;
  if (!Held(code)) return false;
  int32_t* repeatCode;
  float* timer;
  RepeatState(code, repeatCode, timer);
  if (!timer || *repeatCode != code || *timer <= 0.0f || *timer < delay) return false;
  float d = *timer - delay;
  if (d == 0.0f) return true;
  if (rate <= 0.0f) {
    // A rate of 0 would never finish the reduction below: fire every update.
    *timer = delay;
    return true;
  }
  // Less than one rate past the delay, so the timer is left to run on.
  if (d < rate) return false;
  // Repeated subtraction keeps the float steps of a timer that is a few
  // rates ahead; a far larger lag is reduced in one step.
  if (d / rate > 1000.0f) d = std::fmod(d, rate);
  while (d >= rate) d -= rate;
  *timer = delay + d;
  return true;
}

qzWideString DI8Input::KeyName(int32_t code) {
  qzWideString out;
  if (code < 0) return Text(32768);
  if (code < kInputMouseButton0) {
    const std::string name = sysKeyName(code);
    if (!name.empty()) return qzWideFromUtf8(name);
    // Keys the system has no name for still get a distinct label, made of a general word and the
    // code.
    qzFormat(out, "%s %d", Text(32769), code);
    return out;
  }
  // Mouse buttons and axes have their texts in one unbroken run of keys, in code order.
  if (code < kInputJoystick0) return Text(code + 32515);
  const int32_t j = (code - kInputJoystick0) / kInputJoystickStride;
  // Joystick and button numbers are shown from 1, so joystick 1, button 4 reads as 2 and 5. Codes
  // 128 to 133 use texts 32785 to 32790; from 134 on the texts start again at 32787, so 134 shares
  // its text with 130.
  const int32_t n = (code - kInputJoystick0) % kInputJoystickStride;
  if (n < 128) qzFormat(out, "%s%d %s %d", Text(32784), j + 1, Text(32791), n + 1);
  else if (n < 134) qzFormat(out, "%s%d %s", Text(32784), j + 1, Text(n + 32657));
  else qzFormat(out, "%s%d %s", Text(32784), j + 1, Text(n + 32653));
  return out;
}

// The newest target stands first. The list does not own its targets, so one must be removed before
// it is destroyed.
void DI8Input::PushTextTarget(qzTextTarget* target) { textTargets.push_front(target); }

void DI8Input::RemoveTextTarget(qzTextTarget* target) {
  auto it = std::find(textTargets.begin(), textTargets.end(), target);
  if (it != textTargets.end()) textTargets.erase(it);
}

qzForceEffectSetInterface* DI8Input::LoadForceEffects(int32_t index, const qzWideString& path) {
  // A bad index still yields an object, one without a device, so the caller need not test for
  // null.
  if (index < 0 || index >= JoystickCount()) return new qzForceEffectSet(nullptr, path);
  return new qzForceEffectSet(joysticks[static_cast<size_t>(index)].device, path);
}

bool DI8Input::GetJoystickInfo(int32_t index, qzWideString& name, uint32_t& productId, uint32_t& instanceId) {
  if (index < 0 || index >= JoystickCount()) return false;
  std::string utf8;
  uint8_t product[16], instance[16];
  // The outputs are written only after this succeeds; on false they keep the caller's values.
  if (!sysJoystickInfo(joysticks[static_cast<size_t>(index)].device, utf8, product, instance)) return false;
  name = qzWideFromUtf8(utf8);
  productId = HashBytes(0, product, 16);
  instanceId = HashBytes(0, instance, 16);
  return true;
}

qzVector3 DI8Input::JoystickState(int32_t index) {
  if (index < 0 || index >= JoystickCount()) return qzVector3();
  const Joystick& joystick = joysticks[static_cast<size_t>(index)];
  return qzVector3(joystick.axes[0], joystick.axes[1], joystick.axes[2]);
}

float DI8Input::JoystickAxis(int32_t index, int32_t k) {
  if (index < 0 || index >= JoystickCount() || k < 0 || k > 1) return 0.0f;
  // k selects the last two of the five axes, entries 3 and 4; JoystickState returns the first
  // three.
  return joysticks[static_cast<size_t>(index)].axes[static_cast<size_t>(3 + k)];
}
