// Temporary stand-in for the front end: the operations the entry point calls
// (front-end construction, the main menu, the settings object with its save
// countdown, the music volume group and the loading screen), each doing the
// least the start-up needs. The real front end replaces this file.
#pragma once

#include <cstdint>

#include "engine/core/mlp.h"
#include "engine/core/scene.h"
#include "engine/sound/volume_group.h"

// Builds the game session's scene and the main menu. Afterwards GetMainMenu
// and GameSessionScene are valid.
void BuildFrontEnd();
// Never null after BuildFrontEnd; an empty screen for now.
MLP* GetMainMenu();
void EnableContinueEntry(bool enable);
// The game session's entity scene; null before BuildFrontEnd.
qzScene* GameSessionScene();

class qzSettings {
 public:
  // The menus' display: the 800 x 600 video mode on the game window (the
  // first call creates the device) and a fresh frame timer.
  void EnterFrontEndDisplay();
  // Writes the settings and profile file (nothing yet).
  void Save();
  // Saves the settings when a mission that allows it starts; the upper-case
  // copy of the path is not kept.
  void SaveOnMissionEnd(const qzWideString& scriptPath);

  // Seconds until the deferred save; the main loop counts it down.
  float qzSettingsSaveCountdown = 0.0f;
  int32_t saveCount = 0;  // how often Save ran, for the start-up's tests
  int32_t missionEndSaveCount = 0;
};

extern qzSettings g_settings;

// The group music instances join.
extern qzVolumeGroup qzMusicVolumeGroup;

// The loading screen: shows nothing for now.
class qzLoadScreen : public MLP {
 public:
  explicit qzLoadScreen(int32_t mode);
  qzWideString scriptPath;
  qzWideString worldPath;
};
