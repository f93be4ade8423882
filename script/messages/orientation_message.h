// qzOrientation, the query of an entity's position and rotation that script
// nodes, the game session and players send, and the operation that sends it.
#pragma once

#include <cstdint>

#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"

QZ_MESSAGE(qzOrientation);

// Answered in place; an entity that does not answer leaves the origin and no
// rotation.
struct qzOrientation {
  qzOrientation();
  qzVector3 position;
  qzQuaternion rotation;
};

// Delivers the query to the entity with that ID and returns its result; 0
// when the scene is missing, the ID is 0 or no entity has it.
int32_t SendOrientation(qzScene* scene, int32_t id, qzOrientation* message, int32_t extra);
