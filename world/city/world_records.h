// The records of a ".QZW" world file as read, before the loading stages build
// objects from them; the world writer of the content tools writes the same
// records. Buffer sets, materials and markers are the mesh file's records.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/maths/quaternion.h"
#include "engine/maths/small_types.h"
#include "render/models/mesh_file.h"

struct qzWorldRoadNodeRecord {
  int32_t id = 0;
  qzVector3 position;
  float nodeFloat = 1.0f;
  std::vector<int32_t> links;  // node indices of the same graph
  int32_t value = 0;
};

struct qzWorldPathNodeRecord {
  qzVector3 position;
  std::vector<int32_t> links;
};

struct qzWorldDecoNodeRecord {
  qzVector3 position;
  float nodeFloat = 0.0f;
  std::vector<int32_t> links;
};

struct qzWorldDecoObjectRecord {
  int32_t letter = 0;  // 0 = "Models\A.QZM", 1 = B ...
  std::vector<int32_t> values;
};

// The 32-byte vertex of the streaming pool.
struct qzWorldPoolVertex {
  qzVector3 position;
  qzVector3 normal;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(qzWorldPoolVertex) == 32, "pool vertices are 32 bytes");

struct qzWorldPartRecord {
  int32_t bufferSet = -1;  // -1: the range lies in the streaming pools
  int32_t material = -1;   // -1: none
  int32_t firstVertex = 0;
  int32_t vertexCount = 0;
  int32_t firstIndex = 0;
  int32_t indexCount = 0;
};

struct qzWorldModelRecord {
  qzBox box;              // in the model's own space
  int32_t spaceFlag = 0;  // 1: its streaming vertices are already in world space
  std::vector<qzWorldPartRecord> parts;
};

struct qzWorldObjectRecord {
  qzWideString name;
  qzWideString secondName;  // not used
  qzVector3 position;
  qzQuaternion rotation;
  qzVector3 third;  // not used
  int32_t model = 0;
  int32_t values[2] = {0, 0};  // not used
};

struct qzDynamicObjectRecord {
  qzWideString name;
  qzWideString tags;
  qzVector3 position;
  qzQuaternion rotation;
  qzVector3 third;  // not used
  int32_t model = 0;
  int32_t collisionKind = 0;  // 0: no box and no behaviour follow
  qzBox collisionBox;         // its centre is not used
  int32_t behaviour = 0;
};

struct qzWorldTriangleRecord {
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
  int32_t object = -1;  // a static world object, or anything else for none
};
