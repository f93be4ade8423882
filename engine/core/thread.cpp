#include "engine/core/thread.h"

#include <atomic>
#include <thread>

#include "engine/core/lock.h"
#include "sys/thread.h"

namespace {

std::atomic<qzThreadFunction> g_pendingStart{nullptr};
std::atomic<int64_t> g_startedThreadId{0};

qzLock& ThreadStartLock() {
  static qzLock lock;
  return lock;
}

int32_t StartTrampoline(void* parameter) {
  const qzThreadFunction function = g_pendingStart.load();
  if (!function) return kThreadNoStartFunction;
  g_startedThreadId.store(sysCurrentThreadId());
  g_pendingStart.store(nullptr);  // releases the starter
  auto* self = new qzThreadRecord;
  self->threadId = sysCurrentThreadId();
  const int32_t result = function(self, parameter);
  delete self;
  return result;
}

}  // namespace

void qzThread::Start(qzThreadFunction function, void* parameter, float priority) {
  record_ = new qzThreadRecord;
  ThreadStartLock().Enter();
  g_pendingStart.store(function);
  std::thread thread([parameter] { StartTrampoline(parameter); });
  record_->handle = static_cast<uint64_t>(thread.native_handle());
  thread.detach();
  while (g_pendingStart.load() != nullptr) std::this_thread::yield();
  record_->threadId = g_startedThreadId.load();
  ThreadStartLock().Leave();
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
