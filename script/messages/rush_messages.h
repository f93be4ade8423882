// What a host tells its clients when a rush career ends in bankruptcy,
// addressed to the end-game node; it crosses the network little-endian, in
// the order declared.
#pragma once

#include <cstdint>

#include "engine/core/type_record.h"

// Payload qzDeadSequence.
QZ_MESSAGE(qzDeadSequence);

struct qzDeadSequence {
  int32_t nextId = 0;     // the host's next entity ID: the game-over script's nodes are numbered from it
  int32_t activator = 0;  // 0: the career is over
};
constexpr int32_t kDeadSequenceSize = 8;
static_assert(sizeof(qzDeadSequence) == kDeadSequenceSize, "two words on the wire");
