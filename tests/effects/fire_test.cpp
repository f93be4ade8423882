// Burning spots: their emission of fire particles, the damage they deal, the
// entity frame they follow (and what happens when the entity stops telling
// its place), their pool and their answer to the visibility test.
#include "effects/fire/fire.h"

#include <limits>

#include "effects/messages/entity_messages.h"
#include "script/messages/orientation_message.h"
#include "tests/effects/effects_fixture.h"
#include "world/environment/visibility.h"

namespace {

// Tells its place while `answers` is set and notes the damage it takes.
class BurningEntity : public qzEntity {
  QZ_DECLARE_TYPE(BurningEntity)

 public:
  // Also claims the two messages handled below, leaving other ids to the base class.
  bool CanHandle(int32_t id) override {
    return id == qzOrientationMessage.id || id == qzDamageMessageMessage.id || qzEntity::CanHandle(id);
  }
  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t extra) override {
    if (id == qzOrientationMessage.id) {
      // Returns 0 without touching the caller's struct, so whatever it held before the call stays
      // in it.
      if (!answers) return 0;
      auto* where = static_cast<qzOrientation*>(data);
      where->position = position;
      where->rotation = rotation;
      return 1;
    }
    if (id == qzDamageMessageMessage.id) {
      // Stores a copy, so the tests can read the amounts and sources after the sender's message is
      // gone.
      damage.push_back(*static_cast<qzDamageMessage*>(data));
      return 1;
    }
    return qzEntity::HandleMessage(id, data, size, extra);
  }

  bool answers = true;
  qzVector3 position;
  qzQuaternion rotation;
  std::vector<qzDamageMessage> damage;
};

class FireTest : public EffectsTest {
 protected:
  // The entity joins the scene at once; the tests then hand its id, not its pointer, to
  // qzFire::Create.
  BurningEntity* Burning() {
    auto* entity = new BurningEntity;
    Scene().AddEntity(entity);
    return entity;
  }
  // Drives this one fire directly with a chosen step. The scene does not step, so only what the
  // fire itself does in its update shows in the results.
  void Update(qzFire* fire, float dt) {
    qzUpdate update{dt};
    fire->Update(&update);
  }
};

