// The air strike: for 15 seconds, bombs fall around a target (1 to 2 s after
// the start, then 0 to 1 s apart), each dropped onto the ground below a
// random point within 250 units of the target's last known position. Pooled;
// the air-strike weapon starts one per use.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene.h"
#include "engine/physics/physics_geom.h"
#include "script/messages/orientation_message.h"

class qzAirstrike : public qzEntity {
  QZ_DECLARE_TYPE(qzAirstrike)
  QZ_DECLARE_DISPATCH(qzAirstrike, qzEntity)

 public:
  qzAirstrike();
  ~qzAirstrike() override;

  static qzAirstrike* Create(qzPhysicsGeom* ownerGeom, int32_t target);
  static void ReleasePool();
  static const std::vector<qzAirstrike*>& Pool();

  virtual int32_t Release(void* data);
  virtual int32_t OnUpdate(void* data);

  qzPhysicsGeom* ownerGeom = nullptr;
  int32_t target = 0;
  qzOrientation targetOrientation;
  float life = 0.0f;
  float interval = 0.0f;
};
