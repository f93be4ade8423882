// The front end's volume groups besides the in-game one (game_sound_group.h)
// and the intro music: music instances join MusicGroup, the hub widgets'
// sounds HubSoundGroup (a child of the menus' effects group).
#pragma once

#include "engine/sound/volume_group.h"

class qzSoundInstance;

extern qzVolumeGroup MusicGroup;
extern qzVolumeGroup HubSoundGroup;
// "Intro.OGG" while the menus play it: the start-up makes it, the loading
// screen fades it out, stops, removes, releases and clears it.
extern qzSoundInstance* g_introMusic;
