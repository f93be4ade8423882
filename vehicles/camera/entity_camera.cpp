// The game camera's follow step, its free and overview keys and the ray that
// keeps it in front of walls.
#include "vehicles/camera/entity_camera.h"

#include <cmath>

#include "effects/messages/entity_messages.h"
#include "engine/core/command_line.h"
#include "engine/input/input.h"
#include "engine/maths/matrix.h"
#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "render/video/video.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

constexpr int32_t kKeyX = 45;
constexpr int32_t kKeyO = 24;
constexpr int32_t kKeyR = 19;
constexpr uint32_t kRayCategory = 16;
constexpr uint32_t kStaticWorld = 1;
// How far the camera stays in front of what the ray hits.
constexpr float kWallGap = 5.0f;

// Also refuses a quaternion shorter than about 0.001, whose direction would mean little once
// normalised.
bool Finite(const qzQuaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
         q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1e-6f;
}

// A record the follow can use: every number finite and a field of view that
// opens.
bool Usable(const qzCamMode& r) { return Finite(r.offset) && Finite(r.lookAt) && std::isfinite(r.fov) && r.fov > 0.0f; }

bool Usable(const qzCamOrientation& o) {
  return Finite(o.position) && Finite(o.rotation) && Finite(o.lookRotation) && Finite(o.lead) &&
         Finite(o.extraRotation);
}

qzQuaternion Normalised(qzQuaternion q) {
  q.Normalize();
  return q;
}

}  // namespace

qzEntityCamera::qzEntityCamera() : record_(DefaultCamMode()), ray_(new qzPhysicsRay(1.0f)) {
  QZ_REGISTER_HANDLER(s_messages, qzUserInputMessage.id,
                      (&qzForward<qzEntityCamera, &qzEntityCamera::HandleUserInput>));
  QZ_REGISTER_HANDLER(s_messages, qzFinalUpdateMessage.id, (&qzForward<qzEntityCamera, &qzEntityCamera::FinalUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, (&qzForward<qzEntityCamera, &qzEntityCamera::Contact>));
  SetFarClip(12000.0f);
  ownRecord = DefaultCamMode();
  ray_->owner = this;
  ray_->flags |= qzGeomProbe;  // bodiless: only a probe is tested against the static world
  ray_->SetCategoryBits(kRayCategory);
  ray_->SetCollideBits(kStaticWorld);
  ray_->SetParams(false, true);
  // The whole back buffer, so the projection has the screen's aspect.
  const qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  if (video && video->BackBufferWidth() > 0 && video->BackBufferHeight() > 0)
    SetViewport(0, 0, video->BackBufferWidth(), video->BackBufferHeight());
}

qzEntityCamera::~qzEntityCamera() = default;

void qzEntityCamera::Update() {
  ++updates;
  // The saved pose has to be in place before the base class builds the view from it.
  if (mode == kFreeMode) {
    SetPosition(ownPosition);
    SetOrientation(ownRotation);
  }
  qzCamera::Update();
}

int32_t qzEntityCamera::HandleUserInput(void*) {
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!qzTestMode || !debugKeys || !input) return 0;
  if (input->Held(kKeyX)) mode = kFreeMode;
  // Tested second, so with X, O and R all held the overview mode wins. No key here leads back to a
  // following mode.
  if (input->Held(kKeyO) && input->Held(kKeyR)) mode = kOverviewMode;
  return 0;
}

// Looks the target up by ID on each call instead of keeping a pointer, so a target that has left
// the scene gives null. The scenes are tried in order: targetScene, the camera's own, the
// session's.
qzEntity* qzEntityCamera::Target() const {
  if (targetId == 0) return nullptr;
  const qzScene* scene = targetScene ? targetScene : GetScene();
  if (!scene && g_gameSession) scene = g_gameSession->Scene();
  return scene ? scene->FindEntity(targetId) : nullptr;
}

bool qzEntityCamera::AskOrientation(qzCamOrientation& out) const {
  qzEntity* target = Target();
  if (!target) return false;
  out.mode = mode;
  // An answer with a bad number counts as no answer: the caller skips its step and the camera
  // stays where it is.
  return target->HandleMessage(qzCamOrientationMessage.id, &out, sizeof out, 0) != 0 && Usable(out);
}

int32_t qzEntityCamera::AskOverride() const {
  qzCamModeOverride answer;
  // Filled in beforehand, so a target that ignores the message leaves the camera's own mode in
  // force.
  answer.mode = mode;
  if (qzEntity* target = Target()) target->HandleMessage(qzCamModeOverrideMessage.id, &answer, sizeof answer, 0);
  return answer.mode;
}

