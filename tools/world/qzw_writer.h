// Writes ".QZW" world files from plain records in file order, for the test
// fixtures, the fuzz seeds, the benchmarks and the sample city; helpers turn
// ".QZM" meshes into the world's models and collision triangles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/models/mesh_file.h"
#include "world/city/world_records.h"

// The declaration of the streaming pool: position, normal, one texture coordinate.
std::vector<qzMeshElement> StreamingDeclaration();

struct qzWorldFile {
  int32_t headerFirst = 0;
  int32_t format = 4;
  int32_t headerThird = 0;

  std::vector<qzVector3> vertices;
  std::vector<qzWorldTriangleRecord> triangles;
  qzBox worldBox;

  std::vector<qzWorldRoadNodeRecord> roadGraph1;
  std::vector<qzWorldRoadNodeRecord> roadGraph2;
  std::vector<qzWorldPathNodeRecord> pathGraph;
  std::vector<qzWorldDecoNodeRecord> decoGraph;
  std::vector<qzWorldDecoObjectRecord> decoObjects;

  std::vector<qzMeshElement> streamingDeclaration = StreamingDeclaration();  // written with an end marker
  std::vector<qzWorldPoolVertex> pool;
  std::vector<int32_t> poolIndices;
  std::vector<qzMeshFileBufferSet> bufferSets;

  std::vector<qzMeshFileMaterial> materials;
  std::vector<qzWorldModelRecord> models;
  std::vector<qzWorldObjectRecord> objects;
  std::vector<qzDynamicObjectRecord> dynamics;
  std::vector<qzTape> markers;
};

// Where things lie in a written file, for tests that cut files or make
// counts lie: the offset at which each section begins (header, collision,
// graphs, render buffers, materials, models, world objects, dynamic objects,
// markers), the offset of every count the world's own records hold (by name:
// "vertices", "triangles", "road graph 1", "road graph 2", "pedestrian
// nodes", "decoration nodes", "decoration objects", "links", "values", "pool
// vertices", "pool indices", "buffer sets", "materials", "models", "parts",
// "world objects", "dynamic objects", "markers"), and the file's length.
struct qzWorldFileLayout {
  std::vector<size_t> sections;
  std::vector<std::pair<std::string, size_t>> counts;
  size_t length = 0;
  // The offset of the first count of that name.
  size_t Count(const std::string& name) const;
};

std::vector<uint8_t> WriteWorldFile(const qzWorldFile& world, qzWorldFileLayout* layout = nullptr);

// Appends the mesh's buffer sets and materials and a model whose parts are
// the batches of every group; returns the model's index. The box is the
// mesh's first group box.
int32_t AddMeshModel(qzWorldFile& world, const qzMeshFile& mesh);

// Appends the triangles as a model drawn from the streaming pools with one
// part of the given material; returns the model's index.
int32_t AddStreamingModel(qzWorldFile& world, const std::vector<qzWorldPoolVertex>& vertices,
                          const std::vector<int32_t>& indices, int32_t material, int32_t spaceFlag);

// Appends the mesh's triangles as collision triangles of the given world
// object, moved by the object's pose.
void AddCollisionMesh(qzWorldFile& world, const qzMeshFile& mesh, const qzVector3& position,
                      const qzQuaternion& rotation, int32_t object);
