// Thread identity and scheduling priority for the engine's threads.
#pragma once

#include <cstddef>
#include <cstdint>

// The kernel's ID of the calling thread.
int64_t sysCurrentThreadId();

// Applies a Windows thread priority (-15 idle ... 15 time-critical) to a thread
// as a nice value. Best effort: a refused change (raising without privileges)
// is not an error, and the result says only whether it was taken.
bool sysSetThreadPriority(int64_t threadId, int windowsPriority);

// Runs function(argument) on a new thread with a stack of stackBytes and
// waits for it to end, for deeply nested work the caller's stack may not
// hold. False, with nothing run, when no such thread can be started.
bool sysRunWithStack(size_t stackBytes, void (*function)(void*), void* argument);
