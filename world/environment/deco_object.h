// Decoration objects: models that travel the decoration path graph on their
// own, placed by the world loader from the world file's decoration records.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/entity.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "render/models/mesh.h"

struct qzDecoPathNode;

class qzDecoObject : public qzEntity {
  QZ_DECLARE_TYPE(qzDecoObject)
  QZ_DECLARE_DISPATCH(qzDecoObject, qzEntity)

 public:
  qzDecoObject();
  ~qzDecoObject() override;

  qzVector3 position;
  qzQuaternion orientation;
  float speed = 0.0f;
  qzDecoPathNode* target = nullptr;
  std::unique_ptr<qzMesh> model;
  // Decoration-graph nodes: the start and the first target; the rest unused.
  std::vector<int32_t> path;
};
