// qzThread: starts an engine thread with a start handshake and a priority
// between 0 and 1. Only the sound system starts threads.
#pragma once

#include <cstdint>

// What a thread function receives about its own thread.
class qzThreadRecord {
 public:
  virtual ~qzThreadRecord() = default;
  uint64_t handle = 0;   // the native thread handle
  int64_t threadId = 0;  // the kernel's thread ID
};

using qzThreadFunction = int32_t (*)(qzThreadRecord* self, void* parameter);

class qzThread {
 public:
  // Starts function(record, parameter) on a new thread and returns once the
  // thread has taken it; starts are serialised.
  void Start(qzThreadFunction function, void* parameter, float priority);
  void Close();
  qzThreadRecord* Record() const { return record_; }

 private:
  qzThreadRecord* record_ = nullptr;
};

// 0 -> -15, up to 0.33 -> -1, up to 0.66 -> 0, up to 0.99 -> 1, 1 -> 15,
// anything else 0 (negative values -1).
int MapThreadPriority(float priority);

// The value a thread returns when it was started with no pending function.
constexpr int32_t kThreadNoStartFunction = 57005;
