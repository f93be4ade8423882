// Temporary stand-in for the front end: the operations the entry point and
// the game session call (front-end construction with the game session, the
// main menu and its continue entry, the music volume group and the loading
// screen), each doing the least its callers need. The real front end
// replaces this file.
#pragma once

#include <cstdint>

#include "engine/core/mlp.h"
#include "engine/sound/volume_group.h"
#include "frontend/settings.h"

// Builds the game session and the main menu, loads the settings (or sets
// their defaults) and the car catalogue. Afterwards GetMainMenu and
// g_gameSession are valid.
void BuildFrontEnd();
// Never null after BuildFrontEnd; an empty screen for now.
MLP* GetMainMenu();
// Enabling it while a game is loaded keeps the session updated and on the
// stack under the menu; disabling it lets the session go.
void EnableContinueEntry(bool enable);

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
