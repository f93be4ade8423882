// What the loading stages build and the world scene keeps: the open world
// stream, the collision geometry, buffer sets, materials, models, objects,
// markers and the entities the load placed. Released before the physics.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/files/read_stream.h"
#include "render/models/mesh.h"
#include "world/city/world_file.h"
#include "world/city/world_model.h"

class qzDynamicObject;
class qzEntity;
class qzWorldGeometry;
class qzWorldObject;
class qzWorldScene;

struct qzWorldContents {
  qzWorldContents();
  ~qzWorldContents();
  qzWorldContents(const qzWorldContents&) = delete;
  qzWorldContents& operator=(const qzWorldContents&) = delete;

  std::unique_ptr<qzReadStream> stream;  // open from the first stage to the last
  std::unique_ptr<qzWorldGeometry> geometry;
  std::vector<qzMeshBufferSet> bufferSets;
  std::vector<qzWorldSetSize> setSizes;
  std::vector<qzMeshMaterial> materials;
  std::vector<qzWorldModel> models;
  std::vector<std::unique_ptr<qzWorldObject>> worldObjects;
  std::vector<std::unique_ptr<qzDynamicObject>> dynamicObjects;
  std::vector<qzTape> markers;
  // Decoration objects, ambient sounds and pick-ups the load placed.
  std::vector<std::unique_ptr<qzEntity>> entities;
};

// Frees what a load built, here and in the process-wide tables (graphs,
// lights, traffic lights, hit sounds, bodies, the dynamic-object space,
// render lists), before the world's physics goes.
void ReleaseWorld(qzWorldScene& scene);

// Set by the first marker stage of the run: -1 not yet asked, else whether the
// world's visibility file exists. Later loads keep the first answer.
extern int32_t qzVisibilityFileExists;
