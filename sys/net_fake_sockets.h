// Scripted sockets for tests, fuzz targets and benchmarks: no system call,
// every call noted. A test queues what a socket will read (in the chunks one
// recv hands out each), connections waiting to be accepted and datagrams
// arriving, and limits what a send takes (partial sends, would-block,
// resets). Handles are never reused, so a second close of one is seen.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "sys/net_sockets.h"

class sysFakeSockets : public sysSockets {
 public:
  struct Datagram {
    std::vector<uint8_t> bytes;
    sysIPv4 address = 0;
    int port = 0;
  };

  struct Socket {
    sysSocketKind kind = sysSocketKind::Stream;
    bool open = true;
    bool nonBlocking = false, noDelay = false, broadcast = false, reuseAddress = false;
    bool listening = false;
    sysIPv4 boundAddress = 0;
    int boundPort = -1;
    sysIPv4 peer = 0;
    int peerPort = 0;
    bool connected = false;

    // Reading: each recv hands out the front chunk, or as much of it as fits.
    std::deque<std::vector<uint8_t>> incoming;
    // Then, with nothing queued: a pattern repeated without end (a flood)...
    std::vector<uint8_t> endless;
    size_t endlessAt = 0;
    // ...or 0 once the peer closed, or a failure (would-block by default).
    bool peerClosed = false;
    sysNetError readFailure = sysNetError::WouldBlock;
    int64_t bytesRead = 0;
    int recvCalls = 0;

    // Sending: every byte taken lands in `sent`. Each call takes at most the
    // next scripted step (-1 in a step: would block), then at most `room`
    // bytes in all (-1: no limit; 0: would block), unless sends fail with
    // `sendFailure`.
    std::vector<uint8_t> sent;
    std::deque<int> sendSteps;
    int64_t room = -1;
    sysNetError sendFailure = sysNetError::None;
    int sendCalls = 0;

    std::deque<Datagram> datagrams;
    std::vector<Datagram> sentDatagrams;
    std::deque<int> waiting;  // connections Accept hands out, in order
    std::vector<sysShutdownHow> shutdowns;
  };

  int Open(sysSocketKind kind) override;
  bool SetNonBlocking(int socket) override;
  bool SetNoDelay(int socket) override;
  bool SetBroadcast(int socket) override;
  bool SetReuseAddress(int socket) override;
  bool Bind(int socket, sysIPv4 address, int port) override;
  bool Listen(int socket) override;
  int Accept(int socket, sysIPv4* peer) override;
  bool Connect(int socket, sysIPv4 address, int port, int timeoutMs) override;
  int Send(int socket, const void* data, int size) override;
  int Recv(int socket, void* data, int size) override;
  int SendTo(int socket, const void* data, int size, sysIPv4 address, int port) override;
  int RecvFrom(int socket, void* data, int size, sysIPv4* from) override;
  bool Shutdown(int socket, sysShutdownHow how) override;
  bool Close(int socket) override;
  bool Resolve(const std::string& name, sysIPv4* address) override;

  // A connection from the peer that the listening socket will accept next;
  // returns the socket Accept will hand out for it.
  int QueueConnection(int listener, sysIPv4 peer);
  // Bytes the socket will read, as one recv chunk.
  void Feed(int socket, const std::vector<uint8_t>& chunk);
  // A datagram the socket will receive.
  void FeedDatagram(int socket, const std::vector<uint8_t>& bytes, sysIPv4 from);

  // Every socket ever opened, by handle; Find gives null for a handle the
  // fake never made.
  Socket& Get(int socket);
  Socket* Find(int socket);
  const std::map<int, Socket>& Sockets() const { return sockets_; }
  // The last socket of a kind that Open made, -1 when none.
  int LastOpened(sysSocketKind kind) const;
  int OpenCount() const;

  // Scripted failures and answers.
  bool failOpen = false;
  bool failBind = false;
  bool refuseConnect = false;
  // What the last Connect was given to wait at most.
  int connectTimeoutMs = -1;
  std::map<std::string, sysIPv4> names{{"localhost", 0x0100007Fu}};
  // Calls on a closed or unknown handle (a second close among them).
  int badHandleCalls = 0;

 private:
  Socket* Usable(int socket);
  int Fail(sysNetError error);
  bool Refuse(sysNetError error);

  std::map<int, Socket> sockets_;
  std::vector<int> opened_;  // by Open, in order
  int nextHandle_ = 100;
};
