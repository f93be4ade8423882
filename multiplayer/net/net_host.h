// qzNetHost, the host machine's side of the connections: a UDP socket that
// broadcasts the host beacon, a TCP listening socket, and one client slot per
// accepted connection with a reliable and an unreliable output buffer. What
// the clients send passes the wire table before it reaches the scene
// (qzNetHostNode); connects and disconnects reach its default listener.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/wide_string.h"
#include "multiplayer/net/net_frame.h"
#include "multiplayer/net/wire_table.h"

class qzNetHostNode;

// No more players than a game holds: a further connection is closed at once.
constexpr size_t kMaxClientSlots = 4;
// Reliable bytes a slot may leave unsent at the end of a flush; beyond them
// the client is dropped (never the host machine's own client).
constexpr size_t kReliableBacklogLimit = 1024;
// What the host reads of one client in one poll at most; the rest waits in
// the socket for the next poll.
constexpr int32_t kHostReadBudget = 32 * 1024;
// The frames a client may have the host pass on to other clients (chat
// lines, player records, loading reports): a burst of kRelayBurst, and
// kRelayRate more a second. A client past them is dropped: the host relays
// each to every player, and a flood would outgrow what the others read and
// have them dropped in its place.
constexpr float kRelayBurst = 64.0f;
constexpr float kRelayRate = 16.0f;

struct qzNetClientSlot {
  int socket = -1;
  int32_t clientId = 0;
  qzWideString address;  // "%d.%d.%d.%d"
  // Kept apart so that it stays where it is while slots move.
  std::unique_ptr<qzFrameStream> stream = std::make_unique<qzFrameStream>();
  std::vector<uint8_t> reliable;
  std::vector<uint8_t> unreliable;
  // Only active slots are read and take messages.
  uint8_t active = 0;
  uint32_t loggedRefusals = 0;
  // The host machine's own client (its lobby marks it): never dropped for
  // what it has the host send, nor for a backlog.
  uint8_t ownClient = 0;
  // A lobby let the client in as a player (the lobby marks it). A
  // connection made while a game ran is active without that.
  uint8_t letIn = 0;
  // Frames the client may still have passed on (see kRelayBurst).
  float relayCredit = kRelayBurst;
};

class qzNetHost {
 public:
  qzNetHost();
  // Close; the scene forgets the connection.
  ~qzNetHost();
  qzNetHost(const qzNetHost&) = delete;
  qzNetHost& operator=(const qzNetHost&) = delete;

  // Draws the host ID; opens the broadcast socket and the listening socket
  // bound to the address (a dotted address, or empty for every local one) at
  // the port. True when both exist; false at once for any other address text.
  bool Start(const qzWideString& bindAddress, int port, bool announce);
  void SetAnnounce(bool announce) { announce_ = announce; }
  // Once per frame: the beacon when due, at most one accept, every active
  // slot's frames (a waiting slot's bytes are kept for later, and its
  // closed connection ends it), then Flush.
  void Poll(float dt);
  // Frame the message into the output of the active slot with that client
  // ID, or of every active slot for 0. The frame's size, or -1 for a payload
  // too long to frame.
  int32_t SendReliable(int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientId);
  int32_t SendUnreliable(int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientId);
  // Sends the output buffers. Unreliable data goes only after all reliable
  // data went: a frame begun is finished later, frames not begun are lost.
  void Flush();
  // Closes the first slot with the ID (active or not) and removes it; no
  // message is delivered. False when no slot has the ID.
  bool DropClient(int32_t clientId);
  // Flush, then close every slot and both sockets.
  void Close();

  int32_t HostId() const { return hostId_; }
  int ListeningSocket() const { return listening_; }
  int BroadcastSocket() const { return broadcast_; }
  const std::vector<qzNetClientSlot>& Slots() const { return slots_; }
  // The slot with the client ID, or null; the lobby activates a waiting one.
  qzNetClientSlot* FindSlot(int32_t clientId) {
    for (qzNetClientSlot& slot : slots_)
      if (slot.clientId == clientId) return &slot;
    return nullptr;
  }

  // The owning scene, set by qzNetHostNode::SetConnection.
  qzNetHostNode* node = nullptr;

 private:
  int32_t Append(bool reliable, int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientId);
  void Announce(float dt);
  void AcceptOne();
  int32_t NewClientId();
  void ReceiveAll();
  void ReceiveSlot(int32_t clientId);
  void HoldSlot(qzNetClientSlot& slot);
  qzFrameNext OnFrame(int32_t clientId, const qzFrameStream* stream, const bool* alive, const qzNetFrameHeader& header,
                      const uint8_t* payload);
  qzFrameNext StillReading(int32_t clientId, const qzFrameStream* stream);
  // Charges a frame that made the host send to others; true when the client
  // went past its credit and was dropped.
  bool ChargeRelay(int32_t clientId);
  void RefillRelayCredit(float dt);
  void LogRefusal(int32_t clientId, const qzNetFrameHeader& header, qzWireRefusal refusal);
  // True when the slot must be dropped.
  bool FlushSlot(qzNetClientSlot& slot);
  // Closes and removes the slot and tells the default listener.
  void EndSlot(int32_t clientId);
  void DeliverLocal(int32_t messageId, void* payload, int32_t size, int32_t extra);
  void CloseSockets();

  int32_t hostId_ = 0;
  int listening_ = -1;
  int broadcast_ = -1;
  float beaconCountdown_ = 0.0f;
  int port_ = 0;
  std::vector<qzNetClientSlot> slots_;
  bool announce_ = false;
  std::vector<uint8_t> copy_ = std::vector<uint8_t>(kMaxFramePayload);
  // The client whose frame is being handled, and whether the handler has
  // sent anything to another client for it.
  int32_t delivering_ = 0;
  bool relayed_ = false;
  // Cleared by the destructor: a handler may delete the host while one of
  // its deliveries runs.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
