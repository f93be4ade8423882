// Bad input to the projectiles and explosions: no owner, a target of 0, gone
// or the shooter itself, zero and non-finite vectors, steps of 0 and below,
// a thousand blasts at once and a bullet starting inside a geom. Nothing may
// crash; what is not a number is not made, with one warning per class.
#include <functional>
#include <limits>

#include "effects/projectiles/airstrike.h"
#include "effects/projectiles/bullet.h"
#include "effects/projectiles/missile.h"
#include "tests/effects/projectile_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using ProjectileBadInputTest = ProjectileTest;

constexpr float kInf = std::numeric_limits<float>::infinity();

// Zero vectors, missing owners and targets that are gone or the shooter itself still make an
// object; a NaN or an infinity in a place, speed, damage or fuse makes none. The objects made are
// then stepped, since bad values may do harm only in a later update.
TEST_F(ProjectileBadInputTest, NothingCrashesAndWhatIsNotANumberIsNotMade) {
  // Centred at y = 10 with half sizes of 10, the box spans y 0 to 20, so the bullets placed at (0,
  // 10, 0) start at its very middle.
  TestTarget* shooter = AddTarget(qzVector3(0, 10, 0), {10, 10, 10}, true);
  // One bad component is enough: nan and inf are ordinary numbers in the other two.
  const qzVector3 zero, nan(kNaN, 0, 0), inf(0, kInf, 0), up(0, 1, 0);
  const int32_t gone = 0x7FFFFF00;
  // The object is made when the row is called, not when the table is built, so the log capture
  // created in between sees the warnings.
  struct Row {
    const char* what;
    std::function<bool()> make;  // true when something was made
    bool made;
  };
  const std::vector<Row> rows = {
      {"a bullet with no owner along a zero line",
       [&] { return qzBullet::Create(nullptr, zero, zero, true, 1) != nullptr; }, true},
      {"a bullet starting inside its shooter",
       [&] { return qzBullet::Create(&shooter->box, qzVector3(0, 10, 0), up, false, 1) != nullptr; }, true},
      {"a bullet starting inside another geom",
       [&] { return qzBullet::Create(nullptr, qzVector3(0, 10, 0), qzVector3(1, 0, 0), false, 1) != nullptr; }, true},
      {"a bullet from nowhere", [&] { return qzBullet::Create(nullptr, nan, up, false, 1) != nullptr; }, false},
      {"a bullet of endless damage", [&] { return qzBullet::Create(nullptr, up, up, false, kInf) != nullptr; }, false},
      {"a grenade thrown at no speed",
       [&] { return qzGrenade::Create(nullptr, qzVector3(50, 50, 50), zero, 0) != nullptr; }, true},
      {"a grenade thrown endlessly fast", [&] { return qzGrenade::Create(nullptr, up, inf, 5) != nullptr; }, false},
      {"a mine with a fuse that is not a number", [&] { return qzMine::Create(nullptr, up, up, kNaN) != nullptr; },
       false},
      {"a missile aimed along a zero line",
       [&] { return qzMissile::Create(nullptr, zero, zero, qzVector3(0, 300, 0), zero, 0) != nullptr; }, true},
      {"a missile at a gone target",
       [&] { return qzMissile::CreateTargeted(nullptr, qzVector3(0, 300, 0), up, 100, gone) != nullptr; }, true},
      {"a rocket at its own launcher",
       [&] {
         // The launcher's own box is the owner and its own id the target.
         return qzRocket::CreateTargeted(&shooter->box, qzVector3(0, 300, 0), up, 0, shooter->GetId()) != nullptr;
       },
       true},
      {"a rocket of endless speed", [&] { return qzRocket::Create(nullptr, zero, up, zero, up, kInf) != nullptr; },
       false},
      {"an air strike on target 0", [&] { return qzAirstrike::Create(nullptr, 0) != nullptr; }, true},
      {"an air strike on its own shooter",
       [&] { return qzAirstrike::Create(&shooter->box, shooter->GetId()) != nullptr; }, true},
      {"a blast facing nowhere", [&] { return qzExplosion::Create(nullptr, up, zero, 2, gone) != nullptr; }, true},
      {"a blast at no place", [&] { return qzExplosion::Create(shooter, inf, up, 0, 0) != nullptr; }, false},
  };
  LogCapture log;
  for (const Row& row : rows) EXPECT_EQ(row.make(), row.made) << row.what;
  // Twenty steps of each length. At 0 and below the physics stands still but the update message is
  // still sent, so the handlers meet those lengths themselves; the last round shows that normal
  // steps work afterwards.
  for (float dt : {kStep, 0.0f, -kStep, kStep}) {
    for (int i = 0; i < 20; ++i) Step(dt);
  }
  // Two more seconds at 75 Hz.
  Steps(150);
  // One warning per class, however often it is asked.
  qzBullet::Create(nullptr, nan, up, false, 1);
  // Three bullets were refused by now, two from the table and the one just above, yet the warning
  // stands once.
  EXPECT_EQ(log.Count("qzBullet:"), 1);
  EXPECT_EQ(log.Count("qzGrenade:"), 1);
  EXPECT_EQ(log.Count("qzExplosion: a blast"), 1);
  GameReset();
  EXPECT_TRUE(qzExplosion::Live().empty());
}

// There is no limit on the number of blasts, only on their sensors: of the 1000 made at once, 20
// get one and the other 980 are live without it.
TEST_F(ProjectileBadInputTest, AThousandBlastsAtOnce) {
  for (int i = 0; i < 1000; ++i) qzExplosion::Create(nullptr, qzVector3(0, 0, 0), qzVector3(0, 1, 0), i, i);
  EXPECT_EQ(qzExplosion::Live().size(), 1000u);
  size_t sensors = 0;
  // Adds 1 for a blast that has a sensor and 0 for one that has none.
  for (qzExplosion* e : qzExplosion::Live()) sensors += e->hasSensor;
  EXPECT_EQ(sensors, 20u);
  // 76 steps of 1/75 s come to just over one second, by which time the blasts, with or without a
  // sensor, must have ended.
  Steps(76);
  EXPECT_TRUE(qzExplosion::Live().empty());
  // Ended blasts leave the live list but their records stay in the pool.
  EXPECT_EQ(qzExplosion::Pool().size(), 1000u);
}

}  // namespace
