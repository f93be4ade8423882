// qzNetClientNode, the network scene of a client machine: entities live in it
// as in any scene, frames from the host are delivered to the entity with the
// target ID (1: the scene's default listener), and game code sends to the
// host through it.
#pragma once

#include <cstdint>

#include "engine/core/scene.h"

class qzNetClient;

class qzNetClientNode : public qzScene {
 public:
  // Numbers entities from 3: 0 and 1 address the two sides' listeners.
  qzNetClientNode() { nextId_ = 3; }
  // The connection is not deleted with the scene; it forgets the scene.
  ~qzNetClientNode() override;
  int32_t NewId() override;

  // Stores the connection and makes this scene the connection's scene.
  void SetConnection(qzNetClient* connection);
  // Frames the message to the host's entity with the target ID: the frame's
  // size, or -1 without a connection (or when the connection failed).
  int32_t Send(int32_t target, int32_t messageId, const void* payload, int32_t size);
  // Hands a message to its receiver: the default listener for target 1, the
  // entity with the ID for any other but 0; nothing when there is none.
  void Deliver(int32_t target, int32_t messageId, void* payload, int32_t size);

  // The connection this scene speaks through, or none; owners clear it when
  // they delete the connection.
  qzNetClient* client = nullptr;
};
