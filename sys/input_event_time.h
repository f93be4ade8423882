// Inside the platform layer: when an input event happened, on SDL's tick
// clock (sys/input_event_time.cpp says why SDL's own stamp is not enough).
#pragma once

#include <SDL.h>

#include <cstdint>

// Asks SDL for the window system's events, which carry the times.
void sysInputEventTimeStart();
// A window-system event (SDL_SYSWMEVENT): notes its time for the input
// events SDL makes of it, which follow it in the queue.
void sysNoteWindowSystemEvent(const SDL_Event& event);
// The time of a key, button or wheel event in milliseconds.
uint32_t sysInputEventTime(const SDL_Event& event);
