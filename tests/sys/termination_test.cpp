#include "sys/termination.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// The handlers go back to the default after each test: the suite's process
// must still end on a SIGTERM of its own.
class Termination : public ::testing::Test {
 protected:
  void SetUp() override { sysClearTerminationRequest(); }
  void TearDown() override {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    sysClearTerminationRequest();
  }
};

// SIGTERM and SIGINT are noted, not deadly, from the moment they are caught;
// SDL's video, started after, leaves the handler in place (a handler of its
// own would turn the signal into a quit event only once its events run, and
// is gone again whenever its last subsystem quits).
TEST_F(Termination, ASignalIsNotedAndSdlKeepsTheHandler) {
  for (int sig : {SIGTERM, SIGINT}) {
    sysClearTerminationRequest();
    sysCatchTermination();
    struct sigaction caught = {};
    sigaction(sig, nullptr, &caught);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    struct sigaction withSdl = {};
    sigaction(sig, nullptr, &withSdl);
    EXPECT_EQ(withSdl.sa_handler, caught.sa_handler) << "SDL took over signal " << sig;
    EXPECT_FALSE(sysTerminationRequested());
    std::raise(sig);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_TRUE(sysTerminationRequested()) << "signal " << sig;
  }
}

}  // namespace
