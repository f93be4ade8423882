/*
 * Runs one socket in one of two modes, listening for beacons or exchanging frames with a host over
 * TCP, with discovery_ telling them apart. Poll drives both: it takes a beacon, or flushes queue_
 * and then passes received frames through OnFrame to the scene. Send writes straight to the socket
 * only while queue_ is empty, which keeps frames in order. Handlers may close, replace or delete
 * the client during a delivery, so the receive path checks alive_ and the socket before going on.
 */
#include "multiplayer/net/net_client.h"

#include <cstring>

#include "engine/log/log_hub.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_common.h"
#include "multiplayer/net/net_messages.h"

qzNetClient::qzNetClient() = default;

qzNetClient::~qzNetClient() {
  Disconnect();
  *alive_ = false;
  // The scene may have been given another connection since; that one must stay.
  if (node && node->client == this) node->client = nullptr;
}

int qzNetClient::StartDiscovery(int port) {
  Disconnect();
  sysSockets& net = sysNet();
  socket_ = net.Open(sysSocketKind::Datagram);
  discovery_ = true;
  if (socket_ < 0) return -1;
  net.SetNonBlocking(socket_);
  // Several browsers on one machine share the port.
  net.SetReuseAddress(socket_);
  // The reuse option counts only when it is set before the bind.
  return net.Bind(socket_, kSysAnyAddress, port) ? 0 : -1;
}

bool qzNetClient::Connect(const qzWideString& host, int port) {
  Disconnect();
  const sysIPv4 address = ResolveHostAddress(host);
  // The old connection is already closed here, so a name that does not resolve leaves the client
  // with none.
  if (address == kNoAddress) return false;
  socket_ = OpenTcpConnection(address, port);
  peer_ = FormatAddress(address);
  // Nothing of an earlier connection may run into this one.
  stream_.count = 0;
  // The new host's refusals are logged afresh.
  loggedRefusals_ = 0;
  return socket_ >= 0;
}

int32_t qzNetClient::Send(int32_t target, int32_t messageId, const void* payload, int32_t size) {
  if (!IsConnected()) return -1;
  outgoing_.clear();
  if (!AppendFrame(outgoing_, target, messageId, payload, size)) return -1;
  if (queue_.empty()) {
    const int n = sysNet().Send(socket_, outgoing_.data(), static_cast<int>(outgoing_.size()));
    const size_t taken = n > 0 ? static_cast<size_t>(n) : 0;
    // Only the part not taken is kept: if the socket takes 60 bytes of a 100-byte frame, 40 wait
    // here. A failed send counts as 0 taken, so the whole frame waits.
    queue_.assign(outgoing_.begin() + static_cast<std::ptrdiff_t>(taken), outgoing_.end());
  } else {
    queue_.insert(queue_.end(), outgoing_.begin(), outgoing_.end());
    SendQueue();
  }
  // Exactly 65536 waiting bytes are still allowed; one more ends the connection.
  if (queue_.size() > static_cast<size_t>(kClientQueueLimit)) {
    LogWarning(g_logHub, "qzNetClient: the host (%s) takes nothing; %d bytes wait, connection closed", peer_,
               static_cast<int>(queue_.size()));
    EndConnection();
    return -1;
  }
  // This is the whole frame's size, even when some or all of it still waits in queue_.
  return static_cast<int32_t>(outgoing_.size());
}

void qzNetClient::SendQueue() {
  if (queue_.empty()) return;
  const int n = sysNet().Send(socket_, queue_.data(), static_cast<int>(queue_.size()));
  // What the socket did not take stays at the front, so the next try resumes at the right byte,
  // even mid-frame.
  if (n > 0) queue_.erase(queue_.begin(), queue_.begin() + n);
}

void qzNetClient::Poll(float, bool enabled) {
  if (!enabled || socket_ < 0) return;
  if (discovery_) {
    ReceiveBeacon();
    return;
  }
  SendQueue();
  // This comes last because a handler may delete the client, after which no member may be touched.
  ReceiveFrames();
}

