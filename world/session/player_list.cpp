/*
 * Defines the one shared list of player IDs, empty at start.
 */
#include "world/session/player_list.h"

std::vector<int32_t> qzPlayerParameterIds;
