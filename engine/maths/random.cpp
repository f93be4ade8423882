// The Windows C runtime's rand, kept bit for bit: the game's draw order is observable.
#include "engine/maths/random.h"

namespace {

// Per thread, starting at 1, as the runtime keeps it; the sound threads never
// disturb the main thread's sequence.
thread_local uint32_t t_randState = 1;

}  // namespace

int qzRand() {
  t_randState = t_randState * 214013u + 2531011u;
  return static_cast<int>((t_randState >> 16) & 0x7FFF);
}

void qzSrand(uint32_t seed) { t_randState = seed; }

float RandomRange(float a, float b) {
  // In double the end values come out exact: r = 0 gives a, r = 32767 gives b.
  const double r = qzRand();
  return static_cast<float>(a + r * (static_cast<double>(b) - a) / kRandMax);
}
