// Decoration objects: models that travel the decoration path graph on their
// own, placed by the world loader from the world file's decoration records.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/entity.h"
#include "engine/maths/matrix.h"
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

  // Back at the start node, at rest, facing the first target.
  int32_t Reset(void* data);
  // Entering a scene resets it.
  int32_t OnSceneAdd(void* data);
  int32_t OnSceneDel(void* data);
  // Turns towards the target, moves along its heading, picks the target's
  // next link on arrival (or starts over without one) and approaches the
  // target's speed.
  int32_t Update(void* data);
  // Answered exactly when the model's box is in the camera's view.
  int32_t VisTest(void* data);
  int32_t Render(void* data);
  // The orientation and position, turned half round about the up axis: the
  // models face backwards.
  qzMatrix ObjectMatrix() const;

  qzVector3 position;
  qzQuaternion orientation;
  float speed = 0.0f;
  qzDecoPathNode* target = nullptr;
  std::unique_ptr<qzMesh> model;
  // Decoration-graph nodes: the start and the first target; the rest unused.
  std::vector<int32_t> path;
};
