// The in-game sound group: world and game sounds join it. The front end
// mutes it in the menus and sets it to the effects volume when a game runs.
#pragma once

#include "engine/sound/volume_group.h"

extern qzVolumeGroup GameSoundGroup;