// The answer starts as the default mode, which is what a target that does not reply leaves in it.
// The returned reference is to record_, so the next call may change what it shows.
const qzCamMode& qzEntityCamera::AskMode(int32_t m) {
  qzCamMode answer = DefaultCamMode();
  answer.camera = this;
  answer.mode = m;
  if (m == 10 || m == 11) {
    answer = ownRecord;
  } else if (qzEntity* target = Target()) {
    target->HandleMessage(qzCamModeMessage.id, &answer, sizeof answer, 0);
  }
  if (Usable(answer)) record_ = answer;
  return record_;
}

// Turns the camera at eye towards at, with extra applied on top. Each early return leaves the
// previous orientation standing.
void qzEntityCamera::LookFrom(const qzVector3& eye, const qzVector3& at, const qzQuaternion& extra) {
  // Points from the target to the eye, against the direction of view.
  qzVector3 back = eye - at;
  const float length = back.Length();
  if (!(length > 1e-4f) || !std::isfinite(length)) return;  // at the point: no direction to look in
  back = back / length;
  // Straight up or down has no screen up: keep the last rotation.
  if (back.x * back.x + back.z * back.z < 1e-8f) return;
  // The test above lets go of directions within about 0.006 degrees of vertical, where the cross
  // product with up has almost no length.
  qzMatrix axes;  // the camera's axes in the world, as rows
  qzMatrix::FromForwardUp(back, qzVector3(0.0f, 1.0f, 0.0f), axes);
  axes.Transpose(axes);
  qzQuaternion view;
  view.FromMatrix(axes);
  qzQuaternion turned;
  view.Multiply(extra, turned);
  SetOrientation(Normalised(turned));
}

// Casts the ray from the look-at point out to the camera. Hits come back through Contact, which
// reads lookAtPoint_ and Position(), so Place must have set both before it calls this.
void qzEntityCamera::TestObstacle(const qzVector3& from, const qzVector3& to) {
  const qzVector3 d = to - from;
  const float distance = d.Length();
  qzPhysicsWorld* world = obstacleWorld;
  if (!world && g_gameSession) world = &g_gameSession->World().Physics();
  // A zero distance has no direction to cast in and would be divided by below.
  if (!world || !(distance > 0.0f) || !std::isfinite(distance)) return;
  ray_->SetLength(distance + kWallGap);
  ray_->Set(from, d / distance);
  world->CollideGeom(ray_.get());
}

// Poses the camera for mode m. The free, overview and target-position modes return early and so
// leave the field of view alone; the others ask for a mode record and follow rigidly or smoothed.
void qzEntityCamera::Place(const qzCamOrientation& o, int32_t m, float dt, bool snap) {
  if (m == kFreeMode || m == kOverviewMode) {
    // The free and overview cameras are moved by the developer tools.
    showTarget = 1;
    return;
  }
  if (m == kTargetPositionMode) {
    showTarget = 1;
    LookFrom(Position(), o.position, qzQuaternion::Identity);
    return;
  }
  const qzCamMode& record = AskMode(m);
  showTarget = record.showTarget;
  qzMatrix frame;
  o.lookRotation.ToMatrix(frame);
  // Copies, because looking back flips them and record_ must keep its values. An offset of (0, 3,
  // -8) becomes (0, 3, 8), on the other side of the target.
  qzVector3 offset = record.offset, lookAt = record.lookAt;
  if (lookBack) {
    offset.z = -offset.z;
    lookAt.z = -lookAt.z;
  }
  qzVector3 goal = o.position + offset.TransformNormal(frame);
  if (record.rigid) {
    SetPosition(goal);
    // Kept up to date here too, so a change to a smoothed mode starts from this place.
    lastPosition_ = goal;
    lookAtPoint_ = o.position + lookAt.TransformNormal(frame);
    // The camera's axes are the target's (turned round when looking back).
    qzQuaternion axes = o.rotation;
    if (lookBack) qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), kPi).Multiply(o.rotation, axes);
    qzQuaternion view, turned;
    // The orientation is the inverse of the camera's axes in the world, and for a unit quaternion
    // the conjugate is that inverse.
    axes.Conjugate(view);
    view.Multiply(o.extraRotation, turned);
    SetOrientation(Normalised(turned));
  } else {
    qzVector3 position = goal;
    // A snap also clears the smoothing state, or the next follow step would carry on with the old
    // movement.
    if (snap) {
      smoothedLookAt_ = lookAt;
      step_ = qzVector3::Zero;
    } else {
      smoothedLookAt_ = LerpClamped(smoothedLookAt_, lookAt, 10.0f * dt);
      goal = goal + o.lead * (dt * 7.0f);
      const qzVector3 toGoal = goal - lastPosition_;
      // Smoothed twice: the step eases towards the way to the goal, then the camera moves along
      // part of the step. With dt = 0.02, a goal 10 units off and no step yet, the step becomes
      // 1.4 and the camera moves 0.28.
      step_ = LerpClamped(step_, toGoal, 7.0f * dt);
      const float stepLength = step_.Length(), goalLength = toGoal.Length();
      // Holds the step to the distance left: a step of 4 with 1 to go is scaled by 0.25. The
      // condition also implies that stepLength is above zero.
      if (goalLength < stepLength) step_ = step_ * (goalLength / stepLength);
      position = lastPosition_ + step_ * (dt * 10.0f);
    }
    // Stored before the obstacle test, so a wall that pulls the camera in does not disturb the
    // smoothing; the follow goes on from the unobstructed place.
    lastPosition_ = position;
    SetPosition(position);
    lookAtPoint_ = o.position + smoothedLookAt_.TransformNormal(frame);
    LookFrom(position, lookAtPoint_, o.extraRotation);
    // Can come after LookFrom because Contact shifts the camera along the line to the look-at
    // point, which keeps the view direction right.
    if (record.obstacleTest) TestObstacle(lookAtPoint_, position);
  }
  // Tests the camera's own mode and not m, which the target may have overridden.
  if (mode != kFreeMode) SetFov(snap ? record.fov : LerpClamped(Fov(), record.fov, 10.0f * dt));
}

