// The way from the end of a network game back to its lobby.
#pragma once

// A new multiplayer hub takes over the game session's connections and
// scenes and replaces the current screen: the lobby listens on both scenes,
// a host announces itself again (an internet host registers its game again)
// and the session forgets them. False, doing nothing, when the session has
// no client connection.
bool ReturnToLobby();
