// Temporary stand-in for the front end: the operations the entry point calls
// (front-end construction, the main menu, the music volume group and the
// loading screen), each doing the least the start-up needs. The real front
// end replaces this file.
#pragma once

#include <cstdint>

#include "engine/core/mlp.h"
#include "engine/core/scene.h"
#include "engine/sound/volume_group.h"
#include "frontend/settings.h"

// Builds the game session's scene and the main menu, loads the settings (or
// sets their defaults) and the car catalogue. Afterwards GetMainMenu and
// GameSessionScene are valid.
void BuildFrontEnd();
// Never null after BuildFrontEnd; an empty screen for now.
MLP* GetMainMenu();
void EnableContinueEntry(bool enable);
// The game session's entity scene; null before BuildFrontEnd.
qzScene* GameSessionScene();

// The group music instances join.
extern qzVolumeGroup qzMusicVolumeGroup;

// The loading screen: shows nothing for now.
class qzLoadScreen : public MLP {
 public:
  explicit qzLoadScreen(int32_t mode);
  qzWideString scriptPath;
  qzWideString worldPath;
};
