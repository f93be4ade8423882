// Temporary stand-in for the rush-mode nodes: the player parameter the test
// start creates, a receiver that applies nothing yet. The rush-mode nodes
// replace this file.
#pragma once

#include <vector>

#include "script/script_parameter.h"

// Tells a mission which players to create.
class qzRushCreatePlayerParameter : public qzScriptParameterImplBase {
  QZ_DECLARE_TYPE(qzRushCreatePlayerParameter)

 public:
  qzRushCreatePlayerParameter() = default;
  void Apply(const std::vector<int32_t>&) override {}

  qzWideString playerName;
  qzWideString driverName;
  qzWideString carName;  // a car definition name such as "Scooter1"
  bool local = true;     // driven on this machine
  bool ai = false;       // by an AI driver instead of the human one
};
