#include "engine/core/thread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "sys/thread.h"

namespace {

// The function handed to the next thread to start, and that thread's ID once
// it has taken it. The starter sleeps on the condition while it waits: on a
// busy machine a new thread may not run for a while, and a starter that
// yields in a loop spends the processor the new thread is waiting for.
struct StartHandshake {
  std::mutex mutex;
  std::condition_variable taken;
  qzThreadFunction pending = nullptr;
  int64_t startedThreadId = 0;
};

StartHandshake& Handshake() {
  static StartHandshake handshake;
  return handshake;
}

// Starts are serialised: one function is pending at a time.
std::mutex& StartLock() {
  static std::mutex lock;
  return lock;
}

int32_t StartTrampoline(void* parameter) {
  StartHandshake& handshake = Handshake();
  qzThreadFunction function = nullptr;
  {
    std::lock_guard<std::mutex> hold(handshake.mutex);
    function = handshake.pending;
    if (!function) return kThreadNoStartFunction;
    handshake.startedThreadId = sysCurrentThreadId();
    handshake.pending = nullptr;
  }
  handshake.taken.notify_all();  // releases the starter
  auto* self = new qzThreadRecord;
  self->threadId = sysCurrentThreadId();
  const int32_t result = function(self, parameter);
  delete self;
  return result;
}

}  // namespace

void qzThread::Start(qzThreadFunction function, void* parameter, float priority) {
  record_ = new qzThreadRecord;
  std::lock_guard<std::mutex> serialised(StartLock());
  StartHandshake& handshake = Handshake();
  std::unique_lock<std::mutex> hold(handshake.mutex);
  handshake.pending = function;
  std::thread thread([parameter] { StartTrampoline(parameter); });
  record_->handle = static_cast<uint64_t>(thread.native_handle());
  thread.detach();
  handshake.taken.wait(hold, [&handshake] { return handshake.pending == nullptr; });
  record_->threadId = handshake.startedThreadId;
  hold.unlock();
  sysSetThreadPriority(record_->threadId, MapThreadPriority(priority));
}

void qzThread::Close() {
  delete record_;
  record_ = nullptr;
}

int MapThreadPriority(float priority) {
  if (priority < 0.0f) return -1;
  if (priority == 0.0f) return -15;
  if (priority <= 0.33f) return -1;
  if (priority <= 0.66f) return 0;
  if (priority <= 0.99f) return 1;
  if (priority == 1.0f) return 15;
  return 0;
}
