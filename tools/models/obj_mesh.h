// Reading Wavefront OBJ files (as the npm "bunny" data or assimp's exports
// give them) and turning them into one-node ".QZM" meshes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render/models/mesh_file.h"

struct qzObjModel {
  std::vector<qzVector3> positions;               // as the file gives them (right-handed)
  std::vector<std::array<int32_t, 3>> triangles;  // 0-based; polygons as fans
};

// "v x y z" and "f a b c ..." lines (a face corner may be "v/vt/vn"; negative
// indices count back from the last vertex); everything else is skipped.
// False with a reason when a face names a vertex that is not there.
bool ReadObj(const std::string& text, qzObjModel& out, std::string& error);

// The model in the engine's left-handed space: z negated and each triangle's
// corners reversed, so the file's counter-clockwise faces become clockwise,
// as Direct3D draws front faces. Smooth outward normals, one material naming
// the shader and its "Colour".
qzMeshFile MeshFromObj(const qzObjModel& model, const qzWideString& shader, const float colour[4]);
