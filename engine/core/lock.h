// qzLock, the engine's critical section (re-entrant for its owner), and
// qzEvent, a signalled flag threads wait on. Used by the log hub, handler
// registration, the window and the sound threads.
#pragma once

#include <condition_variable>
#include <mutex>

class qzLock {
 public:
  qzLock();
  ~qzLock();
  qzLock(const qzLock&) = delete;
  qzLock& operator=(const qzLock&) = delete;

  // Both do nothing when the lock holds no section.
  void Enter();
  void Leave();

 private:
  std::recursive_mutex* section_;
};

// Holds a qzLock for a scope.
class qzLockGuard {
 public:
  explicit qzLockGuard(qzLock& lock) : lock_(lock) { lock_.Enter(); }
  ~qzLockGuard() { lock_.Leave(); }
  qzLockGuard(const qzLockGuard&) = delete;
  qzLockGuard& operator=(const qzLockGuard&) = delete;

 private:
  qzLock& lock_;
};

class qzEvent {
 public:
  // An auto-reset event releases one waiter and clears itself; a manual-reset
  // one stays signalled. Both start not signalled.
  explicit qzEvent(bool autoReset);
  void Wait();
  // Waits at most the given time; true when the event was signalled.
  bool WaitFor(float seconds);
  void Set();

 private:
  std::mutex mutex_;
  std::condition_variable signal_;
  bool autoReset_;
  bool signalled_ = false;
};
