#include "sys/termination.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_requested = 0;

extern "C" void NoteTermination(int) { g_requested = 1; }

}  // namespace

void sysCatchTermination() {
  struct sigaction action = {};
  action.sa_handler = &NoteTermination;
  sigemptyset(&action.sa_mask);
  // A wait or a read the signal interrupts is taken up again.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool sysTerminationRequested() { return g_requested != 0; }

void sysClearTerminationRequest() { g_requested = 0; }
