// What the video object reads of the game window: the one place that knows
// qzWindow's accessors.
#pragma once

#include <cstdint>

class qzWindow;

struct qzVideoWindowFacts {
  void* handle = nullptr;  // the SDL window
  bool fullScreen = false;
  int32_t clientLeft = 0;  // the client area's origin on the display
  int32_t clientTop = 0;
};

qzVideoWindowFacts ReadVideoWindowFacts(const qzWindow* window);
