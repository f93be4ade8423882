#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sys/window.h"

namespace {

// The environment a case sets, put back after it.
class DisplayOpening : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"DISPLAY", "SDL_VIDEODRIVER"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value ? value : "", value != nullptr});
    }
  }
  void TearDown() override {
    sysCloseDisplay();
    for (const Saved& s : saved_) {
      if (s.set) setenv(s.name, s.value.c_str(), 1);
      else unsetenv(s.name);
    }
  }
  static void Set(const char* name, const char* value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  // A local X display number with no server's socket.
  static std::string UnusedDisplay() {
    for (int n = 7000;; ++n) {
      struct stat info;
      if (stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &info) != 0 &&
          stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &info) != 0)
        return ":" + std::to_string(n);
    }
  }

 private:
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  };
  std::vector<Saved> saved_;
};

// A named X server that takes no connection may still be starting (or
// resetting): the start-up waits for it, and says which call failed and what
// connecting to its socket answered. No display named, or a driver that does
// not exist, is nothing to wait for.
TEST_F(DisplayOpening, OnlyANamedXServerIsWaitedForAndTheFailureSaysWhy) {
  const std::string unused = UnusedDisplay();
  struct Case {
    const char* display;
    const char* driver;
    sysDisplayState state;
    std::string said;
  } cases[] = {
      {unused.c_str(), "x11", sysDisplayState::NotYet,
       "(SDL_InitSubSystem(SDL_INIT_VIDEO), SDL_VIDEODRIVER=x11); the X server on " + unused +
           ": connect to /tmp/.X11-unix/X" + unused.substr(1) + ": No such file or directory"},
      {nullptr, "x11", sysDisplayState::Unusable, "x11 not available"},
      {unused.c_str(), "nowhere", sysDisplayState::Unusable, "nowhere not available"},
  };
  for (const Case& c : cases) {
    Set("DISPLAY", c.display);
    Set("SDL_VIDEODRIVER", c.driver);
    std::string why;
    EXPECT_EQ(sysOpenDisplay(&why), c.state) << (c.display ? c.display : "-") << " " << (c.driver ? c.driver : "-");
    EXPECT_NE(why.find(c.said), std::string::npos) << why;
  }
}

}  // namespace