void qzEntityCamera::Follow(float dt) {
  qzCamOrientation o;
  if (AskOrientation(o)) Place(o, AskOverride(), dt, false);
}

void qzEntityCamera::SnapToTarget() {
  qzCamOrientation o;
  if (AskOrientation(o)) Place(o, AskOverride(), 0.0f, true);
}

int32_t qzEntityCamera::FinalUpdate(void* payload) {
  const auto* update = PayloadAs<qzFinalUpdate>(payload, sizeof(qzFinalUpdate));
  float dt = update ? update->time : 0.0f;
  // With a step of 0 the smoothing stands still, so a bad frame time holds the camera instead of
  // spreading NaN into its state.
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  const qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  // Repeated in each final update, so a back buffer that changes size is picked up.
  if (firstFlag && video && video->BackBufferWidth() > 0 && video->BackBufferHeight() > 0)
    SetViewport(0, 0, video->BackBufferWidth(), video->BackBufferHeight());
  Follow(dt);
  // Outside the free mode the saved pose trails the camera, so switching to free starts from the
  // current view. In free mode it is put back over whatever Follow did.
  if (mode != kFreeMode) {
    ownPosition = Position();
    ownRotation = Orientation();
  } else {
    SetPosition(ownPosition);
    SetOrientation(ownRotation);
  }
  qzSoundSystem* sound = g_engine ? g_engine->Sound() : nullptr;
  if (firstFlag && sound) {
    // The listener hears along the view: the rotation turned round about up.
    qzQuaternion facing;
    // Runs after the pose is settled, so the listener stands where the picture is taken from.
    Orientation().Multiply(qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), kPi), facing);
    sound->Listener().SetPosition(Position());
    sound->Listener().SetOrientation(facing);
  }
  return 0;
}

int32_t qzEntityCamera::Contact(void* payload) {
  auto* contact = static_cast<qzContactInfo*>(payload);
  // Contacts of any geom but the camera's own ray are left untouched.
  if (!contact || contact->ownGeom != ray_.get()) return 0;
  contact->accept = 0;  // a probe: nothing is pushed
  if (!contact->otherGeom || !(contact->otherGeom->GetCategoryBits() & kStaticWorld)) return 0;
  const qzVector3 start = lookAtPoint_;
  const qzVector3 toHit = contact->position - start;
  const float hitDistance = toHit.Length();
  // Compares with the current position, which an earlier hit may already have pulled in, so a
  // farther hit does not move the camera out again.
  if (!((Position() - start).Length() > hitDistance) || !Finite(contact->position)) return 0;
  qzVector3 back = toHit;
  back.Normalize();
  // A wall 80 units from the look-at point puts the camera at 75. At 3 units the gap shrinks to 3,
  // so the camera stops at the look-at point and does not pass behind it.
  SetPosition(contact->position - back * std::min(kWallGap, hitDistance));
  return 0;
}
