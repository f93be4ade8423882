#include "sys/event_pump.h"

void sysPumpEvents() {
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // Input first: a focus loss must reach the devices before the window
    // handlers can react to it.
    sysRouteInputEvent(event);
    sysRouteWindowEvent(event);
  }
}
