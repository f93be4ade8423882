// qzEntityCamera, the game's main camera: an engine camera that is also a
// scene entity. Every final update it asks its target where it is
// (qzCamOrientation), which mode to use (qzCamModeOverride) and how that mode
// wants it viewed (qzCamMode), then follows: rigidly, or smoothed with a ray
// that keeps walls between the target and the camera out of the picture.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "render/models/camera.h"
#include "vehicles/camera/cam_mode.h"

class qzPhysicsRay;
class qzPhysicsWorld;
struct qzContactInfo;

class qzEntityCamera : public qzEntity, public qzCamera {
  QZ_DECLARE_TYPE(qzEntityCamera)
  QZ_DECLARE_DISPATCH(qzEntityCamera, qzEntity)

 public:
  static constexpr int32_t kTargetPositionMode = 9;  // stays put, looks at the target
  static constexpr int32_t kOverviewMode = 15;
  static constexpr int32_t kFreeMode = 16;

  qzEntityCamera();
  ~qzEntityCamera() override;

  // Builds the view from the saved pose in the free mode, else from the
  // current one.
  void Update() override;
  virtual int32_t HandleUserInput(void* payload);
  virtual int32_t FinalUpdate(void* payload);
  virtual int32_t Contact(void* payload);

  // The follow step without smoothing: where a game or a driver starts.
  void SnapToTarget();
  void SetRotation(const qzQuaternion& rotation) { SetOrientation(rotation); }
  // One follow step of dt seconds (what FinalUpdate does after the viewport).
  void Follow(float dt);

  int32_t targetId = 0;                     // the entity it follows
  qzScene* targetScene = nullptr;           // where to find it; none: the camera's own scene
  qzPhysicsWorld* obstacleWorld = nullptr;  // what the ray meets; none: the session's
  int32_t mode = 0;
  qzCamMode ownRecord;    // modes 10 and 11 use it in place of the target's
  qzVector3 ownPosition;  // the saved pose: the free mode shows it and moves it
  qzQuaternion ownRotation;
  uint8_t showTarget = 1;
  uint8_t lookBack = 0;
  uint8_t debugKeys = 0;
  uint8_t firstFlag = 0;  // the main camera: viewport and sound listener
  int32_t updates = 0;    // how often Update ran

  // The follow state, readable for tests and the developer tools.
  const qzVector3& LastPosition() const { return lastPosition_; }
  const qzVector3& LookAtPoint() const { return lookAtPoint_; }
  const qzCamMode& Record() const { return record_; }

 private:
  qzEntity* Target() const;
  // Asks the target; false when there is none or it does not answer.
  bool AskOrientation(qzCamOrientation& out) const;
  int32_t AskOverride() const;
  // The mode record for m; the last good one when the answer is not usable.
  const qzCamMode& AskMode(int32_t m);
  void Place(const qzCamOrientation& o, int32_t m, float dt, bool snap);
  void LookFrom(const qzVector3& eye, const qzVector3& at, const qzQuaternion& extra);
  void TestObstacle(const qzVector3& from, const qzVector3& to);

  qzCamMode record_;  // the last usable mode record
  qzVector3 lastPosition_;
  qzVector3 step_;
  qzVector3 smoothedLookAt_;
  qzVector3 lookAtPoint_;
  std::unique_ptr<qzPhysicsRay> ray_;
};
