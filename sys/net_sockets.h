// IPv4 TCP and UDP sockets for the multiplayer connections: POSIX sockets
// behind one interface, which a test may replace with the scripted sockets of
// net_fake_sockets.h. The game's port and broadcast address move to the
// values of CORVANTIS_NET_PORT and CORVANTIS_NET_BROADCAST when those are set,
// so tests and trial runs stay on loopback or in network namespaces.
#pragma once

#include <cstdint>
#include <string>

// An IPv4 address in network byte order: the first byte in memory is the
// first number of the dotted form.
using sysIPv4 = uint32_t;

constexpr int kSysNoSocket = -1;
// The game's port and broadcast address, as the game passes them.
constexpr int kSysGamePort = 24958;
constexpr sysIPv4 kSysBroadcastAddress = 0xFFFFFFFFu;
constexpr sysIPv4 kSysAnyAddress = 0;

enum class sysSocketKind { Stream, Datagram };
enum class sysShutdownHow { Send, Receive };
// Why the last call that failed failed.
enum class sysNetError { None, WouldBlock, Interrupted, Refused, Reset, TimedOut, Failed };

class sysSockets {
 public:
  virtual ~sysSockets() = default;
  // A new socket (blocking), or -1.
  virtual int Open(sysSocketKind kind) = 0;
  virtual bool SetNonBlocking(int socket) = 0;
  virtual bool SetNoDelay(int socket) = 0;
  virtual bool SetBroadcast(int socket) = 0;
  virtual bool SetReuseAddress(int socket) = 0;
  virtual bool Bind(int socket, sysIPv4 address, int port) = 0;
  // Listens with the largest backlog the system allows.
  virtual bool Listen(int socket) = 0;
  // One waiting connection as a new non-blocking socket (as Winsock hands
  // out sockets of a non-blocking listener), with the peer's address; -1 when
  // none waits.
  virtual int Accept(int socket, sysIPv4* peer) = 0;
  // Waits until the connection is made or refused, at most timeoutMs: a
  // host that drops the connection's packets would otherwise hold the
  // caller until the system gives up, minutes later (TimedOut).
  virtual bool Connect(int socket, sysIPv4 address, int port, int timeoutMs) = 0;
  // The bytes taken, or -1. A send to a closed peer fails; it never raises
  // SIGPIPE.
  virtual int Send(int socket, const void* data, int size) = 0;
  // The bytes read; 0 when the peer closed the connection; -1 on failure.
  virtual int Recv(int socket, void* data, int size) = 0;
  virtual int SendTo(int socket, const void* data, int size, sysIPv4 address, int port) = 0;
  virtual int RecvFrom(int socket, void* data, int size, sysIPv4* from) = 0;
  virtual bool Shutdown(int socket, sysShutdownHow how) = 0;
  virtual bool Close(int socket) = 0;
  // The first IPv4 address of a host name; false when the name has none.
  virtual bool Resolve(const std::string& name, sysIPv4* address) = 0;

  sysNetError LastError() const { return lastError_; }

 protected:
  sysNetError lastError_ = sysNetError::None;
};

// The sockets every connection uses: the POSIX ones unless a test installed
// its own.
sysSockets& sysNet();
// Installs other sockets for the whole process; null puts the POSIX ones back.
void sysSetNet(sysSockets* sockets);

// A strict dotted address "a.b.c.d" (each 0-255).
bool sysParseIPv4(const std::string& text, sysIPv4* out);

// What the POSIX sockets really use for the game's port and broadcast
// address: the settings' values when they are set, else the game's own. A
// broadcast setting that is not a dotted address gives false: nothing is
// broadcast rather than sending to the real network.
int sysMapGamePort(int port);
bool sysMapBroadcast(sysIPv4 address, sysIPv4* out);

// A port that a TCP listener and a UDP socket can both bind right now: tests
// pick their game port with it (CORVANTIS_NET_PORT). 0 when none was found.
int sysFindFreePort();

// Shrinks a POSIX socket's send buffer, so that a test finds it full after a
// few kilobytes rather than megabytes.
bool sysShrinkSendBuffer(int socket, int bytes);
