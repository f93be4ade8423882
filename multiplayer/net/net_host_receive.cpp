// The host's receive pass: every active slot's complete frames, through the
// wire table, to the scene.
#include <algorithm>
#include <cstring>

#include "engine/core/entity.h"
#include "engine/log/log_hub.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"

void qzNetHost::ReceiveAll() {
  // Handlers may drop any slot, so the pass follows the client IDs it
  // started with: no slot is read twice or skipped.
  std::vector<int32_t> ids;
  for (const qzNetClientSlot& slot : slots_) ids.push_back(slot.clientId);
  const std::shared_ptr<bool> alive = alive_;
  for (int32_t id : ids) {
    qzNetClientSlot* slot = FindSlot(id);
    if (!slot) continue;
    if (slot->active) ReceiveSlot(id);
    else HoldSlot(*slot);
    if (!*alive) return;
  }
}

// A slot waiting to be let in (for the lobby server's word) is heard only
// for its end: a peer that closes goes at once, and its place is free. So
// does one that sends more than its buffer holds before its login: no
// client does, and a full buffer is read no more, so such a peer would hold
// its place until its validation ended.
void qzNetHost::HoldSlot(qzNetClientSlot& slot) {
  const qzReceiveEnd end = HoldBytes(slot.socket, *slot.stream);
  if (end == qzReceiveEnd::Full) {
    LogWarning(g_logHub, "qzNetHost: client %d (%s) filled its %d-byte buffer before it was let in; closed",
               slot.clientId, slot.address, kMaxFrameSize);
  } else if (end == qzReceiveEnd::PeerClosed || end == qzReceiveEnd::Failed) {
    LogVerbose(g_logHub, "qzNetHost: client %d (%s) went before it was let in", slot.clientId, slot.address);
  } else {
    return;
  }
  EndSlot(slot.clientId);
}

void qzNetHost::ReceiveSlot(int32_t clientId) {
  qzNetClientSlot* slot = FindSlot(clientId);
  const qzFrameStream* stream = slot->stream.get();
  const std::shared_ptr<bool> alive = alive_;
  int32_t badLength = 0;
  const bool* stillAlive = alive.get();
  const qzReceiveEnd end = ReceiveFrames(
      slot->socket, *slot->stream,
      [&](const qzNetFrameHeader& header, const uint8_t* payload) {
        return OnFrame(clientId, stream, stillAlive, header, payload);
      },
      badLength, kHostReadBudget);
  if (!*alive || end == qzReceiveEnd::Stopped || end == qzReceiveEnd::Drained) return;
  if (end == qzReceiveEnd::BadLength) {
    LogWarning(g_logHub, "qzNetHost: client %d (%s) sent a frame of length %d; connection closed", clientId,
               FindSlot(clientId)->address, badLength);
  }
  EndSlot(clientId);
}

// Whether the slot whose frames are delivered is still there to read: gone
// (dropped), waiting (made inactive; its stream keeps the unread rest) or on.
qzFrameNext qzNetHost::StillReading(int32_t clientId, const qzFrameStream* stream) {
  const qzNetClientSlot* slot = FindSlot(clientId);
  if (!slot || slot->stream.get() != stream) return qzFrameNext::Gone;
  return slot->active ? qzFrameNext::Continue : qzFrameNext::Stop;
}

// alive belongs to the receive pass, which keeps it while the host may go.
qzFrameNext qzNetHost::OnFrame(int32_t clientId, const qzFrameStream* stream, const bool* alive,
                               const qzNetFrameHeader& header, const uint8_t* payload) {
  const int32_t size = header.length - kFrameHeaderSize;
  const qzWireVerdict verdict =
      CheckWireFrame(qzNetDirection::ToHost, node, header.target, header.messageId, size, clientId);
  // The owner query is a question: its handler changes nothing.
  if (!*alive) return qzFrameNext::Gone;
  if (verdict.refusal != qzWireRefusal::None) {
    LogRefusal(clientId, header, verdict.refusal);
    return qzFrameNext::Continue;
  }
  // Handlers get a copy: what they send or drop may change the slot.
  if (size > 0) std::memcpy(copy_.data(), payload, static_cast<size_t>(size));
  if (verdict.stampSender) WriteWireInt(copy_.data(), clientId);
  // The table already found an entity receiver; the listener's messages go
  // through the scene.
  delivering_ = clientId;
  relayed_ = false;
  if (verdict.receiver) verdict.receiver->HandleMessage(header.messageId, copy_.data(), size, clientId);
  else if (node) node->Deliver(header.target, header.messageId, copy_.data(), size, clientId);
  if (!*alive) return qzFrameNext::Gone;
  delivering_ = 0;
  if (relayed_ && ChargeRelay(clientId)) return qzFrameNext::Gone;
  return StillReading(clientId, stream);
}

bool qzNetHost::ChargeRelay(int32_t clientId) {
  qzNetClientSlot* slot = FindSlot(clientId);
  if (!slot || slot->ownClient) return false;
  slot->relayCredit -= 1.0f;
  if (slot->relayCredit >= 0.0f) return false;
  LogWarning(g_logHub,
             "qzNetHost: client %d (%s) had the host pass on more than %d frames in a burst (%d a second); dropped",
             clientId, slot->address, static_cast<int32_t>(kRelayBurst), static_cast<int32_t>(kRelayRate));
  EndSlot(clientId);
  return true;
}

void qzNetHost::RefillRelayCredit(float dt) {
  if (!(dt > 0.0f)) return;
  for (qzNetClientSlot& slot : slots_) slot.relayCredit = std::min(kRelayBurst, slot.relayCredit + kRelayRate * dt);
}

// One line per connection and reason, so a hostile peer cannot flood the log.
void qzNetHost::LogRefusal(int32_t clientId, const qzNetFrameHeader& header, qzWireRefusal refusal) {
  qzNetClientSlot* slot = FindSlot(clientId);
  const uint32_t bit = 1u << static_cast<unsigned>(refusal);
  if (!slot || (slot->loggedRefusals & bit)) return;
  slot->loggedRefusals |= bit;
  LogWarning(g_logHub,
             "qzNetHost: refused a frame from client %d (%s): message %s (0x%08X) for target %d, %d bytes: %hs",
             clientId, slot->address, WireMessageName(header.messageId), static_cast<uint32_t>(header.messageId),
             header.target, header.length - kFrameHeaderSize, WireRefusalText(refusal));
}
