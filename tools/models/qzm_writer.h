// Writes ".QZM" mesh files from the records the mesh reader produces.
#pragma once

#include <cstdint>
#include <vector>

#include "render/models/mesh_file.h"

// The declaration is written with its end marker, as exporters do; groups
// carry boxes from version 4 and names from version 3 on.
std::vector<uint8_t> WriteMeshFile(const qzMeshFile& file);
