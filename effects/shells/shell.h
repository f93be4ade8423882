// Ejected cartridge cases: a shell falls, tumbles and bounces off the ground
// planes a shared shell sensor finds, and clinks on its first bounce. Both
// are pooled; a sensor lives while some shell holds it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "engine/physics/physics_geom.h"

class qzMesh;

struct qzShellPlane {
  qzVector3 normal;
  float distance = 0.0f;  // a point X lies behind when distance - normal . X > 0
};

// A sphere of radius 10 that finds the ground planes near a burst of shells.
// It joins the game's scene (for qzUpdate) while held; it stays out of the
// collision space and meets the world geometry through the physics world's
// pair test.
class qzShellSensor : public qzEntity, public qzPhysicsSphere {
  QZ_DECLARE_TYPE(qzShellSensor)
  QZ_DECLARE_DISPATCH(qzShellSensor, qzEntity)

 public:
  qzShellSensor();
  ~qzShellSensor() override;

  // A pooled sensor with one reference and no planes.
  static qzShellSensor* Create(const qzVector3& position, const qzVector3& velocity);
  static void ReleasePool();
  static const std::vector<qzShellSensor*>& Pool();

  void AddRef() { ++references; }
  // At the last reference the sensor leaves the scene for its pool.
  void ReleaseRef();

  virtual int32_t Update(void* data);
  virtual int32_t OnContact(void* data);

  qzVector3 velocity;
  std::vector<qzShellPlane> planes;
  int32_t references = 0;
};

// Flag bits of a shell.
enum : uint8_t {
  qzShellClinkPending = 0x01,
  qzShellHoldsSensor = 0x02,
};

class qzShell : public qzEntity {
  QZ_DECLARE_TYPE(qzShell)
  QZ_DECLARE_DISPATCH(qzShell, qzEntity)

 public:
  qzShell();
  ~qzShell() override;

  // Once per program: "Models\Shell.QZM" and the ring of eight clinks.
  static void LoadResources();
  // The pool, the model and the clinks, freed with the session.
  static void ReleaseResources();
  static qzShell* Create(const qzVector3& position, const qzQuaternion& rotation, const qzVector3& velocity,
                         const qzVector3& spin, qzShellSensor* sensor);
  static const std::vector<qzShell*>& Pool();
  // A sensor that goes before its shells (the session deletes its entities
  // in ID order) leaves every shell that held it without one.
  static void ForgetSensor(qzShellSensor* sensor);

  virtual int32_t Recycle(void* data);
  virtual int32_t Update(void* data);
  virtual int32_t Render(void* data);

  qzShellSensor* sensor = nullptr;
  qzVector3 position;
  qzQuaternion rotation;
  qzVector3 velocity;
  qzVector3 spin;  // radians per second
  float life = 0.0f;
  uint8_t flags = 0;

 private:
  void LetGoOfSensor();
};
