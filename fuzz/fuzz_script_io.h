// A scripted clock for the fuzz targets that drive the engine frame by
// frame: time moves only when the target says so. Their input is the tests'
// scripted GuiInput, fed from the fuzzed bytes.
#pragma once

#include <cstdint>

#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "framework/core/engine.h"
#include "tests/support/gui_input.h"

class FuzzClock : public qzClockSource {
 public:
  void Sleep(float) override {}
  uint32_t Milliseconds() override { return static_cast<uint32_t>(counter / 1000); }
  bool HasCounter() override { return true; }
  int64_t Counter() override { return counter; }
  double CounterFrequency() override { return 1.0e6; }
  int64_t counter = 0;
};
