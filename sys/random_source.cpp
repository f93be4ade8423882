#include "sys/random_source.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

uint32_t sysRandomWord() {
  uint32_t word = 0;
  ssize_t got = 0;
  do {
    got = getrandom(&word, sizeof word, 0);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof word)) return word;
  // Where a sandbox refuses the call, the clock and the process ID still
  // tell two processes started alike apart.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_nsec) ^ (static_cast<uint32_t>(now.tv_sec) * 2654435761u) ^
         (static_cast<uint32_t>(getpid()) << 12);
}
