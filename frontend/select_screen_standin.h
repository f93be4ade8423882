// Temporary stand-in for the career hub: an empty screen whose Escape goes
// back to the main menu. The real hub replaces this file.
#pragma once

#include "engine/core/mlp.h"

class qzSelectScreen : public MLP {
 public:
  explicit qzSelectScreen(bool singlePlayer);
  void HandleInput() override;
  void Update() override;
  void Removed() override;
};
