// Temporary stand-in for what the world-rendering work completes: the
// visibility grid is not built (the box is kept) and no visibility file is
// accepted, so the loader tests every world object every frame; traffic-light
// lamps are not drawn yet. The real visibility and traffic lights replace this file.
#include "world/environment/traffic_light.h"
#include "world/environment/visibility.h"

void qzVisibility::BuildGrid(const qzBox& box) { worldBox = box; }

bool qzVisibility::Read(const qzWideString&) { return false; }

void qzTLLight::Draw() {}
