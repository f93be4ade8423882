// The conversion of a force effect to the SDL haptic effect the device plays,
// kept apart so that it can be checked without a haptic device.
#pragma once

#include <SDL.h>

#include "sys/force_feedback.h"

// Magnitudes scale by the effect's gain into SDL's ranges (-32767 .. 32767,
// the rumble motors 0 .. 65535); an endless duration becomes SDL's infinity,
// and a square wave a sine, which SDL lacks.
SDL_HapticEffect sysToSdlHapticEffect(const sysForceEffect& effect);
