// The local player of a mission: its player with its car and character, its
// human driver bound to the game camera, made the game object's player.
// The human-driver action and the rush player node make one.
#pragma once

#include <cstdint>

class qzHumanDriver;

// Adds a player with the bodies of those IDs (0 for none) and a human driver
// to the game scene, binds them to the game camera, makes the player the
// game object's current player and snaps the camera to it. Returns the
// driver (its player is the driver's); null without a game session.
qzHumanDriver* CreateLocalPlayer(int32_t carId, int32_t characterId);
