// What every pedestrian, walker or script pedestrian, owes its base, on the
// projectile tests' flat ground: a hit of all the health it has left kills
// it, and the ground stops its fall.
#include "characters/smart_ped.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "characters/ambient_ped.h"
#include "characters/script_ped.h"
#include "effects/messages/entity_messages.h"
#include "tests/characters/character_fixture.h"
#include "tests/support/step_constants.h"
#include "world/city/path_graph.h"

namespace {

constexpr float kStandingFeetY = 9.0f * qzPedestrianScale;  // above the ground at y = 0

class PedestrianBaseTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    if (HasFatalFailure()) return;
    LoadPedestrianTypes();
    type = FindPedestrianType(u"BOB");
    ASSERT_NE(type, nullptr);
    // A place of its own: the walker stands there, having nowhere to go.
    stand.position = qzVector3(0.0f, kStandingFeetY, 0.0f);
  }
  qzSmartPed* Make(bool walker) {
    if (walker) {
      auto* w = new qzAmbientPed(type);
      w->Spawn(&stand, 0.0f);
      return w;
    }
    auto* ped = new qzScriptPed(type);
    ped->Place(stand.position, qzQuaternion::Identity);
    return ped;
  }
  static void Hit(qzSmartPed& ped, float amount) {
    qzDamageMessage hit;
    hit.amount = amount;
    hit.kind = qzDamageBullet;  // taken whole by pedestrians
    ped.HandleMessage(qzDamageMessageMessage.id, &hit, sizeof hit, 0);
  }

  const qzPedestrianType* type = nullptr;
  qzPathNode stand;
};

// A hit that takes exactly the health left kills as surely as a larger one;
// one a hair smaller leaves the pedestrian standing with a sliver of health.
// Health left at exactly 0 by a pedestrian still on its feet would read as
// dead to everyone asking, while it walked on and never lay down.
TEST_F(PedestrianBaseTest, AHitOfTheHealthLeftKillsOneAHairSmallerDoesNot) {
  struct Row {
    const char* name;
    float towardsZero;  // the hit: the health left, moved this many floats towards 0 (negative: away)
    bool dies;
  };
  const Row rows[] = {{"exactly", 0, true}, {"a hair under", 1, false}, {"a hair over", -1, true}};
  for (bool walker : {true, false}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(walker ? "walker, " : "script pedestrian, ") + row.name);
      qzSmartPed* ped = Make(walker);
      // A first hit leaves a health no round number.
      Hit(*ped, 10.3f);
      const float left = ped->health;
      ASSERT_GT(left, 0.0f);
      float amount = left;
      for (int i = 0; i < std::abs(static_cast<int>(row.towardsZero)); ++i)
        amount = std::nextafter(amount, row.towardsZero > 0 ? 0.0f : 1e9f);
      Hit(*ped, amount);
      EXPECT_EQ(ped->state == qzSmartPed::kDead, row.dies);
      if (row.dies) {
        EXPECT_EQ(ped->health, 0.0f);
      } else {
        EXPECT_GT(ped->health, 0.0f);
        EXPECT_FALSE(ped->IsDead());
      }
      Scene().DeleteEntity(ped);
    }
  }
}

// Knocked into falling on flat ground, a walker lands and stays on it: the
// floor takes its fall speed down each step, so the speed never builds up
// and the body never sinks through the ground.
TEST_F(PedestrianBaseTest, AFallingWalkerOnFlatGroundKeepsItsFeetAtGroundHeight) {
  qzSmartPed* walker = Make(true);
  ASSERT_EQ(walker->state, qzSmartPed::kIdle);
  // Dropped from a little above its standing height.
  walker->SetPosition(stand.position + qzVector3(0.0f, 5.0f, 0.0f));
  walker->BeginPhysics();
  Run(1.0f);  // landed
  float fastest = 0.0f, lowest = 1e9f, highest = -1e9f;
  for (int step = 0; step < 2 * 75; ++step) {
    Step();
    ASSERT_TRUE(walker->physicsMode);
    fastest = std::max(fastest, walker->fallSpeed);
    lowest = std::min(lowest, walker->GetPosition().y);
    highest = std::max(highest, walker->GetPosition().y);
  }
  EXPECT_NEAR(lowest, kStandingFeetY, 1.0f);
  EXPECT_NEAR(highest, kStandingFeetY, 1.0f);
  // Each landing sets it to 10; a step's gravity adds 275 / 75 before the next.
  EXPECT_LE(fastest, 10.0f + 275.0f * kStep + 1e-3f);
}

}  // namespace