void qzNetClient::ReceiveBeacon() {
  sysIPv4 from = 0;
  const int n = sysNet().RecvFrom(socket_, stream_.buffer.data(), kMaxFrameSize, &from);
  qzServerMessage message;
  // Anything but a whole beacon is not one.
  if (n <= 0 || !DecodeBeacon(stream_.buffer.data(), n, message)) return;
  // The address comes from the datagram's sender and replaces whatever the decoded beacon held.
  message.address = FormatAddress(from);
  if (node) node->Deliver(1, qzServerMessageMessage.id, &message, sizeof(message));
}

void qzNetClient::ReceiveFrames() {
  // This local share keeps the flag readable after the client, and its own alive_, are gone.
  const std::shared_ptr<bool> alive = alive_;
  const bool* stillAlive = alive.get();
  int32_t badLength = 0;
  const qzReceiveEnd end = ::ReceiveFrames(
      socket_, stream_,
      [this, stillAlive](const qzNetFrameHeader& header, const uint8_t* payload) {
        return OnFrame(stillAlive, header, payload);
      },
      badLength);
  // The flag is tested first: once it is false, EndConnection would work on a deleted object.
  if (!*alive || end == qzReceiveEnd::Stopped || end == qzReceiveEnd::Drained) return;
  if (end == qzReceiveEnd::BadLength)
    LogWarning(g_logHub, "qzNetClient: the host (%s) sent a frame of length %d; connection closed", peer_, badLength);
  EndConnection();
}

// alive belongs to the receive call, which keeps it while the client may go.
qzFrameNext qzNetClient::OnFrame(const bool* alive, const qzNetFrameHeader& header, const uint8_t* payload) {
  const int32_t size = header.length - kFrameHeaderSize;
  // Remembered so that a connection closed or replaced by the handler shows afterwards.
  const int socket = socket_;
  const qzWireVerdict verdict =
      CheckWireFrame(qzNetDirection::ToClient, node, header.target, header.messageId, size, 0);
  if (verdict.refusal != qzWireRefusal::None) {
    // Each kind of refusal has its own bit, so it is logged once per connection: a refusal of
    // value 3 gives bit 8. The frame is dropped either way and the connection goes on.
    const uint32_t bit = 1u << static_cast<unsigned>(verdict.refusal);
    if (!(loggedRefusals_ & bit)) {
      loggedRefusals_ |= bit;
      LogWarning(g_logHub,
                 "qzNetClient: refused a frame from the host (%s): message %s (0x%08X) for target %d, %d bytes: %hs",
                 peer_, WireMessageName(header.messageId), static_cast<uint32_t>(header.messageId), header.target, size,
                 WireRefusalText(verdict.refusal));
    }
    return qzFrameNext::Continue;
  }
  // Handlers get a copy: what they send or end may change the stream.
  if (size > 0) std::memcpy(copy_.data(), payload, static_cast<size_t>(size));
  // The table already found an entity receiver; the listener's messages go
  // through the scene.
  if (verdict.receiver) verdict.receiver->HandleMessage(header.messageId, copy_.data(), size, 0);
  else if (node) node->Deliver(header.target, header.messageId, copy_.data(), size);
  // A handler that disconnected or connected anew left a stream that starts
  // clean.
  return *alive && socket_ == socket ? qzFrameNext::Continue : qzFrameNext::Gone;
}

void qzNetClient::Disconnect() {
  if (socket_ < 0) return;
  // A last try for what is queued (a farewell message among it).
  if (!discovery_) SendQueue();
  EndConnection();
}

void qzNetClient::EndConnection() {
  CloseSocketGracefully(socket_);
  socket_ = -1;
  discovery_ = false;
  // Left in place, the rest of a half-sent frame would open the next connection's stream and spoil
  // its framing.
  queue_.clear();
  stream_.count = 0;
}
