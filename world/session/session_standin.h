// Temporary stand-in for the game session: the reset message every game
// entity answers. The real session replaces this file.
#pragma once

#include "engine/core/type_record.h"

// Broadcast to the game scene when a game ends or a mission loads; every
// entity that handles it frees or recycles itself. Payload: one byte.
QZ_MESSAGE(qzGameReset);
