/*
 * Turns SDL events into DirectInput-style records that a caller reads device by device.
 * sysRouteInputEvent sorts an event by type and Append puts its record into the matching devices
 * that are acquired, from where sysGetDeviceData takes it. A device must be opened, given a buffer
 * size and acquired before it collects anything. Losing the window focus unacquires keyboards and
 * mice until sysAcquire is called again. The cursor position is tracked apart from the devices,
 * even when none is open.
 */
#include "sys/input.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "sys/event_pump.h"
#include "sys/input_device.h"
#include "sys/input_event_time.h"
#include "sys/window.h"

namespace {

// Holds the open devices; NewDevice adds them and sysCloseDevice takes them out before freeing
// them.
std::vector<sysInputDevice*> g_devices;
// Counts stored records across the devices, so the first one gets 1; dropped events use up no
// number.
uint32_t g_sequence = 0;
int g_cursorX = 0;
int g_cursorY = 0;

// A device with capacity 0, the state it is created in, stores nothing even when acquired.
void Append(sysInputDevice* device, uint32_t offset, uint32_t data, uint32_t time) {
  if (!device->acquired) return;
  // A full buffer drops the newest events, as DirectInput does.
  if (device->buffer.size() >= device->capacity) return;
  device->buffer.push_back(sysInputRecord{offset, data, time, ++g_sequence, 0});
}

template <class F>
void ForEach(sysDeviceKind kind, F&& f) {
  for (sysInputDevice* device : g_devices)
    if (device->kind == kind) f(device);
}

// SDL numbers the middle button 2 and the right one 3, while the records want right before middle,
// so these cannot be a plain minus one. Higher buttons can: SDL's 6 becomes 5 and its 8 becomes 7.
// Button 0 or anything above 8 gives -1, which the caller drops.
int MouseButtonIndex(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return sdlButton <= 8 ? sdlButton - 1 : -1;
  }
}

// Motion over a full-screen window, which shows the frame scaled, in the
// frame's pixels: the game's cursor then keeps pace with the pointer on the
// screen and stops where the pointer does. The fractions carry over.
void MotionInFrame(uint32_t windowId, int32_t& dx, int32_t& dy) {
  // What truncation cut off is kept for the next motion, or slow movement would be lost. At a
  // ratio of 0.5, a move of 3 gives 1 and leaves 0.5; the next 3 makes 2.0 and gives 2.
  static double restX = 0.0, restY = 0.0;
  SDL_Window* window = SDL_GetWindowFromID(windowId);
  const double ratio = window ? sysFramePixelsPerWindowPixel(window) : 1.0;
  if (ratio == 1.0) return;
  const double x = dx * ratio + restX, y = dy * ratio + restY;
  // The cast cuts toward zero, so the rest keeps its sign: -1.5 moves -1 and leaves -0.5.
  dx = static_cast<int32_t>(x);
  dy = static_cast<int32_t>(y);
  restX = x - dx;
  restY = y - dy;
}

// Event positions are relative to the window, so its desktop position is added; if the window is
// unknown, they are taken as they are.
void TrackCursor(uint32_t windowId, int x, int y) {
  int left = 0, top = 0;
  if (SDL_Window* window = SDL_GetWindowFromID(windowId)) SDL_GetWindowPosition(window, &left, &top);
  g_cursorX = left + x;
  g_cursorY = top + y;
}

}  // namespace

void sysRouteInputEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (event.key.repeat) break;  // the engine times its own repeats
      const int code = sysScancodeToKeyCode(event.key.keysym.scancode);
      if (code == 0) break;
      const uint32_t data = event.type == SDL_KEYDOWN ? 0x80 : 0;
      // Taken once, outside the loop over devices, because the call uses up the noted
      // window-system time: a second call for the same event would fall back to SDL's stamp.
      const uint32_t time = sysInputEventTime(event);
      ForEach(sysDeviceKind::Keyboard, [&](sysInputDevice* d) { Append(d, static_cast<uint32_t>(code), data, time); });
      break;
    }
    case SDL_MOUSEMOTION: {
      // The cursor follows the unscaled window position; only the relative movement below is
      // brought to frame pixels.
      TrackCursor(event.motion.windowID, event.motion.x, event.motion.y);
      int32_t dx = event.motion.xrel, dy = event.motion.yrel;
      MotionInFrame(event.motion.windowID, dx, dy);
      ForEach(sysDeviceKind::Mouse, [&](sysInputDevice* d) {
        // An axis that did not move makes no record; a diagonal move makes two with the same time,
        // X first. A negative movement is stored as its unsigned bit pattern.
        if (dx) Append(d, kMouseOffsetX, static_cast<uint32_t>(dx), event.motion.timestamp);
        if (dy) Append(d, kMouseOffsetY, static_cast<uint32_t>(dy), event.motion.timestamp);
      });
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int button = MouseButtonIndex(event.button.button);
      if (button < 0) break;
      const uint32_t data = event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
      const uint32_t time = sysInputEventTime(event);
      ForEach(sysDeviceKind::Mouse,
              [&](sysInputDevice* d) { Append(d, kMouseOffsetButton0 + static_cast<uint32_t>(button), data, time); });
      break;
    }
    case SDL_MOUSEWHEEL: {
      // Away from the user is positive, 120 per notch.
      int32_t notches = event.wheel.y;
      // A flipped wheel reports the opposite sign, so it is turned back before scaling: two
      // notches away from the user are stored as 240 either way.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches == 0) break;
      const uint32_t time = sysInputEventTime(event);
      ForEach(sysDeviceKind::Mouse,
              [&](sysInputDevice* d) { Append(d, kMouseOffsetZ, static_cast<uint32_t>(notches * kWheelDelta), time); });
      break;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      const uint32_t data = event.type == SDL_JOYBUTTONDOWN ? 0x80 : 0;
      // Buttons end at 127, the last of the controller state, so offsets run from 48 to 175.
      if (event.jbutton.button >= 128) break;
      for (sysInputDevice* d : g_devices)
        if (d->kind == sysDeviceKind::Joystick && d->instance == event.jbutton.which)
          Append(d, kJoystickOffsetButton0 + event.jbutton.button, data, event.jbutton.timestamp);
      break;
    }
    case SDL_SYSWMEVENT: sysNoteWindowSystemEvent(event); break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Foreground devices lose their data with the focus.
        for (sysInputDevice* d : g_devices) {
          // Controllers keep their data without the focus. A device that was not acquired had
          // nothing to lose and is not marked.
          if (d->kind == sysDeviceKind::Joystick || !d->acquired) continue;
          // This also empties the buffer and frees a captured mouse. The lost mark stays until
          // sysAcquire clears it.
          sysUnacquire(d);
          d->lost = true;
        }
      } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
        // No motion arrives outside the window: ask for the desktop position where the system knows it.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && std::strcmp(driver, "x11") == 0) SDL_GetGlobalMouseState(&g_cursorX, &g_cursorY);
      }
      break;
    default: break;
  }
}

bool sysInputStart() {
  if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK) != 0) return false;
  // The result is ignored, so a system without haptics still starts.
  SDL_InitSubSystem(SDL_INIT_HAPTIC);  // force feedback is optional
  sysInputEventTimeStart();
  return true;
}

static sysInputDevice* NewDevice(sysDeviceKind kind) {
  auto* device = new sysInputDevice{};
  device->kind = kind;
  g_devices.push_back(device);
  return device;
}

sysInputDevice* sysOpenKeyboard() { return NewDevice(sysDeviceKind::Keyboard); }

sysInputDevice* sysOpenMouse(bool exclusive) {
  sysInputDevice* device = NewDevice(sysDeviceKind::Mouse);
  device->exclusive = exclusive;
  return device;
}

int sysJoystickCount() {
  if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0) return 0;
  // SDL answers a negative number on an error, which counts as no controllers.
  return std::max(0, SDL_NumJoysticks());
}

sysInputDevice* sysOpenJoystick(int index) {
  if (index < 0 || index >= sysJoystickCount()) return nullptr;
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  if (!joystick) return nullptr;
  sysInputDevice* device = NewDevice(sysDeviceKind::Joystick);
  device->joystick = joystick;
  // Button events name a controller by this instance id, not by the index it was opened with.
  device->instance = SDL_JoystickInstanceID(joystick);
  return device;
}

