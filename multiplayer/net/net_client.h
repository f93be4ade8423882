// qzNetClient, one socket of a client machine: either the UDP discovery
// socket on which host beacons arrive, or the TCP connection to a host. It
// hands what arrives to its scene (qzNetClientNode) and sends frames for it.
// Frames the host sends pass the wire table before they reach the scene.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/wide_string.h"
#include "multiplayer/net/net_frame.h"
#include "multiplayer/net/wire_table.h"

class qzNetClientNode;

// Unsent bytes a client may hold: beyond them the host is not reading and the
// connection ends.
constexpr int32_t kClientQueueLimit = 65536;

class qzNetClient {
 public:
  qzNetClient();
  // Closes a socket still held; the scene forgets the connection.
  ~qzNetClient();
  qzNetClient(const qzNetClient&) = delete;
  qzNetClient& operator=(const qzNetClient&) = delete;

  // A non-blocking UDP socket bound to every local address at the port;
  // discovery mode even when the bind fails. 0, or -1 when the bind failed.
  int StartDiscovery(int port);
  // Leaves discovery mode and connects to the host (a dotted address or a
  // name); false when the name does not resolve or the connection fails.
  bool Connect(const qzWideString& host, int port);
  // Frames the message to the host's target and sends it after whatever is
  // still queued; what the socket does not take now is queued and goes out
  // first on later sends and polls, so the stream stays whole frames. The
  // frame's size; -1 without a connection, for a payload too long, or when
  // the queue outgrew kClientQueueLimit and the connection ended.
  int32_t Send(int32_t target, int32_t messageId, const void* payload, int32_t size);
  // Once per frame; nothing while not enabled. Discovery: at most one beacon
  // is delivered to target 1. Connected: the queue goes out, then every
  // complete frame is delivered; a connection that the host closed, that
  // failed or that sent an impossible frame length ends silently.
  void Poll(float dt, bool enabled);
  // Closes the socket gracefully; the client then holds none (a second call
  // does nothing).
  void Disconnect();

  // A TCP connection to a host is held.
  bool IsConnected() const { return socket_ >= 0 && !discovery_; }
  bool Discovering() const { return discovery_; }
  int Socket() const { return socket_; }
  int32_t QueuedBytes() const { return static_cast<int32_t>(queue_.size()); }

  // The owning scene, set by qzNetClientNode::SetConnection.
  qzNetClientNode* node = nullptr;
  // The ID the host gave this connection (the lobby sets it on qzLogin).
  int32_t ownClientId = 0;

 private:
  void SendQueue();
  void ReceiveBeacon();
  void ReceiveFrames();
  qzFrameNext OnFrame(const bool* alive, const qzNetFrameHeader& header, const uint8_t* payload);
  void EndConnection();

  int socket_ = -1;
  bool discovery_ = false;
  qzFrameStream stream_;
  qzWideString peer_;  // the host's address, for log lines
  std::vector<uint8_t> queue_;
  std::vector<uint8_t> outgoing_;
  std::vector<uint8_t> copy_ = std::vector<uint8_t>(kMaxFramePayload);
  uint32_t loggedRefusals_ = 0;
  // Cleared by the destructor: a handler may delete the client while a
  // delivery of its Poll runs.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
