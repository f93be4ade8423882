// What the computer drivers (the opponents and the racers) do with their
// car's weapon: one rule table for both, so an opponent and a racer with the
// same gun fire it alike.
#pragma once

#include "engine/maths/vector3.h"

class qzCar;

// Lets go of a firing minigun or flamer: the target is gone, out of reach or
// the car is a wreck. Nothing for other weapons or a car without one.
void HoldComputerFire(qzCar& car);

// The weapon decision at the target position: the cooldown counts down by dt
// and, once below 0, the car's weapon kind decides from the target's bearing
// (its dot with the car's forward direction), the car's speed and the
// distance whether to fire, and sets the next cooldown when it does. A failed
// condition leaves the cooldown below 0, so the next update decides again.
// Nothing without a weapon.
void RunComputerWeaponRules(qzCar& car, const qzVector3& targetPosition, float dt, float& cooldown);

// The car's forward direction: it faces its negative z axis.
qzVector3 CarForward(const qzCar& car);
