#include "sys/thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

int64_t sysCurrentThreadId() { return static_cast<int64_t>(syscall(SYS_gettid)); }

bool sysSetThreadPriority(int64_t threadId, int windowsPriority) {
  int nice = 0;
  if (windowsPriority <= -15) nice = 19;
  else if (windowsPriority < 0) nice = 5;
  else if (windowsPriority == 0) nice = 0;
  else if (windowsPriority < 15) nice = -5;
  else nice = -10;
  return setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0;
}
