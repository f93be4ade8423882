// What the front-end fuzz targets feed and check alike: four-byte input
// frames, and the options within their lists and volumes within 0..1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/option_values.h"
#include "fuzz/fuzz_engine.h"

// One frame of four bytes: a key of `keys` (even values), the mouse's x and
// y, the left button held (bit 0) and the frame time (the other bits).
inline void PlayFrame(FuzzEngine& fuzz, const uint8_t* f, const int32_t* keys, size_t keyCount) {
  if (f[0] % 2 == 0) fuzz.input.nextPressed.insert(keys[(f[0] / 2) % keyCount]);
  fuzz.input.mouse = qzIntPoint{f[1] * 800 / 256, f[2] * 600 / 256};
  fuzz.input.held.clear();
  if (f[3] & 1) fuzz.input.held.insert(255);
  fuzz.Frame(1000 + (f[3] >> 1) * 2000);
}

inline void CheckFrontEndOptions() {
  for (qzIntOptionValue* option : {&displayMode, &textureDetail, &shaderDetail, &motionBlur, &environmentMapEveryFrame,
                                   &carReflections, &gammaFloor, &gammaContrast})
    FuzzCheck(option->value >= 0);
  for (qzVolumeOptionValue* volume : {&effectsVolume, &musicVolume})
    FuzzCheck(volume->value >= 0.0f && volume->value <= 1.0f);
}
