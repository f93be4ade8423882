/*
 * Carries the socket interface out with system calls and holds the pointer that sysNet hands out.
 * Addresses for bind, connect and sendto are built by SocketAddress, where the game's port is
 * swapped for the setting's; SendTo swaps the broadcast address before that. Result and Ok then
 * turn errno into lastError_, so they must run before anything else can change errno.
 */
#include "sys/net_sockets.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

sysNetError ErrorFromErrno(int error) {
  switch (error) {
    // On Linux the two names are one number, and a second case label with it would not compile.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return sysNetError::WouldBlock;
    case EINTR: return sysNetError::Interrupted;
    case ECONNREFUSED: return sysNetError::Refused;
    case ECONNRESET:
    case EPIPE: return sysNetError::Reset;
    case ETIMEDOUT: return sysNetError::TimedOut;
    default: return sysNetError::Failed;
  }
}

sockaddr_in SocketAddress(sysIPv4 address, int port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof(a));
  a.sin_family = AF_INET;
  // The port needs htons: 24958 is 0x617E and goes out as the bytes 61 7E. The address is in
  // network order already and is copied as it is.
  a.sin_port = htons(static_cast<uint16_t>(sysMapGamePort(port)));
  a.sin_addr.s_addr = address;
  return a;
}

bool SetIntOption(int socket, int level, int name) {
  const int one = 1;
  return setsockopt(socket, level, name, &one, sizeof(one)) == 0;
}

class PosixSockets : public sysSockets {
 public:
  int Open(sysSocketKind kind) override {
    const int type = kind == sysSocketKind::Stream ? SOCK_STREAM : SOCK_DGRAM;
    return Result(socket(AF_INET, type | SOCK_CLOEXEC, 0));
  }

  bool SetNonBlocking(int s) override {
    const int flags = fcntl(s, F_GETFL, 0);
    return Ok(flags >= 0 && fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0);
  }
  bool SetNoDelay(int s) override { return Ok(SetIntOption(s, IPPROTO_TCP, TCP_NODELAY)); }
  bool SetBroadcast(int s) override { return Ok(SetIntOption(s, SOL_SOCKET, SO_BROADCAST)); }
  bool SetReuseAddress(int s) override { return Ok(SetIntOption(s, SOL_SOCKET, SO_REUSEADDR)); }

  bool Bind(int s, sysIPv4 address, int port) override {
    const sockaddr_in a = SocketAddress(address, port);
    return Ok(bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0);
  }

  bool Listen(int s) override { return Ok(listen(s, SOMAXCONN) == 0); }

  int Accept(int s, sysIPv4* peer) override {
    sockaddr_in a;
    socklen_t length = sizeof(a);
    // On Linux an accepted socket does not take over the listener's O_NONBLOCK, so the flag is
    // asked for here.
    const int accepted = accept4(s, reinterpret_cast<sockaddr*>(&a), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted >= 0 && peer) *peer = a.sin_addr.s_addr;
    return Result(accepted);
  }

