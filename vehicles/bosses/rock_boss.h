// The rock boss: a heavy boulder on a rigid body that rolls through the world
// under an extra downward force, rumbles while it rolls fast, thuds when it
// hits things and sticks to the cars it touches. On a network host its motion
// goes to the clients once a second; in between they simulate it themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/wide_string.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_geom.h"

class qzMesh;
class qzSoundInstance;

class qzRockBoss : public qzEntity {
  QZ_DECLARE_TYPE(qzRockBoss)
  QZ_DECLARE_DISPATCH(qzRockBoss, qzEntity)

 public:
  // In the game session's physics world; without a session it has no body.
  qzRockBoss();
  ~qzRockBoss() override;

  // Places the body and registers the rock under the ID (a new one for 0).
  void Spawn(const qzVector3& position, const qzQuaternion& rotation, int32_t entityId);

  virtual int32_t Release(void* data);
  virtual int32_t Update(void* data, int32_t size);
  virtual int32_t OnVisTest(void* data, int32_t size);
  virtual int32_t OnRender(void* data, int32_t size);
  virtual int32_t OnContact(void* data, int32_t size);
  virtual int32_t OnRockData(void* data, int32_t size);

  std::unique_ptr<qzMesh> model;
  qzPhysicsSphere sphere;
  std::unique_ptr<qzPhysicsBody> body;
  float timeSinceContact = 1.0f;
  qzSoundInstance* rollSound = nullptr;
  float rollVolume = 0.0f;
  std::vector<qzWideString> contactSounds;
  float netTimer = 0.0f;
};
