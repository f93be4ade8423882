// The messages of races: what a host tells its clients about the gates and
// the finish line (each addressed to the node's own entity ID), and the
// payload of a lap report. They cross the network little-endian, in the
// order declared.
#pragma once

#include <cstdint>

#include "engine/core/type_record.h"

// A gate became active for a car on the host; payload: int32 car entity ID.
QZ_MESSAGE(qzTriggerAddCheckpoint);
// A car passed a gate on the host; payload: int32 car entity ID.
QZ_MESSAGE(qzTriggerDelCheckpoint);
// A car completed a lap; payload qzTriggerFinish.
QZ_MESSAGE(qzTriggerFinish);
// The race's high-score panel opens; 1 byte, not read.
QZ_MESSAGE(qzEnterHighScores);

constexpr int32_t kCheckpointCarSize = 4;

struct qzTriggerFinish {
  int32_t car = 0;
  int32_t activator = 0;  // the node that reported the lap
};
constexpr int32_t kTriggerFinishSize = 8;
static_assert(sizeof(qzTriggerFinish) == kTriggerFinishSize, "two words on the wire");
