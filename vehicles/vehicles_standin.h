// Temporary stand-in for the cars, players and pick-ups: what the world's
// objects reach (the viewed player's car, the four bonus pick-ups the loader
// places, the respawn message water sends). The real vehicle classes
// replace this file.
#pragma once

#include <cstdint>

#include "engine/core/entity.h"
#include "engine/core/type_record.h"

class qzDynamicObject;

// Put yourself back at a respawn point; 1 byte.
QZ_MESSAGE(qzRespawnMessage);

class qzPlayer : public qzEntity {
  QZ_DECLARE_TYPE(qzPlayer)

 public:
  int32_t carId = 0;  // non-zero while the player has a car
};

// A pick-up standing for a dynamic object of the world, which it shows or
// hides.
class qzBonus : public qzEntity {
 public:
  qzDynamicObject* owner = nullptr;
};

class qzRespectBonus : public qzBonus {
  QZ_DECLARE_TYPE(qzRespectBonus)
};

class qzRepairBonus : public qzBonus {
  QZ_DECLARE_TYPE(qzRepairBonus)
};

class qzCashBonus : public qzBonus {
  QZ_DECLARE_TYPE(qzCashBonus)
};

class qzRandomBonus : public qzBonus {
  QZ_DECLARE_TYPE(qzRandomBonus)
};
