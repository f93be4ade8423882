// The entity IDs of the players of the current game (their player
// parameters): filled by the front end, the test start and "PCPATH", read by
// the mission's nodes, emptied and deleted from the scene when a game ends.
// One list, whichever name a caller knows it by.
#pragma once

#include <cstdint>
#include <vector>

extern std::vector<int32_t> qzPlayerParameterIds;
inline std::vector<int32_t>& qzScriptParameterList = qzPlayerParameterIds;
