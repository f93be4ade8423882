/*
 * Defines the single in-game volume group that users of the header share.
 */
#include "frontend/game_sound_group.h"

qzVolumeGroup GameSoundGroup;
