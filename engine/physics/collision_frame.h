// The working storage of one qzPhysicsWorld::CollidePair call: its contact
// points and the owners to tell about its joints' forces. Each nesting level
// has its own, so a handler that collides again leaves the outer pair alone.
#pragma once

#include <ode/ode.h>

#include <vector>

#include "engine/physics/physics_world.h"

struct qzCollisionFrame {
  dContact contacts[qzPhysicsWorld::kMaxPairContacts];
  std::vector<qzEntity*> listeners;
};
