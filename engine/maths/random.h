// The engine's pseudo-random numbers: the Windows C runtime's rand, whose
// sequence is observable (one value is discarded per frame), and ranges over it.
#pragma once

#include <cstdint>

// The largest value qzRand returns.
constexpr int kRandMax = 32767;

// x = x * 214013 + 2531011, result (x >> 16) & 0x7FFF. The state is per thread
// and starts at 1 in every thread, as in the Windows runtime.
int qzRand();
void qzSrand(uint32_t seed);

// qzRand under the name the game's code uses.
inline int RandomInt() { return qzRand(); }

// a + r (b - a) / 32767 with r = qzRand(); r = 0 gives a and r = 32767 gives b exactly.
float RandomRange(float a, float b);
