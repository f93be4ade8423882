// Temporary stand-in for the on-foot character: a test body that answers the
// queries a player forwards with its pose and health, keeps its listener
// list, reports its death, leaves on qzGameReset and holds the links its
// player's driver gives it. The real character replaces this file.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"

class qzPlayer;
class qzDriver;
class qzEntityCamera;

class qzCharacter : public qzEntity {
  QZ_DECLARE_TYPE(qzCharacter)
  QZ_DECLARE_DISPATCH(qzCharacter, qzEntity)

 public:
  qzCharacter();

  // Health 0, and qzEntityKilled {killer, this character} to every listener.
  void Kill(int32_t killer);

  qzVector3 position;
  qzQuaternion rotation;
  float health = 150.0f;
  float maxHealth = 150.0f;
  std::vector<int32_t> listeners;
  // Set by the player's driver.
  qzPlayer* player = nullptr;
  qzDriver* driver = nullptr;
  qzEntityCamera* camera = nullptr;
  // IDs of the messages handled, in order.
  std::vector<int32_t> received;
};