TEST_F(FireTest, AOneSecondFireEmitsAboutTenHalfAlphaParticlesAndThenGoesToThePool) {
  qzFire* fire = qzFire::Create(0, 0, qzVector3(1.0f, 2.0f, 3.0f), 1.0f, 0.0f);
  ASSERT_EQ(fire->GetScene(), session->Scene());
  int updates = 0;
  // The cap of 200 ends the loop even if the fire never leaves the scene.
  while (fire->GetScene() && updates < 200) {
    Update(fire, kStep);
    ++updates;
  }
  // One second at 75 updates a second, with one update either way for float rounding in the summed
  // steps.
  EXPECT_NEAR(updates, 75, 1);
  const qzParticleList& live = qzShared.fireMaker->Live();
  EXPECT_NEAR(static_cast<double>(live.size()), 10.0, 1.0);
  for (const auto& p : live) {
    EXPECT_EQ(p->position, qzVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(p->colour.a, 0.5f);
    EXPECT_GE(p->velocity.y, 5.0f);
    EXPECT_LE(p->velocity.y, 35.0f);
  }
  ASSERT_EQ(qzFire::Pool().size(), 1u);
  EXPECT_EQ(qzFire::Create(0, 0, qzVector3(), 1.0f, 0.0f), fire) << "the pool's last fire comes back";
}

TEST_F(FireTest, AFireDamagesItsEntityAtItsRateOnBehalfOfTheAttacker) {
  BurningEntity* victim = Burning();
  BurningEntity* attacker = Burning();
  qzFire* fire = qzFire::Create(attacker->GetId(), victim->GetId(), qzVector3(), 5.0f, 2.0f);
  Update(fire, 0.5f);
  ASSERT_EQ(victim->damage.size(), 1u);
  // Here 2.0 x 0.5 x 10 = 10.
  EXPECT_EQ(victim->damage[0].amount, 10.0f) << "rate x step x 10";
  EXPECT_EQ(victim->damage[0].source, attacker);
  EXPECT_EQ(victim->damage[0].kind, 0);
}

// The fire keeps its place on the entity; an entity that did not tell its
// place at creation is never followed, and one that stops telling leaves
// the fire where it was last seen rather than at its frame's origin.
TEST_F(FireTest, AFireFollowsOnlyAnEntityThatAnsweredAndKeepsItsLastPlace) {
  BurningEntity* car = Burning();
  car->position = qzVector3(100.0f, 0.0f, 0.0f);
  // With a quarter turn about y, the fire's world offset of (0, 5, 10) lies along the car's own x
  // axis, not its z. The checks after the move to x = 200 therefore hold only if the offset is
  // turned into the car's frame at creation and back again when read.
  car->rotation = qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), 1.5707964f);
  qzFire* onCar = qzFire::Create(0, car->GetId(), qzVector3(100.0f, 5.0f, 10.0f), 30.0f, 0.0f);
  EXPECT_TRUE(onCar->onEntity);

  BurningEntity* silent = Burning();
  silent->answers = false;
  qzFire* onSilent = qzFire::Create(0, silent->GetId(), qzVector3(7.0f, 8.0f, 9.0f), 30.0f, 0.0f);
  EXPECT_FALSE(onSilent->onEntity);
  // Answering now comes too late: whether a fire follows its entity was settled in Create.
  silent->answers = true;
  silent->position = qzVector3(500.0f, 0.0f, 0.0f);
  EXPECT_EQ(onSilent->WorldPosition(), qzVector3(7.0f, 8.0f, 9.0f));

  car->position = qzVector3(200.0f, 0.0f, 0.0f);
  // This call must come before the car goes silent: no update runs here, so it is what lets the
  // fire see the car at x = 200.
  const qzVector3 moved = onCar->WorldPosition();
  EXPECT_NEAR(moved.x, 200.0f, 1e-3f);
  EXPECT_NEAR(moved.y, 5.0f, 1e-3f);
  EXPECT_NEAR(moved.z, 10.0f, 1e-3f);
  car->answers = false;
  const qzVector3 kept = onCar->WorldPosition();
  EXPECT_NEAR(kept.x, 200.0f, 1e-3f) << "not the frame's origin";
  EXPECT_NEAR(kept.z, 10.0f, 1e-3f);
}

TEST_F(FireTest, AResetRecyclesFiresAndTheyAlwaysAnswerTheVisibilityTest) {
  qzFire* fire = qzFire::Create(0, 0, qzVector3(), 10.0f, 0.0f);
  qzVisTest test;
  // Both fields start at 0, so the ones checked below can only come from the fire's answer.
  test.answered = 0;
  test.visible = 0;
  fire->OnVisTest(&test);
  EXPECT_EQ(test.answered, 1);
  EXPECT_EQ(test.visible, 1);
  GameReset();
  EXPECT_EQ(fire->GetScene(), nullptr);
  EXPECT_EQ(qzFire::Pool().back(), fire);
  // The reset has already pooled the fire. A second entry would let two later Create calls return
  // the same object.
  fire->Recycle(nullptr);
  EXPECT_EQ(qzFire::Pool().size(), 1u) << "a fire out of the scene is not pooled twice";
}

TEST_F(FireTest, AHugeStepEmitsABoundedNumberOfParticles) {
  // With an endless lifetime no finite step can use the fire up, so the huge step tests emission
  // alone.
  qzFire* fire = qzFire::Create(0, 0, qzVector3(), std::numeric_limits<float>::infinity(), 0.0f);
  Update(fire, 1e30f);
  EXPECT_LE(qzShared.fireMaker->Live().size(), 1000u);
  // NaN compares false with everything and a negative step runs time backwards; neither may take
  // the fire out of the scene.
  Update(fire, std::numeric_limits<float>::quiet_NaN());
  Update(fire, -5.0f);
  EXPECT_EQ(fire->GetScene(), session->Scene());
}

}  // namespace
