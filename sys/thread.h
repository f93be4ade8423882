// Thread identity and scheduling priority for the engine's threads.
#pragma once

#include <cstdint>

// The kernel's ID of the calling thread.
int64_t sysCurrentThreadId();

// Applies a Windows thread priority (-15 idle ... 15 time-critical) to a thread
// as a nice value. Best effort: a refused change (raising without privileges)
// is not an error, and the result says only whether it was taken.
bool sysSetThreadPriority(int64_t threadId, int windowsPriority);
