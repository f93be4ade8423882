// What the city is built from: static world objects (instances of a world
// model at a fixed pose) and dynamic objects (props that are knocked loose,
// leaves that fall, water that sends things back, pick-ups, lamps and
// traffic-light poles), with the chain of extensions hanging on an object.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/entity.h"
#include "engine/maths/matrix.h"
#include "engine/maths/small_types.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_geom.h"

struct qzWorldModel;
struct qzVisTest;

// Behaviour that hangs on a dynamic object: a hit sound, a lamp, a traffic light.
class qzObjectExtension {
 public:
  virtual ~qzObjectExtension() = default;
  // The owner is visible in the main view this frame.
  virtual void Draw() {}
  // The owner was knocked loose at position.
  virtual void OnHit(const qzVector3&) {}
  virtual void SwitchOff() {}
  virtual void SwitchOn() {}

  // Adds x at the end of the chain that starts at a, or just before an
  // extension that must stay last.
  static void Append(qzObjectExtension* a, qzObjectExtension* x);

  qzObjectExtension* next = nullptr;
  uint8_t canFollow = 1;  // 0: it must stay last in its chain
};

class qzWorldObject : public qzEntity {
  QZ_DECLARE_TYPE(qzWorldObject)
  QZ_DECLARE_DISPATCH(qzWorldObject, qzEntity)

 public:
  qzWorldObject();

  virtual int32_t OnOcclusionData(void* data);
  virtual int32_t OnVisTest(void* data);
  virtual int32_t OnOcclusionRender(void* data);
  virtual qzVector3 GetPosition() { return homePosition; }
  virtual qzQuaternion GetRotation() { return homeRotation; }
  virtual void SetPosition(const qzVector3& position) { homePosition = position; }
  virtual void SetRotation(const qzQuaternion& rotation) { homeRotation = rotation; }

  // The pose matrix of the home rotation and position.
  qzMatrix HomePose() const;
  // World matrix and world box from the home pose.
  void PlaceAtHome();

  qzWideString roadName;  // static objects named "ROAD_..."; dynamic ones keep their whole name here
  qzWorldModel* model = nullptr;
  qzVector3 homePosition;
  qzQuaternion homeRotation;
  qzMatrix worldMatrix;  // the pose, transposed, as the shader variable "World" takes it
  qzBox worldBox;
  uint8_t hidden = 0;
  uint8_t hiddenOnFoot = 0;
  uint8_t displaced = 0;

 protected:
  // Adds a reference to every draw range of the model to the current render list.
  void AddPartsToRenderList();
};

class qzDynamicObject : public qzWorldObject {
  QZ_DECLARE_TYPE(qzDynamicObject)
  QZ_DECLARE_DISPATCH(qzDynamicObject, qzWorldObject)

 public:
  qzDynamicObject();
  ~qzDynamicObject() override;

  int32_t OnOcclusionData(void* data) override;
  int32_t OnVisTest(void* data) override;
  int32_t OnOcclusionRender(void* data) override;
  // The body's pose while knocked loose, else the home pose.
  qzVector3 GetPosition() override;
  qzQuaternion GetRotation() override;
  void SetPosition(const qzVector3& position) override;
  void SetRotation(const qzQuaternion& rotation) override;
  virtual int32_t Respawn(void* data);
  virtual int32_t OnCollisionCull(void* data);
  virtual int32_t OnContact(void* data);
  virtual int32_t OnCollision(void* data);

  void AddExtension(qzObjectExtension* extension);
  // Switches the extensions off, takes a body and tests the neighbours.
  void KnockLoose();
  // One frame of a moved object; true when it went home and leaves the list.
  bool UpdateMoved(float dt);

  qzPhysicsBox box;
  std::unique_ptr<qzPhysicsOffsetBody> body;  // only while knocked loose
  int32_t behaviour = 0;                      // 0 static, 1 and 2 knockable, 3 leaves, 4 water
  qzObjectExtension* extensions = nullptr;
  float restTimer = 0.0f;
  uint8_t lightDecal = 0;  // a light pool lies under it: its visibility box reaches further
  uint8_t keepStill = 0;   // cars touching it are not pushed back
  float fallTimer = 0.0f;  // leaves: counts up from the first touch
};

// Bodies released by objects that went home, reused by the next knock.
extern std::vector<std::unique_ptr<qzPhysicsOffsetBody>>& qzFreeBodyPool;
// The objects knocked loose or whose leaves fall, in the order they started.
extern std::vector<qzDynamicObject*> qzMovedObjectList;
// The quadtree every dynamic object's box lies in (category 8, collide 0x6C0),
// owned by the world render object's entity.
extern std::unique_ptr<qzPhysicsSpace>& qzDynamicObjectSpace;

// The pose matrix of a rotation and a position (fourth column 0, 0, 0, 1).
qzMatrix PoseMatrix(const qzQuaternion& rotation, const qzVector3& position);
