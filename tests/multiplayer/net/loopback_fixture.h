// Real sockets on loopback: the game port moved to a free one and the beacon's
// broadcast to 127.255.255.255 for the test's length. The fixture refuses to
// start a host while the broadcast would leave the machine.
#pragma once

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "tests/multiplayer/net/net_fixture.h"

// True when a beacon would stay on this machine.
inline bool BroadcastStaysHome() {
  const char* broadcast = std::getenv("CORVANTIS_NET_BROADCAST");
  return broadcast && std::strncmp(broadcast, "127.", 4) == 0;
}

class LoopbackTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("CORVANTIS_NET_BROADCAST", "127.255.255.255", 1);
    MovePort();
  }
  void TearDown() override {
    unsetenv("CORVANTIS_NET_PORT");
    unsetenv("CORVANTIS_NET_BROADCAST");
  }
  void MovePort() {
    port = sysFindFreePort();
    ASSERT_NE(port, 0);
    setenv("CORVANTIS_NET_PORT", std::to_string(port).c_str(), 1);
  }

  // Starts the host on the game port; another process may take a free port
  // between the choice and the bind, so a failed start moves the port.
  void StartHost(qzNetHost& host, bool announce) {
    ASSERT_TRUE(BroadcastStaysHome()) << "a host on real sockets would broadcast to the real network";
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (host.Start(u"", kSysGamePort, announce)) return;
      MovePort();
    }
    FAIL() << "no port to host on";
  }

  // Polls until the condition holds, sleeping a millisecond between polls;
  // false after many tries (the machine may be busy: the bound is generous).
  bool PollUntil(const std::function<void()>& poll, const std::function<bool()>& done) {
    for (int i = 0; i < 20000; ++i) {
      poll();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  int port = 0;
};
