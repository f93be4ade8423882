// Temporary stand-in for the hooker pedestrian: it keeps its type and its
// two marker points and joins the game scene; it draws and does nothing
// else. The pedestrians replace this file.
#pragma once

#include "characters/pedestrian_type.h"
#include "engine/core/scene.h"
#include "engine/maths/vector3.h"

class qzHookerPed : public qzEntity {
  QZ_DECLARE_TYPE(qzHookerPed)

 public:
  explicit qzHookerPed(const qzPedestrianType* type) : type(type) {}
  // Stands at the first point facing the second and joins the game scene.
  void Spawn(const qzVector3& first, const qzVector3& second);

  const qzPedestrianType* type;
  qzVector3 position;
  qzVector3 facing;
};
