// Temporary stand-in for a multiplayer piece still to come: the way back
// from a network game to its lobby (there is none yet). The network start
// replaces this file.
#pragma once

// Whether a network game went back to its lobby; false: none does yet.
bool ReturnToLobby();
