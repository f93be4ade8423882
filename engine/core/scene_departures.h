// A count that grows whenever an entity leaves the ID map of any scene
// (removed, unlinked, deleted, renumbered or moved to another scene) and
// whenever a scene goes. One that holds a scene's entities by pointer and ID
// need look them up again only after the count has moved: while it stands
// still, each is still where it was last found. It is shared by every scene,
// so a scene made where another one was never reads as unchanged.
#pragma once

#include <cstdint>

uint64_t qzSceneDepartures();
