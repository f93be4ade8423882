// Missiles, rockets and the air strike on the test ground: the speed-up, the
// homing and its limits, the direct hit, the fuel, one blast per projectile,
// the engine loop, and the bombs around a target.
#include "effects/projectiles/missile.h"

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "effects/projectiles/airstrike.h"
#include "effects/projectiles/bullet.h"
#include "engine/sound/sound_instance.h"
#include "tests/effects/projectile_fixture.h"

namespace {

class MissileTest : public ProjectileTest {
 protected:
  TestTarget* Floating(const qzVector3& at, const qzVector3& velocity) {
    TestTarget* target = AddTarget(at, {10, 10, 10}, true);
    target->body->DisableGravity();
    target->body->SetLinearVel(velocity);
    return target;
  }
  static float Alignment(const qzHomingProjectile* p, const qzVector3& towards) {
    qzVector3 d = towards - const_cast<qzHomingProjectile*>(p)->sphere.GetPosition();
    d.Normalize();
    return Dot(d, p->direction);
  }
};

TEST_F(MissileTest, AMissileFromRestHasAbout907UnitsASecondAfterOneSecond) {
  qzMissile* missile =
      qzMissile::Create(nullptr, qzVector3(0, 100, 0), qzVector3(0, 1, 0), qzVector3(0, 100, 0), qzVector3(0, 1, 0), 0);
  ASSERT_NE(missile, nullptr);
  Steps(75);
  EXPECT_NEAR(missile->speed, 5000.0f * (1.0f - std::pow(1.0f - 0.2f * kStep, 75.0f)), 0.05f);
  EXPECT_NEAR(missile->speed, 907.0f, 1.0f);
  EXPECT_NEAR(missile->direction.y, 1.0f, 1e-5f) << "it stays on its aim line";
}

TEST_F(MissileTest, AMissileHitsACrossingTarget) {
  TestTarget* launcher = AddTarget(qzVector3(-40, 30, 0), {5, 5, 5}, false);
  TestTarget* target = Floating(qzVector3(300, 40, -250), qzVector3(0, 0, 120));
  qzMissile* missile =
      qzMissile::CreateTargeted(&launcher->box, qzVector3(0, 40, 0), qzVector3(1, 0, 0), 0.0f, target->GetId());
  for (int i = 0; i < 300 && missile->GetScene(); ++i) {
    target->body->SetLinearVel(qzVector3(0, 0, 120));
    Step();
  }
  ASSERT_EQ(missile->GetScene(), nullptr);
  ASSERT_EQ(target->damage.size(), 1u) << "the direct hit; the blast's own damage comes in later updates";
  EXPECT_EQ(target->damage[0].amount, 10500.0f);
  EXPECT_EQ(target->damage[0].kind, qzDamageExplosion);
  EXPECT_EQ(target->damage[0].source, launcher);
  EXPECT_EQ(Played("MISSILE_EXPLOSION1.WAV"), 1);
  ASSERT_EQ(qzExplosion::Live().size(), 1u);
  EXPECT_EQ(qzExplosion::Live()[0]->attached, target->GetId());
  EXPECT_FALSE(missile->loop && missile->loop->IsPlaying()) << "the engine loop stops with the release";
}

TEST_F(MissileTest, HomingEdgeCases) {
  // A target that stops answering: the aim becomes (0, 5, 0).
  qzMissile* lost = qzMissile::CreateTargeted(nullptr, qzVector3(0, 300, 600), qzVector3(1, 0, 0), 500.0f, 424242);
  Steps(30);
  EXPECT_GT(Alignment(lost, qzVector3(0, 5, 0)), 0.95f);
  GameReset();

  // A rocket whose target is behind it flies straight on; a missile turns.
  TestTarget* behind = AddTarget(qzVector3(-400, 300, 300), {10, 10, 10}, false);
  qzRocket* rocket =
      qzRocket::CreateTargeted(nullptr, qzVector3(0, 300, 0), qzVector3(1, 0, 0), 500.0f, behind->GetId());
  qzMissile* missile =
      qzMissile::CreateTargeted(nullptr, qzVector3(0, 300, -50), qzVector3(1, 0, 0), 500.0f, behind->GetId());
  Steps(10);
  EXPECT_EQ(rocket->direction, qzVector3(1, 0, 0));
  EXPECT_LT(missile->direction.x, 0.9f);
  EXPECT_GT(missile->direction.z, 0.3f);
  GameReset();

  // Untargeted, it steers back onto its aim line.
  qzRocket* off = qzRocket::Create(nullptr, qzVector3(0, 300, 0), qzVector3(1, 0, 0), qzVector3(0, 300, 40),
                                   qzVector3(1, 0, 0), 500.0f);
  Steps(60);
  EXPECT_LT(off->sphere.GetPosition().z, 38.0f);
  EXPECT_LT(off->direction.z, 0.0f) << "heading back towards the line";
  GameReset();
}

TEST_F(MissileTest, AMissilePassesMarkedGeomsAndItsLauncherARocketDoesNot) {
  struct Row {
    bool rocket;
    uint32_t category;
    bool launcherInTheWay;
    size_t hits;
  };
  const Row rows[] = {{false, 0x1204, false, 0}, {true, 0x1204, false, 1}, {false, 0x204, true, 0}};
  for (const Row& row : rows) {
    TestTarget* wall = Floating(qzVector3(150, 300, 0), qzVector3());
    wall->box.SetCategoryBits(row.category);
    qzPhysicsGeom* owner = row.launcherInTheWay ? &wall->box : nullptr;
    if (row.rocket) qzRocket::CreateTargeted(owner, qzVector3(0, 300, 0), qzVector3(1, 0, 0), 3000.0f, 0);
    else qzMissile::CreateTargeted(owner, qzVector3(0, 300, 0), qzVector3(1, 0, 0), 3000.0f, 0);
    Steps(8);
    size_t hits = 0;
    for (const qzDamageMessage& d : wall->damage) hits += d.amount == 50.0f || d.amount == 10500.0f;
    EXPECT_EQ(hits, row.hits) << row.rocket << " " << row.category;
    GameReset();
    Scene().DeleteEntity(wall);
  }
}

TEST_F(MissileTest, FuelRunsOutBetweenFourAndAHalfAndFiveAndAHalfSeconds) {
  qzMissile* missile =
      qzMissile::Create(nullptr, qzVector3(0, 100, 0), qzVector3(0, 1, 0), qzVector3(0, 100, 0), qzVector3(0, 1, 0), 0);
  EXPECT_GE(missile->fuel, 4.5f);
  EXPECT_LE(missile->fuel, 5.5f);
  int out = 0;
  for (int u = 1; u <= 420 && !out; ++u) {
    Step();
    if (!missile->GetScene()) out = u;
  }
  EXPECT_GE(out, 337);
  EXPECT_LE(out, 414);
  ASSERT_EQ(qzExplosion::Live().size(), 1u);
  EXPECT_EQ(qzExplosion::Live()[0]->attached, 0);
  EXPECT_GT(qzExplosion::Live()[0]->position.y, 1000.0f) << "it went off in the air, facing up";
}

// The fuel step used to set off a projectile that a contact had already set
// off in the same update, so one missile made two blasts. A projectile that
// has exploded is left alone by the fuel step.
TEST_F(MissileTest, AMissileThatHitsAsItsFuelRunsOutExplodesOnce) {
  qzMissile* missile = qzMissile::Create(nullptr, qzVector3(295, 20, 0), qzVector3(1, 0, 0), qzVector3(295, 20, 0),
                                         qzVector3(1, 0, 0), 0);
  missile->fuel = 0.001f;
  Step();
  EXPECT_EQ(missile->GetScene(), nullptr);
  EXPECT_EQ(qzExplosion::Live().size(), 1u);
  EXPECT_EQ(Played("MISSILE_EXPLOSION1.WAV"), 1);
}

TEST_F(MissileTest, AnAirStrikeBombsAroundItsTargetAndDropsIntoThePitAtTheTargetsHeight) {
  // A target without a body, so the blasts do not push it about.
  TestTarget* target = AddTarget(qzVector3(600, 50, 0), {10, 10, 10}, false);
  qzAirstrike* strike = qzAirstrike::Create(nullptr, target->GetId());
  int first = 0;
  for (int u = 1; u <= 15 * 75 + 2; ++u) {
    Step();
    if (!first && Played("AIRSTRIKE_EXPLOSION1.WAV")) first = u;
  }
  // Where each blast was heard is where it went off.
  std::vector<qzVector3> bombs;
  ASSERT_EQ(audio->played.size(), audio->positions.size()) << "only blasts were played";
  for (size_t i = 0; i < audio->played.size(); ++i)
    if (audio->played[i] == "AIRSTRIKE_EXPLOSION1.WAV") bombs.push_back(audio->positions[i]);
  EXPECT_GE(first, 75);
  EXPECT_LE(first, 151);
  EXPECT_EQ(strike->GetScene(), nullptr);
  EXPECT_EQ(qzAirstrike::Pool().back(), strike);
  ASSERT_GE(bombs.size(), 10u);
  int inThePit = 0;
  for (const qzVector3& b : bombs) {
    const float dx = b.x - 600.0f, dz = b.z;
    EXPECT_LE(std::sqrt(dx * dx + dz * dz), 250.01f);
    const bool overThePit = b.x > 500.0f && b.x < 700.0f && b.z > -100.0f && b.z < 100.0f;
    if (overThePit) {
      ++inThePit;
      EXPECT_EQ(b.y, 50.0f) << "no ground within 1000 below: the blast stays at the target's height";
    } else {
      EXPECT_NEAR(b.y, 0.0f, 1e-2f);
    }
  }
  EXPECT_GT(inThePit, 0);
}

// Leaves a missile, a rocket, a bullet and an air strike in their pools
// (made with no session, each goes straight there) and ends the program: 0
// when each waits there.
void PoolOneOfEachAndEnd() {
  g_gameSession = nullptr;
  const qzVector3 at(0, 100, 0), up(0, 1, 0);
  const bool made = qzMissile::Create(nullptr, at, up, at, up, 0.0f) &&
                    qzRocket::Create(nullptr, at, up, at, up, 0.0f) && qzBullet::Create(nullptr, at, up, false, 1.0f) &&
                    qzAirstrike::Create(nullptr, 0);
  const bool pooled = qzMissile::PoolList().size() == 1 && qzRocket::PoolList().size() == 1 &&
                      qzBullet::Pool().size() == 1 && qzAirstrike::Pool().size() == 1;
  std::exit(made && pooled ? 0 : 2);
}

// The game never ends its session, so a projectile that was spent (back in
// its pool) when the program ends is held by nothing but the pool's list
// once that goes. The list must free it then, or the leak check at exit fails
// the game. The program ends in a process of its own, whose exit code is the
// check's.
TEST_F(MissileTest, SpentProjectilesStillPooledAtExitAreFreed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(PoolOneOfEachAndEnd(), testing::ExitedWithCode(0), "");
}

// The seeker rates what it touches, looking from (0, 0, 0) along +z: only
// living targets of some weight within its narrow cone, ranked by how squarely
// they lie ahead unless the better-placed one weighs more; it never pushes.
TEST_F(MissileTest, TheTargetSeekerRanksWhatItTouches) {
  qzTargetSeeker seeker;
  seeker.forward = qzVector3(0, 0, 1);
  struct Case {
    const char* name;
    qzVector3 at;
    float health, weight;
  };
  const Case cases[] = {
      {"ahead", {0, 0, 100}, 100, 1},           // horizontal 1, alignment 1
      {"right", {30, 0, 100}, 100, 1},          // 0.958: after "ahead"
      {"above", {0, 60, 100}, 100, 1},          // alignment 0.857, horizontal 1: before "right"
      {"too far right", {60, 0, 100}, 100, 1},  // 0.857, out of the cone
      {"too high", {0, 70, 100}, 100, 1},       // alignment 0.819, out of the cone
      {"dead", {0, 0, 50}, 0, 1},
      {"weightless", {0, 0, 60}, 100, 0},
      {"heavy", {20, 0, 100}, 100, 2},     // 0.981: before "right", not before the squarer ones
      {"light", {10, 0, 100}, 100, 0.5f},  // 0.995, yet ahead of none that weighs more: last
  };
  std::vector<TestTarget*> targets;
  for (const Case& c : cases) {
    TestTarget* target = AddTarget(c.at, {1, 1, 1}, false);
    target->health = c.health;
    target->targetWeight = c.weight;
    targets.push_back(target);
    qzContactInfo contact;
    contact.ownGeom = &seeker;
    contact.otherGeom = &target->box;
    seeker.HandleMessage(qzContactMessage.id, &contact, static_cast<int32_t>(sizeof contact), 0);
    EXPECT_EQ(contact.accept, 0) << c.name;
    EXPECT_EQ(contact.proceed, 0) << c.name;
  }
  const auto id = [&](const char* name) {
    for (size_t i = 0; i < std::size(cases); ++i)
      if (std::string(cases[i].name) == name) return targets[i]->GetId();
    return 0;
  };
  std::vector<int32_t> order;
  for (const qzSeekerCandidate& c : seeker.candidates) order.push_back(c.entity);
  EXPECT_EQ(order, (std::vector<int32_t>{id("ahead"), id("above"), id("heavy"), id("right"), id("light")}));
  ASSERT_FALSE(seeker.candidates.empty());
  const qzSeekerCandidate& first = seeker.candidates[0];
  EXPECT_FLOAT_EQ(first.distanceSq, 10000.0f);
  EXPECT_FLOAT_EQ(first.alignment, 1.0f);
  EXPECT_FLOAT_EQ(first.targetWeight, 1.0f);
}

}  // namespace
