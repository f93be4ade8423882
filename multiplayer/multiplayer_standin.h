// Temporary stand-in for the network scenes: the host's scene records its
// reliable sends instead of framing them for clients; the client's scene only
// numbers entities. The real network nodes replace this file.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene.h"

class qzNetHostNode : public qzScene {
 public:
  int32_t NewId() override { return nextId_++; }
  // Key 0 sends to every client.
  void SendReliable(int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientKey);

  struct Frame {
    int32_t target;
    int32_t messageId;
    std::vector<uint8_t> payload;
    int32_t clientKey;
  };
  std::vector<Frame> reliableSent;
};

class qzNetClientNode : public qzScene {
 public:
  int32_t NewId() override { return nextId_++; }
};
