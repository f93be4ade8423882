// What the host and client connections (and the lobby web client) share:
// name resolution, opening a TCP connection, closing a socket gracefully and
// the dotted form of an address.
#pragma once

#include <cstdint>

#include "engine/core/wide_string.h"
#include "sys/net_sockets.h"

// A failed resolution, as inet_addr has it.
constexpr sysIPv4 kNoAddress = 0xFFFFFFFFu;

// A dotted IPv4 address as it is, else the first address of the name;
// kNoAddress when neither works.
sysIPv4 ResolveHostAddress(const qzWideString& text);

// How long a connection to a host may take to be made. One that takes no
// connection (its packets dropped) gives up after this rather than holding
// the game's frame until the system gives up, minutes later.
constexpr int kConnectTimeoutMs = 5000;

// A stream socket connected to the address and port (this waits until the
// connection is made or refused, at most the timeout), then made
// non-blocking with TCP_NODELAY; -1 when the socket or the connection fails.
int OpenTcpConnection(sysIPv4 address, int port, int timeoutMs = kConnectTimeoutMs);

// Shuts the sending side (else the receiving side), reads what is still
// coming (at most kReadBudget bytes, so a peer that keeps sending cannot hold
// the caller) and closes the socket. True when the close succeeded.
bool CloseSocketGracefully(int socket);

// "%d.%d.%d.%d".
qzWideString FormatAddress(sysIPv4 address);

// A network scene's NewId: the counter, which then moves on by one, wrapping
// from the largest int32 to the smallest.
inline int32_t TakeNetId(int32_t& counter) {
  const int32_t id = counter;
  counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
  return id;
}
