/*
 * Thread helpers over Linux and pthreads, tied together by the kernel's thread ID: what
 * sysCurrentThreadId returns is what sysSetThreadPriority takes.
 */
#include "sys/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

int64_t sysCurrentThreadId() { return static_cast<int64_t>(syscall(SYS_gettid)); }

bool sysSetThreadPriority(int64_t threadId, int windowsPriority) {
  // Nice values run the other way: a higher one yields more, so -7 becomes 5 and 7 becomes -5.
  int nice = 0;
  if (windowsPriority <= -15) nice = 19;
  else if (windowsPriority < 0) nice = 5;
  else if (windowsPriority == 0) nice = 0;
  else if (windowsPriority < 15) nice = -5;
  else nice = -10;
  return setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0;
}

namespace {

struct StackedCall {
  void (*function)(void*);
  void* argument;
};

void* RunStackedCall(void* call) {
  auto* stacked = static_cast<StackedCall*>(call);
  stacked->function(stacked->argument);
  return nullptr;
}

}  // namespace

bool sysRunWithStack(size_t stackBytes, void (*function)(void*), void* argument) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  // The new thread reads this record from the caller's stack, so the join below must come before
  // returning.
  StackedCall call{function, argument};
  pthread_t thread;
  const bool started = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                       pthread_create(&thread, &attributes, RunStackedCall, &call) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return false;
  pthread_join(thread, nullptr);
  return true;
}
