// How the two owners' answers about one contact point become the surface of
// its ODE contact joint. Used by the collision pipeline.
#pragma once

#include <ode/ode.h>

#include "engine/physics/physics_messages.h"

// Frictions multiply (two untouched records give 10000); slips, softness and
// bounce add and count only when positive; the bounce threshold multiplies.
// The first friction direction is always in force: a's, else b's, else none
// (zero), so no stale direction of an earlier point can leak in.
void qzMixContactSurface(dContact& contact, const qzContactInfo& a, const qzContactInfo& b);
