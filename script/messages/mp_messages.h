// The messages of network team games: an action on a team's score or the
// end of the game (qzMPActionMessage), and the cars a host made for a team
// (qzMPCreateCarMessage), which every client makes under the same IDs. Both
// cross the network little-endian, field by field in the order declared.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/type_record.h"

QZ_MESSAGE(qzMPActionMessage);
QZ_MESSAGE(qzMPCreateCarMessage);

// Action kinds, by the names the editor shows.
enum qzMPActionKind : int32_t {
  kMPAddScore = 0,
  kMPDelScore = 1,
  kMPAddDeath = 2,
  kMPDelDeath = 3,
  kMPAddKill = 4,
  kMPDelKill = 5,
  kMPEndGame = 6,
};

struct qzMPActionData {
  int32_t kind = 0;
  int32_t value = 0;
  int32_t entity = 0;  // the last entity of the action's source, or 0
};
constexpr int32_t kMPActionSize = 12;
using qzMPActionBytes = std::array<uint8_t, kMPActionSize>;

// Every team sends 32 entries of each list; those past its player count
// carry nothing.
constexpr int32_t kMPTeamSlots = 32;

struct qzMPCreateCarData {
  int32_t team = 0;  // the team entity that fired the node
  std::array<int32_t, kMPTeamSlots> locations{};
  std::array<int32_t, kMPTeamSlots> cars{};
};
constexpr int32_t kMPCreateCarSize = 4 + 8 * kMPTeamSlots;
using qzMPCreateCarBytes = std::array<uint8_t, kMPCreateCarSize>;

qzMPActionBytes EncodeMPAction(const qzMPActionData& action);
// False, leaving out as it was, for a payload that is not exactly the record.
bool DecodeMPAction(const void* data, int32_t size, qzMPActionData& out);
qzMPCreateCarBytes EncodeMPCreateCar(const qzMPCreateCarData& record);
bool DecodeMPCreateCar(const void* data, int32_t size, qzMPCreateCarData& out);