void sysCloseDevice(sysInputDevice* device) {
  if (!device) return;
  // Gives the mouse back if this device had captured it. Leaving the list must come before the
  // delete, or the next routed event would reach freed memory.
  sysUnacquire(device);
  g_devices.erase(std::remove(g_devices.begin(), g_devices.end(), device), g_devices.end());
  if (device->joystick) SDL_JoystickClose(device->joystick);
  delete device;
}

void sysSetBufferSize(sysInputDevice* device, int events) {
  // A negative size counts as 0. Shrinking keeps the records already buffered and only stops new
  // ones until the count falls below the new capacity.
  if (device) device->capacity = static_cast<size_t>(std::max(0, events));
}

bool sysAcquire(sysInputDevice* device) {
  if (!device) return false;
  // Capture is switched on only when going from unacquired to acquired; acquiring again changes
  // nothing but the lost mark.
  if (!device->acquired && device->exclusive && SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(SDL_TRUE);
  device->acquired = true;
  device->lost = false;
  return true;
}

void sysUnacquire(sysInputDevice* device) {
  if (!device || !device->acquired) return;
  if (device->exclusive && SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(SDL_FALSE);
  device->acquired = false;
  // Records not yet read are gone, so acquiring again starts with an empty buffer.
  device->buffer.clear();
}

sysInputResult sysGetDeviceData(sysInputDevice* device, sysInputRecord* records, int* count) {
  // The count is both the room in records and the answer, so it is read before being zeroed; the
  // early returns then leave 0.
  const int wanted = *count;
  *count = 0;
  if (!device) return sysInputResult::NotAcquired;
  sysPumpEvents();
  // Checked after the pump, so a focus loss routed by then shows in this same call, and before
  // acquired, which the loss has cleared too.
  if (device->lost) return sysInputResult::InputLost;
  if (!device->acquired) return sysInputResult::NotAcquired;
  int n = 0;
  while (n < wanted && !device->buffer.empty()) {
    records[n++] = device->buffer.front();
    device->buffer.pop_front();
  }
  *count = n;
  return sysInputResult::Ok;
}

bool sysJoystickAxes(sysInputDevice* device, int32_t axes[5]) {
  if (!device || !device->joystick || !SDL_JoystickGetAttached(device->joystick)) return false;
  const int available = SDL_JoystickNumAxes(device->joystick);
  for (int i = 0; i < 5; ++i) {
    // Controllers with fewer than five axes report the missing ones as centred.
    const int32_t raw = i < available ? SDL_JoystickGetAxis(device->joystick, i) : 0;
    // Full range maps to 1000: 16384 gives 500, and -32768 is cut to -1000. The product stays
    // within 32 bits.
    axes[i] = std::clamp(raw * 1000 / 32767, -1000, 1000);
  }
  return true;
}

bool sysJoystickInfo(sysInputDevice* device, std::string& utf8Name, uint8_t product[16], uint8_t instance[16]) {
  if (!device || !device->joystick) return false;
  const char* name = SDL_JoystickName(device->joystick);
  utf8Name = name ? name : "";
  const SDL_JoystickGUID guid = SDL_JoystickGetGUID(device->joystick);
  std::memcpy(product, guid.data, 16);
  // SDL has no instance GUID: the product GUID with the device's path or
  // serial folded in tells two equal controllers apart.
  std::memcpy(instance, guid.data, 16);
  const char* serial = SDL_JoystickGetSerial(device->joystick);
  const char* path = SDL_JoystickPath(device->joystick);
  // With neither serial nor path, nothing is folded in and the instance bytes equal the product
  // bytes.
  const char* unique = serial && *serial ? serial : path ? path : "";
  // Text longer than 16 bytes wraps round: the 17th character goes onto byte 0 again.
  for (size_t i = 0; unique[i]; ++i) instance[i % 16] ^= static_cast<uint8_t>(unique[i]);
  return true;
}

void sysGetCursorPos(int& x, int& y) {
  x = g_cursorX;
  y = g_cursorY;
}
