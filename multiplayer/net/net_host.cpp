#include "multiplayer/net/net_host.h"

#include <algorithm>

#include "multiplayer/net/net_common.h"
#include "multiplayer/net/net_host_node.h"
#include "multiplayer/net/net_messages.h"
#include "sys/random_source.h"

qzNetHost::qzNetHost() = default;

qzNetHost::~qzNetHost() {
  Close();
  *alive_ = false;
  if (node && node->host == this) node->host = nullptr;
}

bool qzNetHost::Start(const qzWideString& bindAddress, int port, bool announce) {
  port_ = port;
  announce_ = announce;
  // From the system, not the game's generator: that one starts alike in
  // every process, and browsers tell hosts apart by this ID. It may be 0 or
  // negative.
  hostId_ = static_cast<int32_t>(sysRandomWord());

  sysIPv4 address = kSysAnyAddress;
  if (!bindAddress.empty() && !sysParseIPv4(qzWideToNarrow(bindAddress), &address)) return false;
  CloseSockets();
  sysSockets& net = sysNet();

  broadcast_ = net.Open(sysSocketKind::Datagram);
  if (broadcast_ >= 0) {
    net.SetNonBlocking(broadcast_);
    net.SetBroadcast(broadcast_);
  }
  beaconCountdown_ = 0.0f;

  listening_ = net.Open(sysSocketKind::Stream);
  if (listening_ >= 0) {
    net.SetNonBlocking(listening_);
    // Hosting again while the last game's connections linger in TIME_WAIT.
    net.SetReuseAddress(listening_);
    if (!net.Bind(listening_, address, port) || !net.Listen(listening_)) {
      net.Close(listening_);
      listening_ = -1;
    } else {
      net.SetNoDelay(listening_);
    }
  }
  return broadcast_ >= 0 && listening_ >= 0;
}

void qzNetHost::Poll(float dt) {
  const std::shared_ptr<bool> alive = alive_;
  Announce(dt);
  if (!*alive) return;
  AcceptOne();
  if (!*alive) return;
  RefillRelayCredit(dt);
  ReceiveAll();
  if (!*alive) return;
  Flush();
}

void qzNetHost::Announce(float dt) {
  if (!announce_) return;
  beaconCountdown_ -= dt;
  if (beaconCountdown_ >= 0.0f) return;
  beaconCountdown_ = 1.0f;
  const std::shared_ptr<bool> alive = alive_;
  qzServerMessage message;
  DeliverLocal(qzServerMessageMessage.id, &message, sizeof(message), 0);
  if (!*alive || broadcast_ < 0) return;
  const qzBeaconBytes beacon = EncodeBeacon(message, hostId_, port_);
  sysNet().SendTo(broadcast_, beacon.data(), kBeaconSize, kSysBroadcastAddress, port_);
}

void qzNetHost::AcceptOne() {
  if (listening_ < 0) return;
  sysSockets& net = sysNet();
  sysIPv4 peer = 0;
  const int socket = net.Accept(listening_, &peer);
  if (socket < 0) return;
  // A full host, or one without a scene to number its clients, takes nobody.
  if (slots_.size() >= kMaxClientSlots || !node) {
    CloseSocketGracefully(socket);
    return;
  }
  net.SetNonBlocking(socket);
  net.SetNoDelay(socket);

  const int32_t clientId = NewClientId();
  qzNetClientSlot slot;
  slot.socket = socket;
  slot.clientId = clientId;
  slot.address = FormatAddress(peer);
  // Active while the listener hears of it, so what it sends the newcomer
  // then is kept.
  slot.active = 1;
  slots_.push_back(std::move(slot));

  const std::shared_ptr<bool> alive = alive_;
  qzConnectMessage message;
  message.clientId = clientId;
  message.address = FormatAddress(peer);
  message.accepted = 1;
  message.validated = 0;
  DeliverLocal(qzConnectMessageMessage.id, &message, sizeof(message), clientId);
  if (!*alive) return;
  qzNetClientSlot* accepted = FindSlot(clientId);
  if (!accepted) return;
  accepted->active = message.accepted != 0 ? 1 : 0;
  if (!accepted->active) {
    accepted->reliable.clear();
    accepted->unreliable.clear();
  }
}

// Client IDs share the scene's counter with entities: never 0 or 1, nor an
// ID a slot or an entity holds, even after the counter wrapped.
int32_t qzNetHost::NewClientId() {
  for (;;) {
    const int32_t id = node->NewId();
    if (id != 0 && id != 1 && !FindSlot(id) && !node->FindEntity(id)) return id;
  }
}

bool qzNetHost::DropClient(int32_t clientId) {
  auto it = std::find_if(slots_.begin(), slots_.end(),
                         [clientId](const qzNetClientSlot& slot) { return slot.clientId == clientId; });
  if (it == slots_.end()) return false;
  const int socket = it->socket;
  slots_.erase(it);
  CloseSocketGracefully(socket);
  return true;
}

void qzNetHost::EndSlot(int32_t clientId) {
  if (!DropClient(clientId)) return;
  qzDisconnectMessage message{clientId};
  DeliverLocal(qzDisconnectMessageMessage.id, &message, sizeof(message), clientId);
}

void qzNetHost::DeliverLocal(int32_t messageId, void* payload, int32_t size, int32_t extra) {
  if (node) node->Deliver(0, messageId, payload, size, extra);
}

void qzNetHost::Close() {
  const std::shared_ptr<bool> alive = alive_;
  Flush();
  if (!*alive) return;
  while (!slots_.empty()) {
    const int socket = slots_.front().socket;
    slots_.erase(slots_.begin());
    CloseSocketGracefully(socket);
  }
  CloseSockets();
}

void qzNetHost::CloseSockets() {
  CloseSocketGracefully(listening_);
  listening_ = -1;
  CloseSocketGracefully(broadcast_);
  broadcast_ = -1;
}
