// Writes ".QZM" mesh files from the records the mesh reader produces.
#pragma once

#include <cstdint>
#include <vector>

#include "render/models/mesh_file.h"

class qzByteWriter;

// The declaration is written with its end marker, as exporters do; groups
// carry boxes from version 4 and names from version 3 on.
std::vector<uint8_t> WriteMeshFile(const qzMeshFile& file);

// The records mesh files share with world files. A declaration is written
// with its end marker, as exporters do.
void WriteVertexDeclaration(qzByteWriter& w, const std::vector<qzMeshElement>& elements);
void WriteMeshBufferSetRecord(qzByteWriter& w, const qzMeshFileBufferSet& set);
void WriteMeshMaterialRecord(qzByteWriter& w, const qzMeshFileMaterial& material);
void WriteTapeRecord(qzByteWriter& w, const qzTape& tape);