  bool Connect(int s, sysIPv4 address, int port, int timeoutMs) override {
    const sockaddr_in a = SocketAddress(address, port);
    // Connected without blocking, then waited for with the bound; the
    // socket's own blocking mode is put back.
    const int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) return Ok(false);
    const bool connected = ConnectWithin(s, a, timeoutMs);
    // The fcntl that restores the flags may change errno, which Ok still needs.
    const int error = errno;
    fcntl(s, F_SETFL, flags);
    errno = error;
    // Ok would write over TimedOut with whatever errno holds, so this case returns before it.
    if (!connected && lastError_ == sysNetError::TimedOut) return false;
    return Ok(connected);
  }

  int Send(int s, const void* data, int size) override {
    return Result(static_cast<int>(send(s, data, static_cast<size_t>(size), MSG_NOSIGNAL)));
  }

  int Recv(int s, void* data, int size) override {
    return Result(static_cast<int>(recv(s, data, static_cast<size_t>(size), 0)));
  }

  int SendTo(int s, const void* data, int size, sysIPv4 address, int port) override {
    sysIPv4 to = address;
    if (!sysMapBroadcast(address, &to)) {
      lastError_ = sysNetError::Failed;
      return -1;
    }
    const sockaddr_in a = SocketAddress(to, port);
    return Result(static_cast<int>(
        sendto(s, data, static_cast<size_t>(size), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof(a))));
  }

  int RecvFrom(int s, void* data, int size, sysIPv4* from) override {
    sockaddr_in a;
    socklen_t length = sizeof(a);
    const int n =
        static_cast<int>(recvfrom(s, data, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&a), &length));
    if (n >= 0 && from) *from = a.sin_addr.s_addr;
    return Result(n);
  }

  bool Shutdown(int s, sysShutdownHow how) override {
    return Ok(shutdown(s, how == sysShutdownHow::Send ? SHUT_WR : SHUT_RD) == 0);
  }

  bool Close(int s) override { return Ok(close(s) == 0); }

  bool Resolve(const std::string& name, sysIPv4* address) override {
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    // With IPv4 alone asked for, ai_addr points to a sockaddr_in, which the cast below relies on.
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || !list) {
      lastError_ = sysNetError::Failed;
      return false;
    }
    *address = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(list);
    return true;
  }

 private:
  // errno tells why it failed; lastError_ is TimedOut when the bound ran out.
  bool ConnectWithin(int s, const sockaddr_in& a, int timeoutMs) {
    // Cleared first, so that Connect does not take a TimedOut left by an earlier call for this
    // one's.
    lastError_ = sysNetError::None;
    if (connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0) return true;
    // In both cases the attempt goes on in the kernel, so it is waited for with poll rather than
    // started again.
    if (errno != EINPROGRESS && errno != EINTR) return false;
    // A fixed end keeps interrupted polls from stretching the wait: with 5000 ms and a signal
    // after 2000, the next poll gets about 3000. A bound of 0 or less accepts only a connect that
    // succeeds at once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        lastError_ = sysNetError::TimedOut;
        return false;
      }
      pollfd p{s, POLLOUT, 0};
      const int ready = poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return false;
      if (ready > 0) break;
    }
    // Writable means finished, not connected: the outcome is in SO_ERROR. It is put into errno so
    // that Ok can report ECONNREFUSED, for one, as Refused.
    int error = 0;
    socklen_t length = sizeof(error);
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
    errno = error;
    return error == 0;
  }

  // Zero counts as success, so a Recv that returns 0 for a closed peer leaves None.
  int Result(int value) {
    lastError_ = value < 0 ? ErrorFromErrno(errno) : sysNetError::None;
    return value;
  }
  bool Ok(bool success) {
    lastError_ = success ? sysNetError::None : ErrorFromErrno(errno);
    return success;
  }
};

PosixSockets g_posixSockets;
sysSockets* g_sockets = &g_posixSockets;

}  // namespace

sysSockets& sysNet() { return *g_sockets; }

// The pointer is not owned: the installed object must live until another, or null, is set.
void sysSetNet(sysSockets* sockets) { g_sockets = sockets ? sockets : &g_posixSockets; }

bool sysParseIPv4(const std::string& text, sysIPv4* out) {
  // inet_pton would read only up to an embedded NUL.
  if (text.find('\0') != std::string::npos) return false;
  in_addr a;
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  *out = a.s_addr;
  return true;
}

int sysMapGamePort(int port) {
  if (port != kSysGamePort) return port;
  const char* setting = std::getenv("CORVANTIS_NET_PORT");
  if (!setting || !*setting) return port;
  char* end = nullptr;
  const long value = std::strtol(setting, &end, 10);
  // The whole text must be a number from 1 to 65535: 24960 is taken, while 0, 70000 or 24960x
  // leaves the game's port.
  return (*end == 0 && value > 0 && value < 65536) ? static_cast<int>(value) : port;
}

bool sysMapBroadcast(sysIPv4 address, sysIPv4* out) {
  *out = address;
  if (address != kSysBroadcastAddress) return true;
  const char* setting = std::getenv("CORVANTIS_NET_BROADCAST");
  // Set but empty still counts as a setting: it fails to parse, and nothing is broadcast.
  if (!setting) return true;
  return sysParseIPv4(setting, out);
}

// Port 0 lets the kernel choose a TCP port, and the same number is then tried for UDP while TCP
// still holds it. The UDP side may be taken, hence up to 50 tries. Both sockets close before the
// return so that the caller can bind the port itself.
int sysFindFreePort() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = SocketAddress(kSysAnyAddress, 0);
    socklen_t length = sizeof(a);
    int port = 0;
    if (tcp >= 0 && bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        getsockname(tcp, reinterpret_cast<sockaddr*>(&a), &length) == 0)
      port = ntohs(a.sin_port);
    const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in u = SocketAddress(kSysAnyAddress, port);
    const bool both = port != 0 && udp >= 0 && bind(udp, reinterpret_cast<const sockaddr*>(&u), sizeof(u)) == 0;
    if (tcp >= 0) close(tcp);
    if (udp >= 0) close(udp);
    if (both) return port;
  }
  return 0;
}

bool sysShrinkSendBuffer(int socket, int bytes) {
  // Linux doubles the value given and has a lower limit, so the buffer does not end up exactly
  // this size.
  return setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes)) == 0;
}
