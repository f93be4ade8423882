// The queries every game entity answers by filling the sender's record: the
// target query (where, how fast, how healthy and how eligible as a homing
// target an entity is).
#pragma once

#include <cstdint>

#include "engine/core/type_record.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"

class qzPhysicsGeom;
class qzScene;

QZ_MESSAGE(qzTargetMessage);

// A target that does not answer leaves everything zero but the rotation's w.
struct qzTargetMessage {
  qzTargetMessage();
  qzPhysicsGeom* geom = nullptr;
  qzVector3 position;
  qzQuaternion rotation;
  qzVector3 velocity;
  float health = 0.0f;
  float maxHealth = 0.0f;
  float radius = 0.0f;
  float targetWeight = 0.0f;
};

// Sends the query to the entity with that ID; 0 when the ID is 0, the scene
// is missing or no entity has the ID, else the entity's result.
int32_t SendTargetMessage(qzScene* scene, int32_t id, qzTargetMessage* message, int32_t extra);
