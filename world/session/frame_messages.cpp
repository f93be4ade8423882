/*
 * Builds qzRender payloads, registering the message's name once; the pass bit wraps, so pass 33
 * gives bit 1.
 */
#include "world/session/frame_messages.h"

qzRender::qzRender() {
  static const bool named = [] {
    qzMessageNames().Add(qzRenderMessage.id, qzRenderMessage.Name());
    return true;
  }();
  (void)named;
}

qzRender::qzRender(qzCamera* c, int32_t p) : qzRender() {
  camera = c;
  pass = p;
  passBit = 1u << (static_cast<uint32_t>(p) & 31u);
}
