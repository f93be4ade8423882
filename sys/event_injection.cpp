/*
 * Builds SDL events by hand and puts them on SDL's queue, where sysPumpEvents later picks them up
 * like real ones. Keys, buttons, text, motion, wheel, focus and quit each fill a zeroed event,
 * which goes through Push, stamped now, or PushAt, stamped with the caller's time. Virtual
 * controllers take another path: they are attached to SDL itself, kept open in one shared list and
 * found again by device index, so attach one before setting its buttons or axes.
 */
#include "sys/event_injection.h"

#include <SDL.h>

#include <cstring>
#include <vector>

#include "sys/input.h"

namespace {

void Push(SDL_Event& event) {
  // The queue takes nothing until the events subsystem runs, and sysPumpEvents returns at once
  // without it.
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) SDL_InitSubSystem(SDL_INIT_EVENTS);
  event.common.timestamp = SDL_GetTicks();
  SDL_PushEvent(&event);
}

// SDL_PushEvent stamps the event with the time it is queued; adding it
// straight to the queue keeps the time it is given.
void PushAt(SDL_Event& event, uint32_t time) {
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) SDL_InitSubSystem(SDL_INIT_EVENTS);
  event.common.timestamp = time;
  // Adding this way also skips the event filter and watchers that SDL_PushEvent runs.
  SDL_PeepEvents(&event, 1, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
}

SDL_Event KeyEvent(int code, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = static_cast<SDL_Scancode>(sysKeyCodeToScancode(code));
  event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
  return event;
}

// False for a button that is none of left, right, middle, X1 and X2.
bool ButtonEvent(int button, bool down, SDL_Event& event) {
  static const Uint8 kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2};
  // The event is left unset here, so callers push it only when the result is true.
  if (button < 0 || button > 4) return false;
  event = SDL_Event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = kButtons[button];
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  return true;
}

// Virtual controllers attached by the tests, by their device index.
std::vector<SDL_Joystick*>& Virtuals() {
  static std::vector<SDL_Joystick*> list;
  return list;
}

SDL_Joystick* Virtual(int index) {
  // Device indices shift as controllers come and go, so the index is turned into an instance id
  // and matched against the open handles.
  for (SDL_Joystick* joystick : Virtuals())
    if (joystick && SDL_JoystickGetAttached(joystick) && index >= 0 && index < SDL_NumJoysticks() &&
        SDL_JoystickGetDeviceInstanceID(index) == SDL_JoystickInstanceID(joystick))
      return joystick;
  return nullptr;
}

}  // namespace

void sysInjectKey(int code, bool down) {
  SDL_Event event = KeyEvent(code, down);
  Push(event);
}

void sysInjectKeyAt(int code, bool down, uint32_t time) {
  SDL_Event event = KeyEvent(code, down);
  PushAt(event, time);
}

void sysInjectText(const std::string& utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // The event was zeroed and the copy stops one byte short, so the text stays terminated; longer
  // text is cut.
  std::strncpy(event.text.text, utf8.c_str(), sizeof(event.text.text) - 1);
  Push(event);
}

void sysInjectMouseMotion(int x, int y, int dx, int dy, void* window) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  // Without a window the id stays 0, which is no window's id.
  if (window) event.motion.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window));
  event.motion.x = x;
  event.motion.y = y;
  event.motion.xrel = dx;
  event.motion.yrel = dy;
  Push(event);
}

void sysInjectMouseButton(int button, bool down) {
  SDL_Event event;
  if (ButtonEvent(button, down, event)) Push(event);
}

void sysInjectMouseButtonAt(int button, bool down, uint32_t time) {
  SDL_Event event;
  if (ButtonEvent(button, down, event)) PushAt(event, time);
}

// The same clock Push stamps with, so times for the At calls can be reckoned from it.
uint32_t sysInputClock() { return SDL_GetTicks(); }

void sysInjectWheel(int notches) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.y = notches;
  event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  Push(event);
}

void sysInjectFocus(bool gained) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  Push(event);
}

void sysInjectQuit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  Push(event);
}

int sysAttachVirtualJoystick(int axes, int buttons) {
  if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0 && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return -1;
  // Headless windows never get the focus, which controllers otherwise need.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, 0);
  if (index < 0) return -1;
  // Opened here too so its state can be set; the game opens it again.
  Virtuals().push_back(SDL_JoystickOpen(index));
  return index;
}

void sysDetachVirtualJoysticks() {
  for (SDL_Joystick* joystick : Virtuals()) {
    if (!joystick) continue;
    // Read before the close, which ends the handle; the id then finds the controller's present
    // index.
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) {
        SDL_JoystickDetachVirtual(i);
        // Detaching renumbers the devices, so the scan must not go on.
        break;
      }
  }
  Virtuals().clear();
}

void sysSetVirtualJoystickButton(int index, int button, bool down) {
  if (SDL_Joystick* joystick = Virtual(index))
    SDL_JoystickSetVirtualButton(joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
}

void sysSetVirtualJoystickAxis(int index, int axis, int value) {
  // SDL axes run from -32768 to 32767; the cast expects a value in that range.
  if (SDL_Joystick* joystick = Virtual(index)) SDL_JoystickSetVirtualAxis(joystick, axis, static_cast<Sint16>(value));
}
