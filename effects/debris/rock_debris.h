// Rock debris: a burst of small rock models thrown from a point (every blast
// makes one), flying, tumbling and falling for a few seconds. Pooled; the
// models ("Models\Debris*.qzm") are loaded once by the first debris made.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"

class qzMesh;

struct qzDebrisPiece {
  int32_t model = 0;
  qzVector3 position;
  qzQuaternion rotation;
  qzVector3 velocity;
  qzVector3 spin;  // a unit vector
};

class qzRockDebris : public qzEntity {
  QZ_DECLARE_TYPE(qzRockDebris)
  QZ_DECLARE_DISPATCH(qzRockDebris, qzEntity)

 public:
  qzRockDebris();
  ~qzRockDebris() override;

  // Between minimum and maximum pieces (the maximum only when the random
  // value lands on it) at the speed given; none without a debris model.
  static qzRockDebris* Create(const qzVector3& position, float life, int32_t minimum, int32_t maximum, float speed,
                              bool playSound, const qzWideString& soundName);
  // The pool and the models, freed with the session.
  static void ReleasePool();
  static const std::vector<qzMesh*>& Models();

  virtual int32_t Recycle(void* data);
  virtual int32_t Update(void* data);
  virtual int32_t Render(void* data);

  float life = 0.0f;
  std::vector<qzDebrisPiece> pieces;
};
