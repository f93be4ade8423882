// What the host sends: frames into the slots' output buffers, and the flush
// that hands them to the sockets.
#include "engine/log/log_hub.h"
#include "multiplayer/net/net_host.h"

int32_t qzNetHost::SendReliable(int32_t target, int32_t messageId, const void* payload, int32_t size,
                                int32_t clientId) {
  return Append(true, target, messageId, payload, size, clientId);
}

int32_t qzNetHost::SendUnreliable(int32_t target, int32_t messageId, const void* payload, int32_t size,
                                  int32_t clientId) {
  return Append(false, target, messageId, payload, size, clientId);
}

int32_t qzNetHost::Append(bool reliable, int32_t target, int32_t messageId, const void* payload, int32_t size,
                          int32_t clientId) {
  if (size < 0 || size > kMaxFramePayload) {
    LogWarning(g_logHub, "qzNetHost: a message of %d bytes does not fit in a frame; not sent", size);
    return -1;
  }
  for (qzNetClientSlot& slot : slots_) {
    if (!slot.active || (clientId != 0 && slot.clientId != clientId)) continue;
    AppendFrame(reliable ? slot.reliable : slot.unreliable, target, messageId, payload, size);
    if (delivering_ != 0 && slot.clientId != delivering_) relayed_ = true;
    if (clientId != 0) break;
  }
  return size + kFrameHeaderSize;
}

void qzNetHost::Flush() {
  std::vector<int32_t> ids;
  for (const qzNetClientSlot& slot : slots_) ids.push_back(slot.clientId);
  const std::shared_ptr<bool> alive = alive_;
  for (int32_t id : ids) {
    qzNetClientSlot* slot = FindSlot(id);
    if (!slot || !FlushSlot(*slot)) continue;
    EndSlot(id);
    if (!*alive) return;
  }
}

bool qzNetHost::FlushSlot(qzNetClientSlot& slot) {
  sysSockets& net = sysNet();
  std::vector<uint8_t>& reliable = slot.reliable;
  if (!reliable.empty()) {
    const int n = net.Send(slot.socket, reliable.data(), static_cast<int>(reliable.size()));
    if (n > 0) reliable.erase(reliable.begin(), reliable.begin() + n);
    // The host machine's own client reads in this process every frame: its
    // backlog is a burst that goes later, and dropping it would end the
    // host player's own game.
    if (reliable.size() > kReliableBacklogLimit && !slot.ownClient) return true;
  }
  std::vector<uint8_t>& unreliable = slot.unreliable;
  if (unreliable.empty()) return false;
  // Unreliable data is the state of this frame: it goes only behind whole
  // reliable data and is never kept for a later frame.
  if (reliable.empty()) {
    const int n = net.Send(slot.socket, unreliable.data(), static_cast<int>(unreliable.size()));
    if (n > 0 && static_cast<size_t>(n) < unreliable.size()) {
      // The stream must stay whole frames: the rest of the frame the socket
      // began goes out first next time; frames not begun are lost.
      size_t start = 0;
      for (;;) {
        const size_t end = start + static_cast<size_t>(ReadWireInt(unreliable.data() + start + 8));
        if (end > static_cast<size_t>(n)) {
          if (static_cast<size_t>(n) > start)
            reliable.assign(unreliable.begin() + n, unreliable.begin() + static_cast<std::ptrdiff_t>(end));
          break;
        }
        start = end;
      }
    }
  }
  unreliable.clear();
  return false;
}
