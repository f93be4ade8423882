// Temporary stand-in for the front end: the operations the entry point and
// the game session call (front-end construction with the game session, the
// main menu and its continue entry, the settings object with the options
// the game reads, its displays and save countdown, the music volume group
// and the loading screen), each doing the least its callers need. The real
// front end replaces this file.
#pragma once

#include <cstdint>

#include "engine/core/mlp.h"
#include "engine/sound/volume_group.h"

// Builds the game session, the main menu and the settings' defaults.
// Afterwards GetMainMenu and g_gameSession are valid.
void BuildFrontEnd();
// Never null after BuildFrontEnd; an empty screen for now.
MLP* GetMainMenu();
// Enabling it while a game is loaded keeps the session updated and on the
// stack under the menu; disabling it lets the session go.
void EnableContinueEntry(bool enable);

class qzSettings {
 public:
  // The menus' display: the 800 x 600 video mode on the game window (the
  // first call creates the device), a fresh frame timer, the in-game sounds
  // muted and the menu sounds at the effects volume.
  void EnterFrontEndDisplay();
  // Saves, mutes the menu sounds and takes the game's display mode.
  void SaveAndEnterGameDisplay();
  // Writes the settings and profile file (nothing yet).
  void Save();

  // Options; 0 until BuildFrontEnd sets the defaults.
  int32_t motionBlur = 0;                // 0: no blur targets
  int32_t environmentMapEveryFrame = 0;  // 1: the reflection map every update
  float effectsVolume = 0.0f;

  // Seconds until the deferred save; the main loop counts it down.
  float qzSettingsSaveCountdown = 0.0f;
  int32_t saveCount = 0;  // how often Save ran, for the start-up's tests
};

extern qzSettings g_settings;

// The group music instances join.
extern qzVolumeGroup qzMusicVolumeGroup;

// The loading screen: the steps that take the game into a mission, one per
// frame (resets, catalogue, default sky, the world stages, decals, the
// entity-ID mark, the script game), then the mission's start and the session
// pushed. It draws nothing and deletes itself when the engine removes it.
class qzLoadScreen : public MLP {
 public:
  explicit qzLoadScreen(int32_t mode);
  void Update() override;
  void Removed() override;

  qzWideString scriptPath;
  qzWideString worldPath = u"Maps\\World.QZW";
  float progress = 0.0f;

 private:
  void FinishLoading();

  int32_t firstStep_ = 0;
  int32_t secondStep_ = 0;
  bool loaded_ = false;
  bool pushed_ = false;
};
