// Temporary stand-in for the mission nodes still to come: the player
// parameter the test start creates (a receiver that applies nothing yet),
// and the rush-mode node lists. They note what they are asked. The rush-mode
// nodes replace this file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "script/script_parameter.h"

// Tells a mission which players to create.
class qzRushCreatePlayerParameter : public qzScriptParameterImplBase {
  QZ_DECLARE_TYPE(qzRushCreatePlayerParameter)

 public:
  qzRushCreatePlayerParameter() = default;
  void Apply(const std::vector<int32_t>&) override {}

  // The base's name is the player's ("Player %d"); driverName is what the
  // player is called.
  qzWideString driverName;
  qzWideString carName;     // a car definition name such as "Scooter1"
  int32_t colour = 0;       // the car's colour index
  uint8_t optionFlag = 1;   // the local player's car option
  bool local = true;        // driven on this machine
  bool ai = false;          // by an AI driver instead of the human one
  int32_t ownerEntity = 0;  // the network client that plays it; 0 for none
};

// The rush-mode nodes the rush test drives; each notes its call in the log.
class qzRushCreatePlayer {
 public:
  void TriggerSelf();
};
class qzRushStart {
 public:
  void StartNow();
};

extern std::vector<qzRushCreatePlayer*> qzRushCreatePlayerList;
extern std::vector<qzRushStart*> qzRushStartList;
extern std::vector<std::string> qzRushNodeLog;
