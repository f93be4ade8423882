// qzCreatePedMessage: a pedestrian node's creation, which a host sends to
// its clients so that each machine makes its own pedestrian of the node.
#pragma once

#include <cstdint>

#include "engine/core/type_record.h"

QZ_MESSAGE(qzCreatePedMessage);

// On the wire: two little-endian 32-bit words. Neither is read by the
// receiver: each machine numbers its own pedestrian.
struct qzCreatePedMessage {
  int32_t activator = 0;
  int32_t entityId = 0;
};
constexpr int32_t kCreatePedMessageSize = 8;
static_assert(sizeof(qzCreatePedMessage) == kCreatePedMessageSize, "the message crosses the network as two words");
