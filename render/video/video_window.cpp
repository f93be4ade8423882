/*
 * Copies the window's handle, full-screen flag and client origin into plain values; a null window
 * yields the defaults.
 */
#include "render/video/video_window.h"

#include "engine/platform/window.h"

qzVideoWindowFacts ReadVideoWindowFacts(const qzWindow* window) {
  qzVideoWindowFacts facts;
  if (!window) return facts;
  facts.handle = window->NativeHandle();
  facts.fullScreen = window->fullScreen;
  facts.clientLeft = window->clientRect.left;
  facts.clientTop = window->clientRect.top;
  return facts;
}
