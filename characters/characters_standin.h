// Temporary stand-in for the pedestrians: the type list the world's hooker
// markers choose from (left empty, so they spawn nobody) and the hooker
// pedestrian itself. The real pedestrian classes replace this file.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/entity.h"
#include "engine/core/type_record.h"
#include "engine/maths/vector3.h"

struct qzPedestrianType {
  uint32_t flags = 0;  // bit 2: a hooker type
};

// Fills the process-wide list of pedestrian types (nothing yet).
void LoadPedestrianTypes();
extern std::vector<qzPedestrianType> qzPedestrianTypes;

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
