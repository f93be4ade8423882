/*
 * Holds the socket steps that connections share, from resolving a host to opening and closing its
 * stream. Failures come back as kNoAddress, -1 or false, and a socket that fails to connect is
 * closed here.
 */
#include "multiplayer/net/net_common.h"

#include <cstring>
#include <vector>

#include "engine/core/format.h"
#include "engine/log/log_hub.h"
#include "multiplayer/net/net_frame.h"

sysIPv4 ResolveHostAddress(const qzWideString& text) {
  const std::string narrow = qzWideToNarrow(text);
  sysIPv4 address = kNoAddress;
  // Dotted text is settled here without a name lookup.
  if (sysParseIPv4(narrow, &address)) return address;
  if (sysNet().Resolve(narrow, &address)) return address;
  return kNoAddress;
}

int OpenTcpConnection(sysIPv4 address, int port, int timeoutMs) {
  sysSockets& net = sysNet();
  const int socket = net.Open(sysSocketKind::Stream);
  if (socket < 0) return -1;
  if (!net.Connect(socket, address, port, timeoutMs)) {
    // The error is read before Close, another socket call that could replace it.
    if (net.LastError() == sysNetError::TimedOut)
      LogVerbose(g_logHub, "qzNet: %s:%d took no connection in %d ms", FormatAddress(address), port, timeoutMs);
    net.Close(socket);
    return -1;
  }
  net.SetNonBlocking(socket);
  net.SetNoDelay(socket);
  return socket;
}

bool CloseSocketGracefully(int socket) {
  if (socket < 0) return false;
  sysSockets& net = sysNet();
  if (!net.Shutdown(socket, sysShutdownHow::Send)) net.Shutdown(socket, sysShutdownHow::Receive);
  static std::vector<uint8_t> scratch(kMaxFrameSize);
  // The budget is checked before each read, so the last one may pass it by less than
  // kMaxFrameSize. The bytes are thrown away.
  for (int32_t read = 0; read < kReadBudget;) {
    const int n = net.Recv(socket, scratch.data(), kMaxFrameSize);
    if (n <= 0) break;
    read += n;
  }
  return net.Close(socket);
}

qzWideString FormatAddress(sysIPv4 address) {
  uint8_t b[4];
  std::memcpy(b, &address, 4);  // network order: the first number first
  qzWideString out;
  qzFormat(out, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  return out;
}
