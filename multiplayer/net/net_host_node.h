// qzNetHostNode, the host side's network scene: the game's entity scene on
// every machine that is not a client, numbering new entities from its
// counter (3 when built: IDs 1 and 2 are the network's own).
#pragma once

#include <cstdint>

#include "engine/core/scene.h"

class qzNetHost;

class qzNetHostNode : public qzScene {
 public:
  qzNetHostNode() { nextId_ = 3; }
  int32_t NewId() override { return nextId_++; }

  // The connection this scene speaks through; the owner clears it when it
  // deletes the connection.
  qzNetHost* host = nullptr;
};
