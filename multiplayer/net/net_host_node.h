// qzNetHostNode, the network scene of the host machine and the game's entity
// scene on every machine that is not a client: frames from the clients are
// delivered to the entity with the target ID (0: the default listener), and
// game code reaches the entities of the same ID on the clients through it.
#pragma once

#include <cstdint>

#include "engine/core/scene.h"

class qzNetHost;

class qzNetHostNode : public qzScene {
 public:
  // Numbers entities from 3: 0 and 1 address the two sides' listeners.
  qzNetHostNode() { nextId_ = 3; }
  // The connection is not deleted with the scene; it forgets the scene.
  ~qzNetHostNode() override;
  int32_t NewId() override;

  // Stores the connection and makes this scene the connection's scene.
  void SetConnection(qzNetHost* connection);
  // Frames the message into the reliable (or the unreliable) output of the
  // active client with that ID, or of every active client for ID 0. The
  // frame's size, or -1 without a connection or for a payload too long.
  int32_t SendReliable(int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientId);
  int32_t SendUnreliable(int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientId);
  // Hands a message to its receiver: the default listener for target 0, the
  // entity with the ID otherwise; nothing when there is none. extra is the
  // client ID the message comes from (0: this machine).
  void Deliver(int32_t target, int32_t messageId, void* payload, int32_t size, int32_t extra);

  // The connection this scene speaks through, or none; owners clear it when
  // they delete the connection.
  qzNetHost* host = nullptr;
};
