/*
 * Puts a qzEntityCamera and a stub target into one small scene and checks where the camera stands,
 * what it sees and how it moves from step to step. The target answers the camera's messages from
 * its own public fields, so a test sets those fields, moves the camera with SnapToTarget() or
 * Final(), and compares the result with InFrame() and Screen(). SnapToTarget() alone does not
 * refresh what the view checks read, so Update() has to follow it; Final() ends with that call
 * itself.
 */
#include "vehicles/camera/entity_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <memory>
#include <string>

#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_world.h"
#include "tests/support/glm_values.h"
#include "tests/support/step_constants.h"
#include "world/session/frame_messages.h"

namespace {

// The components are passed by name because glm's constructor takes w first, as in glm::quat(1, 0,
// 0, 0) for no rotation, while qzQuaternion takes it last.
qzQuaternion Qz(const glm::quat& q) { return qzQuaternion(q.x, q.y, q.z, q.w); }
qzVector3 Qz(const glm::vec3& v) { return qzVector3(v.x, v.y, v.z); }

bool Finite(const qzQuaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

class Scene : public qzScene {
 public:
  // Counting starts at 1, so 0 is never handed out and a targetId of 0 stays free to mean no
  // target.
  int32_t NewId() override { return ++next_; }

 private:
  int32_t next_ = 0;
};

// A target that answers what it is told to, as it is told to.
class Target : public qzEntity {
 public:
  void GetTypeName(qzWideString& out) const override { out = u"Target"; }
  int32_t GetTypeId() const override { return 7; }
  int32_t HandleMessage(int32_t id, void* data, int32_t, int32_t) override {
    if (id == qzCamOrientationMessage.id && answersOrientation) {
      auto* o = static_cast<qzCamOrientation*>(data);
      // The assignment below replaces the whole struct, so the mode the camera asked with is kept
      // aside and put back; otherwise the request would come back with the fixture's own mode.
      const int32_t asked = o->mode;
      *o = orientation;
      o->mode = asked;
      return 1;
    }
    if (id == qzCamModeOverrideMessage.id && overrideTo >= -1) {
      if (overrideTo >= 0) static_cast<qzCamModeOverride*>(data)->mode = overrideTo;
      return 1;
    }
    if (id == qzCamModeMessage.id && answersMode) {
      auto* m = static_cast<qzCamMode*>(data);
      // Noted before the next line overwrites the request, mode included.
      askedModes.push_back(m->mode);
      *m = record;
      return 1;
    }
    // A request whose answer is switched off ends here too, so to the camera it looks the same as
    // a message the target does not know.
    return 0;
  }

  bool answersOrientation = true;
  bool answersMode = true;
  int32_t overrideTo = -1;  // -1: leaves the mode; below -1: does not answer
  qzCamOrientation orientation;
  qzCamMode record = DefaultCamMode();
  std::vector<int32_t> askedModes;
};

class EntityCameraTest : public ::testing::Test {
 public:
  // Builds a complete start state each time, because the bad-input test calls it again for each
  // case after Clear().
  void SetUp() override {
    camera = new qzEntityCamera;
    camera->SetViewport(0, 0, 800, 600);
    scene.AddEntity(camera);
    target = new Target;
    scene.AddEntity(target);
    camera->targetId = target->GetId();
    target->orientation.position = qzVector3(100.0f, 5.0f, -40.0f);
    // A turned look frame makes a goal worked out in world axes miss, which an unturned target
    // would hide.
    target->orientation.lookRotation = Qz(glm::angleAxis(0.7f, glm::vec3(0, 1, 0)));
    target->orientation.rotation = target->orientation.lookRotation;
    target->record.offset = qzVector3(0.0f, 20.0f, 60.0f);
    target->record.lookAt = qzVector3(0.0f, 6.0f, 0.0f);
    target->record.fov = 1.0f;
    // Hidden here, so a test that finds showTarget at 1 knows the value did not come from this
    // record.
    target->record.showTarget = 0;
  }
  ~EntityCameraTest() override { Clear(); }
  // Nulling both pointers lets this run twice, from a test and again from the destructor, without
  // deleting an entity a second time.
  void Clear() {
    if (camera) scene.DeleteEntity(camera);
    if (target) scene.DeleteEntity(target);
    camera = nullptr;
    target = nullptr;
  }

  // Sends one message per step but calls Update() once after the last, so Final(20) is twenty
  // steps of kStep and a single Update().
  void Final(int steps = 1) {
    for (int i = 0; i < steps; ++i) {
      qzFinalUpdate update;
      update.time = kStep;
      camera->HandleMessage(qzFinalUpdateMessage.id, &update, sizeof update, 0);
    }
    camera->Update();
  }
  // Where the target's look frame puts a record offset.
  qzVector3 InFrame(const qzVector3& offset) const {
    // Rotates first, then adds the position. With no rotation the fixture's offset (0, 20, 60)
    // from (100, 5, -40) gives (100, 25, 20). It uses lookRotation, not rotation, which matters
    // once a test sets the two apart.
    return Qz(Glm(target->orientation.position) + Glm(target->orientation.lookRotation) * Glm(offset));
  }
  qzVector2 Screen(const qzVector3& p) const { return camera->ProjectToScreen(p); }

  Scene scene;
  qzEntityCamera* camera = nullptr;
  Target* target = nullptr;
};

TEST_F(EntityCameraTest, ASnappedCameraStandsAtItsGoalLooksAtItsPointAndTakesTheRecordsView) {
  const glm::quat frames[] = {glm::quat(1, 0, 0, 0), glm::angleAxis(0.7f, glm::vec3(0, 1, 0)),
                              glm::angleAxis(2.5f, glm::normalize(glm::vec3(0.2f, 1, 0.1f)))};
  for (const glm::quat& frame : frames) {
    target->orientation.lookRotation = Qz(frame);
    camera->SnapToTarget();
    camera->Update();
    const qzVector3 goal = InFrame(target->record.offset);
    EXPECT_NEAR((camera->Position() - goal).Length(), 0.0f, 1e-3f);
    const qzVector2 centre = Screen(InFrame(target->record.lookAt));
    // Half of the 800 by 600 viewport set in SetUp(): the look-at point must fall on the middle of
    // the screen.
    EXPECT_NEAR(centre.x, 400.0f, 0.05f);
    EXPECT_NEAR(centre.y, 300.0f, 0.05f);
    // The world's up stays up on the screen: a point above the look-at point shows higher.
    EXPECT_LT(Screen(InFrame(target->record.lookAt) + qzVector3(0, 5, 0)).y, centre.y);
    EXPECT_FLOAT_EQ(camera->Fov(), 1.0f);
    EXPECT_EQ(camera->showTarget, 0);
  }
  EXPECT_EQ(target->askedModes.back(), 0);
}

TEST_F(EntityCameraTest, ARigidCameraTakesTheTargetsAxesTurnedRoundWhenLookingBack) {
  target->record.rigid = 1;
  const glm::quat body = glm::angleAxis(0.9f, glm::normalize(glm::vec3(0.3f, 1, -0.2f)));
  // Only the body's rotation changes; lookRotation keeps its 0.7 rad turn. The position is
  // therefore checked in the look frame and the view's axes against the body, so mixing up the two
  // rotations fails.
  target->orientation.rotation = Qz(body);
  for (uint8_t back : {0, 1}) {
    camera->lookBack = back;
    // One step without a snap must reach the goal, so a rigid camera is not smoothed.
    Final();
    qzVector3 offset = target->record.offset;
    // Looking back mirrors the offset in z alone: (0, 20, 60) becomes (0, 20, -60), on the
    // target's other side at the same height.
    if (back) offset.z = -offset.z;
    EXPECT_NEAR((camera->Position() - InFrame(offset)).Length(), 0.0f, 1e-3f);
    // The view sends the target's forward (-z, or +z looking back) to the
    // screen's depth and its up to the screen's up.
    const glm::vec3 forward = body * glm::vec3(0, 0, back ? 1 : -1);
    const qzVector3 seen = Qz(forward).TransformNormal(camera->View());
    const qzVector3 up = Qz(body * glm::vec3(0, 1, 0)).TransformNormal(camera->View());
    EXPECT_NEAR(seen.z, 1.0f, 1e-4f) << int(back);
    EXPECT_NEAR(up.y, 1.0f, 1e-4f) << int(back);
  }
}

TEST_F(EntityCameraTest, TheSmoothedCameraClosesOnItsGoalWithoutOvershootAndKeepsItsPointCentred) {
  camera->SnapToTarget();
  // The target drives off along x; the camera trails, then catches up once it stops.
  float lastGap = 0.0f;
  // The target covers 150 units, one per step, so its x goes from 100 to 250.
  for (int i = 0; i < 150; ++i) {
    target->orientation.position.x += 1.0f;
    Final();
    // Asks the camera for its own current look-at point, not for the record's point in the
    // target's frame, since that is the point that must stay centred while the camera trails.
    const qzVector2 centre = Screen(camera->LookAtPoint());
    ASSERT_NEAR(centre.x, 400.0f, 0.05f) << i;
    ASSERT_NEAR(centre.y, 300.0f, 0.05f) << i;
    lastGap = (camera->Position() - InFrame(target->record.offset)).Length();
  }
  EXPECT_GT(lastGap, 1.0f) << "a moving target leaves the camera behind";
  float gap = lastGap;
  for (int i = 0; i < 600; ++i) {
    Final();
    const float now = (camera->Position() - InFrame(target->record.offset)).Length();
    // Overshooting would make the gap grow again after shrinking, so each step is held to the one
    // before, with 1e-3 allowed for rounding.
    ASSERT_LE(now, gap + 1e-3f) << "never past the goal and back, step " << i;
    gap = now;
  }
  EXPECT_LT(gap, 0.05f);
}

TEST_F(EntityCameraTest, TheFreeModeFreezesTheCameraWhileTheTargetMovesAndLeavingResumesFromThere) {
  camera->SnapToTarget();
  Final();
  const qzVector3 frozen = camera->Position();
  camera->mode = qzEntityCamera::kFreeMode;
  target->overrideTo = -1;
  for (int i = 0; i < 30; ++i) {
    target->orientation.position.z -= 2.0f;
    Final();
  }
  // Compared exactly: a frozen pose has to stay bit for bit the same, not merely close, while the
  // target moves 60 units away.
  EXPECT_EQ(camera->Position(), frozen);
  EXPECT_EQ(camera->ownPosition, frozen);
  camera->mode = 0;
  Final();
  const float moved = (camera->Position() - frozen).Length();
  EXPECT_GT(moved, 0.0f);
  // The goal is by now 60 units from the frozen place, so a jump would break this bound by far.
  EXPECT_LT(moved, 5.0f) << "one smoothed step from the frozen pose, not a jump to the goal";
}

TEST_F(EntityCameraTest, AWreckModeKeepsThePlaceAndTurnsToTheTarget) {
  camera->SnapToTarget();
  Final();
  const qzVector3 place = camera->Position();
  // The mode comes from the target's answer; camera->mode is left as it was.
  target->overrideTo = qzEntityCamera::kTargetPositionMode;
  target->orientation.position = target->orientation.position + qzVector3(30.0f, 0.0f, 0.0f);
  Final();
  EXPECT_EQ(camera->Position(), place);
  // The target's position itself is centred here, not the record's look-at point 6 units above it.
  const qzVector2 centre = Screen(target->orientation.position);
  EXPECT_NEAR(centre.x, 400.0f, 0.05f);
  EXPECT_NEAR(centre.y, 300.0f, 0.05f);
  EXPECT_EQ(camera->showTarget, 1);
}

// Whatever the target does or answers, the camera keeps finite numbers; where
// it cannot follow it keeps what it had.
TEST_F(EntityCameraTest, BadTargetsModesAndRecordsLeaveEveryValueFinite) {
  struct Case {
    std::string name;
    // Lambdas without captures convert to this plain pointer; they reach the camera and target
    // through the fixture's public members.
    void (*arrange)(EntityCameraTest&);
    bool stays;  // the camera keeps its start pose
  } cases[] = {
      {"no target", [](EntityCameraTest& t) { t.camera->targetId = 0; }, true},
      {"a deleted target",
       [](EntityCameraTest& t) {
         t.scene.DeleteEntity(t.target);
         // Without this, the Clear() before the next case would delete the target again.
         t.target = nullptr;
       },
       true},
      {"a target that answers nothing",
       [](EntityCameraTest& t) {
         t.target->answersOrientation = false;
         t.target->answersMode = false;
         // Below -1 the override request falls through as well, so with both flags off none of the
         // three messages is answered.
         t.target->overrideTo = -2;
       },
       true},
      {"NaN in the orientation", [](EntityCameraTest& t) { t.target->orientation.position.y = kNaN; }, true},
      {"mode -1", [](EntityCameraTest& t) { t.camera->mode = -1; }, false},
      {"mode 12", [](EntityCameraTest& t) { t.camera->mode = 12; }, false},
      {"mode 15", [](EntityCameraTest& t) { t.camera->mode = 15; }, true},
      {"mode 99", [](EntityCameraTest& t) { t.camera->mode = 99; }, false},
      {"a record with field of view 0", [](EntityCameraTest& t) { t.target->record.fov = 0.0f; }, false},
      {"NaN in the record", [](EntityCameraTest& t) { t.target->record.offset.x = kNaN; }, false},
      {"NaN in the own record of mode 10",
       [](EntityCameraTest& t) {
         t.camera->mode = 10;
         t.camera->ownRecord.lookAt.y = kNaN;
       },
       false},
      {"the camera at the look-at point",
       [](EntityCameraTest& t) {
         // With both points equal the viewing direction has zero length, and normalising it would
         // divide by zero.
         t.target->record.offset = qzVector3(0, 0, 0);
         t.target->record.lookAt = qzVector3(0, 0, 0);
       },
       false},
  };
  for (const Case& c : cases) {
    Clear();
    SetUp();
    // Read before the case is arranged, so a camera that cannot follow is compared with its
    // untouched field of view.
    const float fov = camera->Fov();
    c.arrange(*this);
    camera->SnapToTarget();
    // Twenty steps give a NaN taken into the smoothed state time to spread into the values checked
    // below.
    Final(20);
    EXPECT_TRUE(Finite(camera->Position())) << c.name;
    EXPECT_TRUE(Finite(camera->Orientation())) << c.name;
    EXPECT_TRUE(std::isfinite(camera->Fov()) && camera->Fov() > 0.0f) << c.name;
    EXPECT_TRUE(Finite(camera->ownPosition) && Finite(camera->ownRotation)) << c.name;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) ASSERT_TRUE(std::isfinite(camera->View().m[i][j])) << c.name;
    if (c.stays) {
      EXPECT_EQ(camera->Position(), qzVector3::Zero) << c.name;
      EXPECT_EQ(camera->Orientation(), qzQuaternion::Identity) << c.name;
      EXPECT_EQ(camera->Fov(), fov) << c.name;
    }
  }
  // A good record after a bad one: the bad one's field of view was never taken.
  target->record.fov = kNaN;
  // The target is the last case's, still alive because that case changes only its record.
  Final();
  EXPECT_TRUE(std::isfinite(camera->Fov()));
}

TEST_F(EntityCameraTest, AWallBetweenTargetAndCameraStopsItFiveUnitsBeforeTheWall) {
  qzPhysicsWorld world;
  world.CreateSpace(qzBox{qzVector3(), qzVector3(1000.0f, 1000.0f, 1000.0f)}, 3);
  camera->obstacleWorld = &world;
  // Drops the turn from SetUp(), so the camera's line runs straight along +z and the distances can
  // be read from z alone.
  target->orientation = qzCamOrientation();
  target->orientation.position = qzVector3(0.0f, 0.0f, 0.0f);
  target->record.offset = qzVector3(0.0f, 0.0f, 60.0f);
  target->record.lookAt = qzVector3(0.0f, 0.0f, 0.0f);
  // A wall of the static world whose near face stands at z = 30.
  qzPhysicsBox wall(qzVector3(100.0f, 100.0f, 2.0f));
  wall.SetCategoryBits(1);
  wall.SetCollideBits(0);
  // With a half depth of 2 the near face is at 32 - 2 = 30, and five units before it gives the 25
  // expected below.
  wall.SetPosition(qzVector3(0.0f, 0.0f, 32.0f));
  wall.AddToWorld(&world);
  camera->SnapToTarget();
  EXPECT_NEAR(camera->Position().z, 25.0f, 1e-3f);
  Final(10);
  EXPECT_NEAR(camera->Position().z, 25.0f, 1e-3f) << "each step's ray keeps it there";
  // A wall beyond the camera does not pull it in.
  wall.SetPosition(qzVector3(0.0f, 0.0f, 63.0f));
  // The near face is now at 61, just past the goal at 60, so the five-unit margin must not apply.
  // One step must also restore the full 60 from 25, so the shortened distance may not linger in
  // the smoothing.
  Final();
  EXPECT_NEAR(camera->Position().z, 60.0f, 1e-3f);
  wall.RemoveFromWorld(&world);
}

}  // namespace
