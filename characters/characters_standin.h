// Temporary stand-in for the on-foot character: an entity with a position.
// The characters subsystem replaces this file.
#pragma once

#include "engine/core/scene.h"
#include "engine/maths/vector3.h"

class qzCharacter : public qzEntity {
  QZ_DECLARE_TYPE(qzCharacter)

 public:
  qzVector3 position;
};
