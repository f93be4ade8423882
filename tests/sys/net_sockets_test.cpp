// The POSIX sockets on loopback: the game's port and broadcast address move
// to the settings, a send to a closed peer fails instead of killing the
// process, accepted sockets do not block, and the discovery port is shared.
#include "sys/net_sockets.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace {

constexpr sysIPv4 kLoopback = 0x0100007Fu;

// Sets an environment variable for the test's length.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

class SocketTest : public testing::Test {
 protected:
  void SetUp() override {
    port = sysFindFreePort();
    ASSERT_NE(port, 0);
  }
  void TearDown() override {
    for (int s : opened) net.Close(s);
  }
  int Open(sysSocketKind kind) {
    const int s = net.Open(kind);
    EXPECT_GE(s, 0);
    opened.push_back(s);
    return s;
  }
  // A UDP socket on every address at the game port, sharing it.
  int Listener() {
    const int s = Open(sysSocketKind::Datagram);
    EXPECT_TRUE(net.SetReuseAddress(s));
    EXPECT_TRUE(net.Bind(s, kSysAnyAddress, kSysGamePort));
    return s;
  }
  // Waits (a bounded number of tries) for one datagram.
  int Receive(int s, char* buffer, int size) {
    EXPECT_TRUE(net.SetNonBlocking(s));
    for (int i = 0; i < 2000; ++i) {
      const int n = net.RecvFrom(s, buffer, size, nullptr);
      if (n >= 0) return n;
      usleep(1000);
    }
    return -1;
  }

  sysSockets& net = sysNet();
  int port = 0;
  std::vector<int> opened;
};

TEST(SocketAddresses, OnlyStrictDottedAddressesParse) {
  sysIPv4 a = 0;
  EXPECT_TRUE(sysParseIPv4("127.0.0.1", &a));
  EXPECT_EQ(a, kLoopback);
  for (const char* bad : {"", "localhost", "1.2.3", "256.1.1.1", "1.2.3.4 ", "0x7f.0.0.1"})
    EXPECT_FALSE(sysParseIPv4(bad, &a)) << bad;
}

TEST_F(SocketTest, TheGamePortAndBroadcastMoveToTheSettings) {
  ScopedEnv portSetting("CORVANTIS_NET_PORT", std::to_string(port));
  ScopedEnv broadcastSetting("CORVANTIS_NET_BROADCAST", "127.255.255.255");
  EXPECT_EQ(sysMapGamePort(kSysGamePort), port);
  EXPECT_EQ(sysMapGamePort(80), 80) << "other ports stay";
  const int first = Listener();
  const int second = Listener();
  const int sender = Open(sysSocketKind::Datagram);
  ASSERT_TRUE(net.SetBroadcast(sender));
  ASSERT_EQ(net.SendTo(sender, "beacon", 6, kSysBroadcastAddress, kSysGamePort), 6);
  char buffer[16] = {};
  EXPECT_EQ(Receive(first, buffer, sizeof buffer), 6);
  EXPECT_EQ(std::string(buffer, 6), "beacon");
  EXPECT_EQ(Receive(second, buffer, sizeof buffer), 6) << "every socket sharing the port hears a broadcast";
}

TEST_F(SocketTest, ABroadcastSettingThatIsNoAddressSendsNothing) {
  ScopedEnv portSetting("CORVANTIS_NET_PORT", std::to_string(port));
  ScopedEnv broadcastSetting("CORVANTIS_NET_BROADCAST", "loopback please");
  const int sender = Open(sysSocketKind::Datagram);
  net.SetBroadcast(sender);
  EXPECT_EQ(net.SendTo(sender, "beacon", 6, kSysBroadcastAddress, kSysGamePort), -1);
  EXPECT_EQ(net.LastError(), sysNetError::Failed);
}

TEST_F(SocketTest, AcceptedSocketsDoNotBlockAndSendsToAClosedPeerFail) {
  ScopedEnv portSetting("CORVANTIS_NET_PORT", std::to_string(port));
  const int listening = Open(sysSocketKind::Stream);
  ASSERT_TRUE(net.SetReuseAddress(listening));
  ASSERT_TRUE(net.Bind(listening, kLoopback, kSysGamePort));
  ASSERT_TRUE(net.Listen(listening));
  const int client = Open(sysSocketKind::Stream);
  ASSERT_TRUE(net.Connect(client, kLoopback, kSysGamePort, 5000));
  ASSERT_TRUE(net.SetNonBlocking(listening));
  sysIPv4 peer = 0;
  int accepted = -1;
  for (int i = 0; i < 2000 && accepted < 0; ++i) {
    accepted = net.Accept(listening, &peer);
    if (accepted < 0) usleep(1000);
  }
  ASSERT_GE(accepted, 0);
  opened.push_back(accepted);
  EXPECT_EQ(peer, kLoopback);
  char byte = 0;
  EXPECT_EQ(net.Recv(accepted, &byte, 1), -1) << "no data: the accepted socket must not block";
  EXPECT_EQ(net.LastError(), sysNetError::WouldBlock);

  // The peer goes; sending on must report the failure, not raise SIGPIPE.
  net.Close(client);
  opened.erase(std::find(opened.begin(), opened.end(), client));
  int result = 0;
  for (int i = 0; i < 1000 && result >= 0; ++i) {
    result = net.Send(accepted, "x", 1);
    if (result >= 0) usleep(1000);
  }
  EXPECT_EQ(result, -1);
  EXPECT_EQ(net.LastError(), sysNetError::Reset);
}

// A listener whose queue is full drops new connections' first packets, as a
// host that takes no connection does: the connect gives up at its bound,
// not when the system does (minutes later), and says it ran out of time.
TEST_F(SocketTest, AConnectToAHostThatTakesNoConnectionEndsAtItsBound) {
  const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  opened.push_back(listening);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = kLoopback;
  socklen_t length = sizeof(a);
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  ASSERT_EQ(::getsockname(listening, reinterpret_cast<sockaddr*>(&a), &length), 0);
  ASSERT_EQ(::listen(listening, 0), 0);
  const int port = ntohs(a.sin_port);
  // The one connection the queue holds; the next is not answered.
  const int first = Open(sysSocketKind::Stream);
  ASSERT_TRUE(net.Connect(first, kLoopback, port, 5000));

  const int second = Open(sysSocketKind::Stream);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(net.Connect(second, kLoopback, port, 300));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(net.LastError(), sysNetError::TimedOut);
  // A bound far from both: the system retries for about two minutes.
  EXPECT_LT(seconds, 60.0);
  char byte = 0;
  EXPECT_EQ(::recv(second, &byte, 1, MSG_DONTWAIT), -1) << "the socket is left as it was given";
}

}  // namespace
