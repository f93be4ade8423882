#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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

TEST(Timer, SleepSecondsTruncatesToMilliseconds) {
  const auto start = std::chrono::steady_clock::now();
  SleepSeconds(0.0999f);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_GE(ms.count(), 99);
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
  lock.Enter();  // re-entrant for its owner
  std::atomic<bool> entered{false};
  std::thread other([&] {
    lock.Enter();
    entered = true;
    lock.Leave();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered);
  lock.Leave();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(entered) << "still held once";
  lock.Leave();
  other.join();
  EXPECT_TRUE(entered);
}

TEST(Locks, AutoResetEventReleasesOneWait) {
  qzEvent event(true);
  event.Set();
  event.Wait();  // consumes the signal
  std::atomic<bool> woke{false};
  std::thread waiter([&] {
    event.Wait();
    woke = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(woke);
  event.Set();
  waiter.join();
  EXPECT_TRUE(woke);
}
