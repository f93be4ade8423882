// The world file's markers: named pairs of points that place hooker
// pedestrians and ambient sounds, and drop points that take the name of the
// road under them.
#pragma once

#include <cstdint>

#include "engine/core/entity.h"
#include "engine/physics/physics_geom.h"
#include "render/models/mesh_file.h"

// A sphere of radius 100 probing the world's triangles for a road name.
class qzDropPointRay : public qzEntity {
  QZ_DECLARE_TYPE(qzDropPointRay)
  QZ_DECLARE_DISPATCH(qzDropPointRay, qzEntity)

 public:
  qzDropPointRay();
  // The last road triangle reported names the road.
  virtual int32_t OnTriangleContact(void* data);

  qzPhysicsSphere sphere;
  qzWideString result;
};

// Acts on one marker as it is read: "HOOKER" spawns a hooker pedestrian,
// "SOUND" makes an ambient emitter (both tested on the name as read). seed
// is the stage's hooker generator; noVisibilityFile registers the hooker
// with the visibility set.
void PlaceMarker(const qzTape& marker, int32_t& seed, bool noVisibilityFile);
// Drop points without a road name take the name of the road under them.
void NameDropPoints(std::vector<qzTape>& markers);
