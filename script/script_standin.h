// Temporary stand-in for the mission scripts: the player parameters the test
// start creates. The real script code replaces this file.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene.h"
#include "world/session/session_standin.h"

// Tells a mission which players to create.
class qzRushCreatePlayerParameter : public qzEntity {
  QZ_DECLARE_TYPE(qzRushCreatePlayerParameter)

 public:
  qzRushCreatePlayerParameter() = default;

  qzWideString playerName;
  qzWideString driverName;
  qzWideString carName;  // a car definition name such as "Scooter1"
  bool local = true;     // driven on this machine
  bool ai = false;       // by an AI driver instead of the human one
};
