// The wire table: which messages a frame from a socket may carry, in which
// direction, to which target and with which payload size. Frames that come
// from a peer reach a scene's Deliver only through this check; deliveries a
// machine makes to itself do not pass it.
#pragma once

#include <cstdint>

#include "engine/core/wide_string.h"

class qzScene;

enum class qzNetDirection { ToHost, ToClient };

// Why a frame was refused; one bit each in a connection's logged mask.
enum class qzWireRefusal : uint8_t {
  None,
  UnknownMessage,
  WrongDirection,
  WrongSize,
  WrongTarget,
  NoEntity,
  NotHandled,
  NotOwner,
};

class qzEntity;

struct qzWireVerdict {
  qzWireRefusal refusal = qzWireRefusal::None;
  // The host writes the sender's client ID into payload bytes 0-3 before
  // delivering, so a client cannot speak for another.
  bool stampSender = false;
  // The entity an admitted frame goes to; none for the listener's messages.
  qzEntity* receiver = nullptr;
};

// Checks a frame from a socket. On the host, sender is the client ID of the
// connection it came through; an entity that may take only its owner's frames
// is asked with qzNetOwnerQuery (a question: its answer changes nothing, so
// the entity found stays the receiver).
qzWireVerdict CheckWireFrame(qzNetDirection direction, qzScene* scene, int32_t target, int32_t messageId, int32_t size,
                             int32_t sender);

// The reason as the refusal line gives it.
const char* WireRefusalText(qzWireRefusal refusal);

// The message's name for a log line: the table's, else the engine's name
// map's, else "?".
qzWideString WireMessageName(int32_t messageId);

// The IDs of the table's messages, in its order (for tests and tools).
int32_t WireTableSize();
int32_t WireTableMessage(int32_t row);
