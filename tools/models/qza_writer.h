// Writes ".QZA" animation files in either layout.
#pragma once

#include <cstdint>
#include <vector>

#include "render/models/animation.h"

struct qzAnimationClip {
  std::vector<qzWideString> channels;
  struct Key {
    float duration = 0.0f;
    std::vector<qzAnimationSample> samples;  // one per channel
  };
  std::vector<Key> keys;
};

// The current layout stores each sample as a matrix; the earlier one as a
// position and a rotation, with the clip's length in the header.
std::vector<uint8_t> WriteAnimationFile(const qzAnimationClip& clip, bool earlierLayout = false);
