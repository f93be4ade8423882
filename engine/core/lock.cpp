#include "engine/core/lock.h"

#include <chrono>

qzLock::qzLock() : section_(new std::recursive_mutex) {}

qzLock::~qzLock() { delete section_; }

void qzLock::Enter() {
  if (section_) section_->lock();
}

void qzLock::Leave() {
  if (section_) section_->unlock();
}

qzEvent::qzEvent(bool autoReset) : autoReset_(autoReset) {}

void qzEvent::Wait() {
  std::unique_lock<std::mutex> hold(mutex_);
  signal_.wait(hold, [this] { return signalled_; });
  if (autoReset_) signalled_ = false;
}

bool qzEvent::WaitFor(float seconds) {
  std::unique_lock<std::mutex> hold(mutex_);
  const auto limit = std::chrono::duration<float>(seconds > 0.0f ? seconds : 0.0f);
  if (!signal_.wait_for(hold, limit, [this] { return signalled_; })) return false;
  if (autoReset_) signalled_ = false;
  return true;
}

void qzEvent::Set() {
  // Notified under the mutex: a waiter that wakes may destroy the event at
  // once (a thread's "ended" event), so Set must not touch it afterwards.
  std::lock_guard<std::mutex> hold(mutex_);
  signalled_ = true;
  if (autoReset_) signal_.notify_one();
  else signal_.notify_all();
}
