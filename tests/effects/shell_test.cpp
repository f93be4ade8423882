// Shells and their sensor: a shell without a sensor, the sensor's references
// and pool, a bounce at half speed with one clink, and the reference a
// recycled shell gives up.
#include "effects/shells/shell.h"

#include <cstdlib>
#include <memory>

#include "tests/effects/effects_fixture.h"
#include "world/session/world_scene.h"

namespace {

class ShellTest : public EffectsTest {
 protected:
  void Update(qzShell* shell, float dt) {
    qzUpdate update{dt};
    shell->Update(&update);
  }
  // The ground y = 0 as the sensor would find it.
  static void Ground(qzShellSensor* sensor) { sensor->planes.assign(1, {qzVector3(0.0f, 1.0f, 0.0f), 0.0f}); }
};

// Characters eject shells without a sensor: such a shell must not count as
// holding one, or its update would read the planes of a sensor that is not there.
TEST_F(ShellTest, AShellMadeWithoutASensorDoesNotHoldOne) {
  qzShell* shell =
      qzShell::Create(qzVector3(0, 5, 0), qzQuaternion(), qzVector3(0, -10, 0), qzVector3(1, 2, 3), nullptr);
  EXPECT_EQ(shell->flags, qzShellClinkPending);
  EXPECT_EQ(shell->sensor, nullptr);
  for (int i = 0; i < 75; ++i) Update(shell, kStep);
  EXPECT_LT(shell->position.y, 0.0f) << "with no ground it falls on";
  EXPECT_NEAR(shell->life, 29.0f, 1e-3f);
}

TEST_F(ShellTest, AShellBouncesAtHalfSpeedClinksOnceAndDropsTheSensorWhenItRests) {
  qzShellSensor* sensor = qzShellSensor::Create(qzVector3(), qzVector3());
  EXPECT_EQ(sensor->GetScene(), session->Scene()) << "the sensor takes its updates in the scene";
  qzShell* shell = qzShell::Create(qzVector3(0, 0.05f, 0), qzQuaternion(), qzVector3(0, -10, 0), qzVector3(), sensor);
  EXPECT_EQ(shell->flags, qzShellClinkPending | qzShellHoldsSensor);
  EXPECT_EQ(sensor->references, 2);
  sensor->ReleaseRef();  // the weapon lets go; the shell still holds it
  EXPECT_EQ(sensor->GetScene(), session->Scene());
  Ground(sensor);
  shell->velocity = qzVector3(0, -10, 0);
  Update(shell, 0.01f);
  // Below the plane after the step: reflected and halved, lifted out by 1.1 x the depth.
  const float g = session->World().Physics().GetGravity().y;
  EXPECT_NEAR(shell->velocity.y, -0.5f * (-10.0f + g * 0.01f), 1e-3f);
  EXPECT_GT(shell->position.y, 0.0f);
  EXPECT_EQ(shell->flags & qzShellClinkPending, 0) << "clinked";
  EXPECT_EQ(shell->sensor, sensor) << "still fast: it keeps the sensor";
  // Resting on the ground, it lets the sensor go, which returns to its pool.
  for (int i = 0; i < 300 && shell->sensor; ++i) {
    Ground(sensor);
    Update(shell, kStep);
  }
  EXPECT_EQ(shell->sensor, nullptr);
  EXPECT_EQ(shell->flags & qzShellHoldsSensor, 0);
  EXPECT_EQ(sensor->GetScene(), nullptr);
  ASSERT_EQ(qzShellSensor::Pool().size(), 1u);
  EXPECT_EQ(qzShellSensor::Create(qzVector3(), qzVector3()), sensor) << "from its pool";
}

TEST_F(ShellTest, ARecycledShellGivesUpItsSensorReference) {
  qzShellSensor* sensor = qzShellSensor::Create(qzVector3(), qzVector3());
  qzShell* first = qzShell::Create(qzVector3(), qzQuaternion(), qzVector3(), qzVector3(), sensor);
  qzShell* second = qzShell::Create(qzVector3(), qzQuaternion(), qzVector3(), qzVector3(), sensor);
  sensor->ReleaseRef();
  first->Recycle(nullptr);
  EXPECT_EQ(sensor->references, 1);
  GameReset();
  EXPECT_EQ(second->GetScene(), nullptr);
  EXPECT_EQ(sensor->references, 0);
  EXPECT_EQ(sensor->GetScene(), nullptr);
  EXPECT_EQ(qzShell::Pool().size(), 2u);
}

class NumberingScene : public qzScene {
 public:
  int32_t NewId() override { return ++nextId_; }
};

// Leaves a sensor and a shell in their pools (made with no session; the
// shell recycled out of a scene that then goes, which lets go of the
// sensor's last reference): true when each waits there. A frame of its own,
// gone before the program ends, so that no pointer to them stays on the
// stack the leak check reads.
__attribute__((noinline)) bool PoolASensorAndAShell() {
  g_gameSession = nullptr;
  qzShellSensor* sensor = qzShellSensor::Create(qzVector3(), qzVector3());
  qzShell* shell = qzShell::Create(qzVector3(), qzQuaternion(), qzVector3(), qzVector3(), sensor);
  sensor->ReleaseRef();
  auto scene = std::make_unique<NumberingScene>();
  scene->AddEntity(shell);
  shell->Recycle(nullptr);
  return qzShellSensor::Pool().size() == 1 && qzShell::Pool().size() == 1;
}

// Ends the program with 0 when both were pooled.
void PoolASensorAndAShellAndEnd() { std::exit(PoolASensorAndAShell() ? 0 : 2); }

// The game never ends its session, so the sensors of a burst whose shells
// have all come to rest, and the shells that ran out of life, wait in their
// pools when the program ends, held by nothing but the pools' lists once
// those go: the lists must free them then, or the leak check at exit fails
// the game (the chase's hunters fire bursts until its end). The program ends
// in a process of its own, whose exit code is the check's.
TEST_F(ShellTest, SensorsAndShellsStillPooledAtExitAreFreed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(PoolASensorAndAShellAndEnd(), testing::ExitedWithCode(0), "");
}

}  // namespace
