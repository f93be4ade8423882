// qzCreditsScreen: "Credits.QZT" over the whole screen until a confirm key
// or Escape brings back the main menu. Made once by BuildFrontEnd; the main
// menu and the end of the game push it.
#pragma once

#include <cstdint>

#include "framework/gui/menu_screen.h"

class qzCreditsScreen : public qzMenuScreen {
 public:
  qzCreditsScreen();
  void HandleInput() override;

  // Set when a mission's end pushed the screen; cleared when the player
  // leaves it.
  uint8_t gameEnded = 0;
};
