// Values many tests share: a test program compiles its files in batches, so a
// value repeated file by file would be defined twice in one batch.
#pragma once

#include <limits>

// The game's fixed simulation step, at which tests step sessions, cars and effects.
constexpr float kStep = 1.0f / 75.0f;

// A quiet NaN for the tests that feed one where a number is due.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// And an endless one.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
