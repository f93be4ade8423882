// Inside the platform layer: the one reader of SDL's event queue, which hands
// each event to the window message queue and to the input devices.
#pragma once

#include <SDL.h>

// Drains SDL's queue. Main thread only.
void sysPumpEvents();

void sysRouteWindowEvent(const SDL_Event& event);
void sysRouteInputEvent(const SDL_Event& event);
