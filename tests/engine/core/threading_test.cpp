#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/lock.h"
#include "engine/core/thread.h"
#include "engine/core/timer.h"

namespace {

class FakeClock : public qzClockSource {
 public:
  uint32_t Milliseconds() override { return ms; }
  bool HasCounter() override { return hasCounter; }
  int64_t Counter() override { return counter; }
  double CounterFrequency() override { return 1000000.0; }
  uint32_t ms = 0;
  int64_t counter = 0;
  bool hasCounter = true;
};

// Notes the waits a sleep asks of the system instead of waiting.
class NotingClock : public FakeClock {
 public:
  void SleepMilliseconds(uint32_t milliseconds) override { waits.push_back(milliseconds); }
  std::vector<uint32_t> waits;
};

// Whether the kernel says the thread sleeps (blocked on a futex, for the
// locks and events here), from the state field of /proc/self/task/<tid>/stat.
bool IsSleeping(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t name = text.rfind(')');  // the command name may hold spaces
  return name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'S';
}

// Waits, bounded, until the thread has got past the point under test (done)
// or is asleep in the kernel: a real condition, however loaded the machine.
bool WaitUntilBlocked(const std::atomic<pid_t>& tid, const std::atomic<bool>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done) return true;
    if (tid != 0 && IsSleeping(tid)) return true;
    std::this_thread::yield();
  }
  return false;
}

}  // namespace

TEST(Timer, PrefersTheCounterUnlessTheClocksDisagree) {
  FakeClock clock;
  qzTimer timer(clock);
  timer.Reset();

  clock.ms += 16;
  clock.counter += 16667;
  EXPECT_NEAR(timer.Elapsed(), 0.016667f, 1e-6f);

  clock.ms += 100;  // counter jumped wildly: fall back to milliseconds
  clock.counter += 900000;
  EXPECT_NEAR(timer.Elapsed(), 0.1f, 1e-6f);

  clock.ms += 30;  // within 0.05 s: the counter wins
  clock.counter += 70000;
  EXPECT_NEAR(timer.Elapsed(), 0.07f, 1e-6f);

  clock.ms += 100;  // 0.2 s apart, well inside any looser threshold
  clock.counter += 300000;
  EXPECT_NEAR(timer.Elapsed(), 0.1f, 1e-6f);

  clock.ms += 100;  // 0.0625 s apart, just past the threshold
  clock.counter += 162500;
  EXPECT_NEAR(timer.Elapsed(), 0.1f, 1e-6f);
}

TEST(Timer, MillisecondWrapAndNoCounter) {
  FakeClock clock;
  clock.hasCounter = false;
  clock.ms = 0xFFFFFFF0u;
  qzTimer timer(clock);
  timer.Reset();
  clock.ms += 0x20;  // wraps past zero
  EXPECT_NEAR(timer.Elapsed(), 0.032f, 1e-6f);
}

TEST(Timer, SleepTruncatesToWholeMilliseconds) {
  NotingClock clock;
  // 99.9 ms rounds to 100 but truncates to 99; below one millisecond, and
  // for nonsense, the wait only yields.
  for (float seconds : {0.0999f, 0.0025f, 0.001f, 0.1f, 0.0009f, 0.0f, -1.0f}) clock.Sleep(seconds);
  EXPECT_EQ(clock.waits, (std::vector<uint32_t>{99, 2, 1, 100, 0, 0, 0}));
}

TEST(Threads, PriorityMapping) {
  struct Case {
    float priority;
    int expected;
  };
  for (const Case& c : {Case{0.0f, -15}, Case{0.2f, -1}, Case{0.33f, -1}, Case{0.5f, 0}, Case{0.66f, 0}, Case{0.8f, 1},
                        Case{0.99f, 1}, Case{1.0f, 15}, Case{0.995f, 0}, Case{2.0f, 0}, Case{-0.5f, -1}}) {
    EXPECT_EQ(MapThreadPriority(c.priority), c.expected) << c.priority;
  }
}

TEST(Threads, EachStartedThreadRunsItsOwnFunction) {
  static std::atomic<int> first{0}, second{0};
  static qzEvent done(false);
  static std::atomic<int> finished{0};
  auto one = [](qzThreadRecord* self, void* p) -> int32_t {
    first = *static_cast<int*>(p) + (self->threadId != 0);
    if (++finished == 2) done.Set();
    return 0;
  };
  auto two = [](qzThreadRecord*, void* p) -> int32_t {
    second = *static_cast<int*>(p);
    if (++finished == 2) done.Set();
    return 0;
  };
  int a = 10, b = 20;
  qzThread t1, t2;
  t1.Start(one, &a, 0.5f);
  t2.Start(two, &b, 1.0f);
  done.Wait();
  EXPECT_EQ(first, 11);
  EXPECT_EQ(second, 20);
  EXPECT_NE(t1.Record()->threadId, t2.Record()->threadId);
  t1.Close();
  t2.Close();
}

TEST(Locks, LockIsReentrantAndExclusive) {
  qzLock lock;
  lock.Enter();
  lock.Enter();           // re-entrant for its owner
  bool released = false;  // set under the lock just before its last Leave
  bool sawReleased = false;
  std::atomic<bool> entered{false};
  std::atomic<pid_t> tid{0};
  std::thread other([&] {
    tid = gettid();
    lock.Enter();
    sawReleased = released;
    entered = true;
    lock.Leave();
  });
  ASSERT_TRUE(WaitUntilBlocked(tid, entered)) << "the second thread neither blocked nor entered";
  EXPECT_FALSE(entered) << "entered a lock held twice";
  lock.Leave();
  ASSERT_TRUE(WaitUntilBlocked(tid, entered)) << "the second thread neither blocked nor entered";
  EXPECT_FALSE(entered) << "entered a lock still held once";
  released = true;
  lock.Leave();
  other.join();
  EXPECT_TRUE(entered);
  EXPECT_TRUE(sawReleased) << "the second thread ran inside the section before its owner left it";
}

TEST(Locks, AutoResetEventReleasesOneWait) {
  qzEvent event(true);
  event.Set();
  event.Wait();  // consumes the signal
  std::atomic<bool> woke{false};
  std::atomic<pid_t> tid{0};
  std::thread waiter([&] {
    tid = gettid();
    event.Wait();
    woke = true;
  });
  ASSERT_TRUE(WaitUntilBlocked(tid, woke)) << "the waiter neither blocked nor woke";
  EXPECT_FALSE(woke) << "a consumed signal released a second wait";
  event.Set();
  waiter.join();
  EXPECT_TRUE(woke);
}
