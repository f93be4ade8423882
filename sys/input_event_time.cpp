// When an input event happened. SDL stamps its events when it queues them,
// which is when the game next pumps the queue: on a slow frame every event of
// the frame gets nearly one time, however far apart the player pressed. Under
// X, each X event carries the server's own time and comes to us first as a
// window-system event, right before the input events SDL makes of it; that
// time, brought onto SDL's tick clock, is the event's.
//
// Compiled alone (never in a unity batch): Xlib's macros (None, Bool, Status)
// must not reach the rest of the layer.
#include "sys/input_event_time.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>

namespace {

struct XEventTime {
  int type = 0;  // the X event type the time belongs to; 0 none
  uint32_t time = 0;
};

XEventTime g_pending;
// The smallest difference seen between SDL's stamp and the server's time:
// the clocks' offset plus the shortest delay from the server to our queue.
bool g_offsetKnown = false;
int32_t g_offset = 0;

}  // namespace

void sysInputEventTimeStart() {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
}

void sysNoteWindowSystemEvent(const SDL_Event& event) {
  g_pending = XEventTime{};
#if defined(SDL_VIDEO_DRIVER_X11)
  const SDL_SysWMmsg* message = event.syswm.msg;
  if (!message || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = message->msg.x11.event;
  uint32_t time = 0;
  switch (x.type) {
    case KeyPress:
    case KeyRelease: time = static_cast<uint32_t>(x.xkey.time); break;
    case ButtonPress:
    case ButtonRelease: time = static_cast<uint32_t>(x.xbutton.time); break;
    default: return;
  }
  // Both clocks are 32-bit milliseconds that wrap; their difference does too.
  const int32_t lag = static_cast<int32_t>(event.syswm.timestamp - time);
  if (!g_offsetKnown || lag < g_offset) g_offset = lag;
  g_offsetKnown = true;
  g_pending = XEventTime{x.type, time};
#else
  (void)event;
#endif
}

uint32_t sysInputEventTime(const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
  int wanted = 0;
  switch (event.type) {
    case SDL_KEYDOWN: wanted = KeyPress; break;
    case SDL_KEYUP: wanted = KeyRelease; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL: wanted = ButtonPress; break;
    case SDL_MOUSEBUTTONUP: wanted = ButtonRelease; break;
    default: break;
  }
  // Only the event SDL made of that X event takes its time; anything SDL
  // makes up by itself (keys let go on a focus loss) keeps SDL's stamp.
  if (wanted != 0 && g_pending.type == wanted) {
    const uint32_t time = g_pending.time + static_cast<uint32_t>(g_offset);
    g_pending = XEventTime{};
    return time;
  }
#endif
  return event.common.timestamp;
}
