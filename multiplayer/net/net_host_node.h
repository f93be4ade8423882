// qzNetHostNode, the host side's network scene: the game's entity scene on
// every machine that is not a client, numbering new entities from its
// counter (3 when built: IDs 1 and 2 are the network's own).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene.h"

class qzNetHost;

class qzNetHostNode : public qzScene {
 public:
  qzNetHostNode() { nextId_ = 3; }
  int32_t NewId() override { return nextId_++; }

  // The connection this scene speaks through; the owner clears it when it
  // deletes the connection.
  qzNetHost* host = nullptr;

  // The frames queued for the clients, noted until the network core sends
  // them: target entity, message, payload, client key (0 every client).
  struct Frame {
    int32_t target;
    int32_t message;
    std::vector<uint8_t> payload;
    int32_t client;
    bool reliable;
  };
  void SendReliable(int32_t target, int32_t message, const void* payload, int32_t size, int32_t client) {
    Note(target, message, payload, size, client, true);
  }
  void SendUnreliable(int32_t target, int32_t message, const void* payload, int32_t size, int32_t client) {
    Note(target, message, payload, size, client, false);
  }
  std::vector<Frame> sent;

 private:
  void Note(int32_t target, int32_t message, const void* payload, int32_t size, int32_t client, bool reliable) {
    const auto* bytes = static_cast<const uint8_t*>(payload);
    sent.push_back({target, message, std::vector<uint8_t>(bytes, bytes + (size > 0 ? size : 0)), client, reliable});
  }
};
