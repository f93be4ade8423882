// Inside the platform layer: the buffered input device behind sysInputDevice.
#pragma once

#include <SDL.h>

#include <deque>

#include "sys/input.h"

enum class sysDeviceKind { Keyboard, Mouse, Joystick };

struct sysInputDevice {
  sysDeviceKind kind;
  size_t capacity = 0;  // no buffer until a size is set, as with DirectInput
  std::deque<sysInputRecord> buffer;
  bool acquired = false;
  bool lost = false;
  bool exclusive = false;
  SDL_Joystick* joystick = nullptr;
  SDL_JoystickID instance = -1;
};
