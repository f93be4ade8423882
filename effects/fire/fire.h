// A burning spot on an entity (world objects and pedestrians light them):
// it emits about ten fire particles a second at its place on the entity and
// damages the entity until its life runs out. Pooled.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/vector3.h"

class qzFire : public qzEntity {
  QZ_DECLARE_TYPE(qzFire)
  QZ_DECLARE_DISPATCH(qzFire, qzEntity)

 public:
  qzFire();
  ~qzFire() override;

  // A pooled fire in the game's scene; the position is kept in the burning
  // entity's frame when that entity tells its place, else in the world.
  static qzFire* Create(int32_t attacker, int32_t burning, const qzVector3& position, float life, float damageRate);
  // Deletes the fires waiting in the pool.
  static void ReleasePool();
  static const std::vector<qzFire*>& Pool();

  // Out of the scene and, only if it was in one, back to the pool.
  virtual int32_t Recycle(void* data);
  virtual int32_t Update(void* data);
  // Always visible.
  virtual int32_t OnVisTest(void* data);

  // Where the fire burns now, in the world.
  qzVector3 WorldPosition();

  int32_t attacker = 0;
  int32_t burning = 0;
  qzVector3 position;
  float life = 0.0f;
  float damageRate = 0.0f;
  float emission = 0.0f;  // seconds of emission owed
  // Whether the burning entity told its place at creation, and the last
  // world position seen, kept once it stops telling.
  bool onEntity = false;
  qzVector3 lastWorld;
};
