/*
 * Answers the question of a return to the lobby with false and changes nothing.
 */
#include "multiplayer/multiplayer_standin.h"

bool ReturnToLobby() { return false; }
