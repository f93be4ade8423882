// qzRemoteDriver, the driver of a player who plays on another machine: it
// owns the player and binds it to its car; the car itself follows the
// qzCarInput records the network delivers. The rush start makes one per
// remote player.
#pragma once

#include <memory>

#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"

class qzRemoteDriver : public qzDriver {
  QZ_DECLARE_TYPE(qzRemoteDriver)

 public:
  // Makes its own player in the game scene.
  qzRemoteDriver();

 private:
  std::unique_ptr<qzPlayer> loosePlayer_;
};

// A new player for a computer or remote driver in the game scene, which then
// keeps it until the game's reset; without a game scene the driver keeps it
// in loose.
qzPlayer* NewDriverPlayer(std::unique_ptr<qzPlayer>& loose);
