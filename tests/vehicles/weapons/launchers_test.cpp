// The air strike, missile and rocket launchers and the mine dropper on a
// real car over the projectile tests' ground: which projectiles each request
// makes, from where, and when a launcher refuses.
#include "vehicles/weapons/launchers.h"

#include <algorithm>
#include <cmath>

#include "effects/projectiles/airstrike.h"
#include "effects/projectiles/grenade.h"
#include "effects/projectiles/missile.h"
#include "engine/maths/matrix.h"
#include "tests/support/log_capture.h"
#include "tests/vehicles/weapons/weapon_fixture.h"
#include "vehicles/weapons/flamer.h"
#include "vehicles/weapons/minigun.h"

namespace {

// Delivers a fire command straight to the weapon's message handler as a body of four bytes,
// passing by the trigger and its button flags.
void Command(qzCarWeapon& weapon, int32_t command) { weapon.HandleMessage(qzCarWeaponFireMessage.id, &command, 4, 0); }

// The car turned a quarter about y, so mount points must be rotated.
qzQuaternion QuarterTurn() { return qzQuaternion(0.0f, std::sin(0.7853982f), 0.0f, std::cos(0.7853982f)); }

}  // namespace

using LaunchersTest = WeaponTest;

// The four shots are made without a step between them, so the rockets still stand at their launch
// points when compared, and every tube is still reloading when a fifth is asked for.
TEST_F(LaunchersTest, RocketsLeaveTheTubesInTurnAndAReloadingTubeKeepsTheTurn) {
  car->SetPlacement(qzVector3(0.0f, 0.0f, 0.0f), QuarterTurn(), qzVector3());
  auto* rocket = static_cast<qzCarRocket*>(GiveRocketItem(car, 0));
  ASSERT_EQ(rocket->rocketsLeft, 8) << "two per tube";
  EXPECT_FLOAT_EQ(rocket->AmmoFraction(), 1.0f);
  // Three ways to ask, each taking the next tube.
  rocket->Trigger(false, true, false, false);
  Command(*rocket, 0);
  rocket->Fire();
  rocket->Trigger(true, true, false, false);
  std::vector<qzRocket*> flying = InScene<qzRocket>();
  ASSERT_EQ(flying.size(), 4u);
  qzMatrix r;
  QuarterTurn().ToMatrix(r);
  qzVector3 body;
  car->GetPosition(body);
  for (size_t tube = 0; tube < 4; ++tube) {
    // The mount point is given in the car's own axes, so it is turned by the car's rotation before
    // the car's position is added.
    const qzVector3 expected = body + type->rockets[tube].point.TransformNormal(r);
    bool found = false;
    // Each tube looks through all the rockets, because the order in which the scene lists them
    // need not be the order of firing.
    for (qzRocket* one : flying) found |= (one->sphere.GetPosition() - expected).Length() < 0.01f;
    EXPECT_TRUE(found) << "tube " << tube;
  }
  EXPECT_EQ(Played("ROCKET_START.WAV"), 4);

  // Four shots over four tubes bring the turn back to tube 0. A refused shot must leave both the
  // turn and the ammunition as they were: 4 shots fired and 8 - 4 = 4 rockets left.
  rocket->Fire();
  EXPECT_EQ(InScene<qzRocket>().size(), 4u) << "tube 0 fired less than 1 s ago";
  EXPECT_EQ(rocket->shotsFired, 4) << "the turn stays with tube 0";
  EXPECT_EQ(rocket->rocketsLeft, 4);
  // A second is 75 steps, so 76 take tube 0 just past its reload time.
  Steps(76);
  rocket->Fire();
  EXPECT_EQ(rocket->shotsFired, 5) << "reloaded after a second";
}

TEST_F(LaunchersTest, RocketAmmunitionNeverLooksUnlimited) {
  auto* rocket = static_cast<qzCarRocket*>(GiveRocketItem(car, 0));
  // Spent without an update in between: the car has not dropped it yet.
  for (int i = 0; i < 8; ++i) {
    // Waiting more than a second before each command keeps a reloading tube from refusing it, so
    // eight commands spend all eight rockets. No step follows the last one, which is why the
    // launcher can still be examined at 0.
    Steps(76);
    Command(*rocket, 1);
  }
  EXPECT_EQ(rocket->rocketsLeft, 0);
  EXPECT_EQ(rocket->AmmoFraction(), 0.0f);
  const size_t before = rocket->shotsFired;
  rocket->Trigger(false, true, false, false);
  EXPECT_EQ(static_cast<size_t>(rocket->shotsFired), before) << "the button needs rockets";
  Command(*rocket, 1);
  // The scripted shot moves the turn on but takes nothing from the count, which would otherwise go
  // from 0 to -1.
  EXPECT_EQ(static_cast<size_t>(rocket->shotsFired), before + 1) << "a script may still fire";
  EXPECT_EQ(rocket->rocketsLeft, 0) << "and the count stays at 0";
  EXPECT_EQ(rocket->AmmoFraction(), 0.0f);

  // A car type without tubes has nothing to fire: the car drops the launcher.
  type->rockets.clear();
  qzCar* bare = MakeCar(qzVector3(200.0f, 0.0f, 0.0f), true);
  auto* empty = static_cast<qzCarRocket*>(GiveRocketItem(bare, 0));
  // The full load is two rockets per tube, so without tubes it is 0 and a division by it would
  // give no usable number. The fraction has to come out as plain 0, since that is what makes the
  // car drop the launcher at the next step.
  EXPECT_EQ(empty->AmmoFraction(), 0.0f);
  Step();
  EXPECT_EQ(bare->Weapon(), nullptr);
}

TEST_F(LaunchersTest, CommandsAndTargetsOfEachKind) {
  driver->aim.target = 0;
  driver->aimTargetCopy = 0;
  // Command 0 leaves the air strike and the mine alone; the launchers fire on any.
  auto* strike = static_cast<qzCarAirStrike*>(GiveAirStrikeItem(car, 1));
  Command(*strike, 0);
  EXPECT_FALSE(strike->used);
  EXPECT_TRUE(InScene<qzAirstrike>().empty());
  Command(*strike, 1);
  ASSERT_EQ(InScene<qzAirstrike>().size(), 1u);
  EXPECT_EQ(InScene<qzAirstrike>()[0]->target, car->GetId()) << "no target: the car itself";
  EXPECT_EQ(strike->AmmoFraction(), 0.0f);

  auto* mine = static_cast<qzCarMine*>(GiveMineItem(car, 1));
  Command(*mine, 0);
  EXPECT_EQ(mine->minesLeft, 9);
  Command(*mine, 1);
  EXPECT_EQ(mine->minesLeft, 8);

  // A strikeTarget of -1 stands for the car's own id, which is known only at run time. The other
  // columns hold the expected target as it is.
  struct {
    int32_t target, copy, strikeTarget, missileTarget, rocketTarget;
  } const rows[] = {
      {0, 0, -1, 0, 0},      // the strike falls back to the car
      {55, 0, 55, 55, 55},   // the aim target
      {55, 66, 66, 66, 55},  // the second copy first, but not for the rocket
  };
  for (const auto& row : rows) {
    driver->aim.target = row.target;
    driver->aimTargetCopy = row.copy;
    // What earlier shots left in the scene is released first, so the size of 1 and the back()
    // below can only mean this row's projectiles. InScene returns a list of its own, so releasing
    // entities while walking it does not disturb the loop.
    for (qzAirstrike* s : InScene<qzAirstrike>()) s->Release(nullptr);
    for (qzMissile* m : InScene<qzMissile>()) m->Release(nullptr);
    static_cast<qzCarAirStrike*>(GiveAirStrikeItem(car, 0))->Fire();
    ASSERT_EQ(InScene<qzAirstrike>().size(), 1u);
    EXPECT_EQ(InScene<qzAirstrike>()[0]->target, row.strikeTarget < 0 ? car->GetId() : row.strikeTarget);
    auto* missile = static_cast<qzCarMissile*>(GiveMissileItem(car, 0));
    Command(*missile, 0);
    EXPECT_TRUE(missile->used);
    ASSERT_FALSE(InScene<qzMissile>().empty());
    EXPECT_EQ(InScene<qzMissile>().back()->target, row.missileTarget);
    auto* rocket = static_cast<qzCarRocket*>(GiveRocketItem(car, 0));
    rocket->Fire();
    ASSERT_FALSE(InScene<qzRocket>().empty());
    bool seen = false;
    for (qzRocket* one : InScene<qzRocket>()) seen |= one->target == row.rocketTarget;
    EXPECT_TRUE(seen) << row.target << " " << row.copy;
    // The rockets go at the end of the row, or one from an earlier row could satisfy the search
    // for this row's target.
    for (qzRocket* one : InScene<qzRocket>()) one->Release(nullptr);
  }
}

TEST_F(LaunchersTest, LaunchersNeedADriverAndTheMissileAimsNoLowerThanTheRoad) {
  // MakeCar writes the fixture's driver pointer only when it makes a driver, so driver still
  // belongs to the first car and its aim can be changed below.
  qzCar* driverless = MakeCar(qzVector3(200.0f, 0.0f, 0.0f), false);
  static_cast<qzCarMissile*>(GiveMissileItem(driverless, 0))->Fire();
  static_cast<qzCarRocket*>(GiveRocketItem(driverless, 0))->Fire();
  EXPECT_TRUE(InScene<qzMissile>().empty());
  EXPECT_TRUE(InScene<qzRocket>().empty());

  // The driver aims straight down. The launch raises the y part from -1 to -0.01, and this is
  // checked twice: in the filled record and on the missile that flies.
  driver->aim.direction = qzVector3(0.0f, -1.0f, 0.0f);
  auto* missile = static_cast<qzCarMissile*>(GiveMissileItem(car, 0));
  qzLaunchRecord record;
  ASSERT_TRUE(qzFillLaunchRecord(*car, 0, record));
  EXPECT_FLOAT_EQ(record.aimDirection.y, -0.01f);
  missile->Fire();
  ASSERT_EQ(InScene<qzMissile>().size(), 1u);
  EXPECT_FLOAT_EQ(InScene<qzMissile>()[0]->aimDirection.y, -0.01f);
  EXPECT_EQ(Played("MISSILE_START.WAV"), 1);
}

TEST_F(LaunchersTest, AWreckLaunchesItsLastGaspOnlyWhereTheGameIsDecided) {
  auto* missile = static_cast<qzCarMissile*>(GiveMissileItem(car, 0));
  // A car carries one weapon at a time, so the rocket launcher needs a second car. From here on
  // driver points to that car's driver, not the first one's.
  qzCar* other = MakeCar(qzVector3(200.0f, 0.0f, 0.0f), true);
  auto* rocket = static_cast<qzCarRocket*>(GiveRocketItem(other, 0));
  car->health = 0.0f;
  other->health = 0.0f;
  Step();
  EXPECT_EQ(InScene<qzMissile>().size(), 1u) << "the missile leaves the wreck";
  EXPECT_EQ(InScene<qzRocket>().size(), 1u) << "one rocket";
  // The launcher held 8 rockets, yet one leaves and the other seven are lost with the wreck.
  EXPECT_EQ(rocket->rocketsLeft, 0) << "and the launcher is empty";
  // The wrecks are stepped further to show that the last shot is made once and not again at each
  // update.
  Steps(3);
  EXPECT_EQ(InScene<qzMissile>().size(), 1u);
  EXPECT_EQ(InScene<qzRocket>().size(), 1u);
  (void)missile;
}

TEST_F(LaunchersTest, APlayersMineBurstsOneToOneAndAQuarterSecondsAfterTheThrow) {
  car->SetPlacement(qzVector3(0.0f, 0.0f, 0.0f), QuarterTurn(), qzVector3());
  auto* mines = static_cast<qzCarMine*>(GiveMineItem(car, 0));
  EXPECT_FLOAT_EQ(mines->AmmoFraction(), 1.0f);
  // The second flag marks the press and the third the release; the mine leaves on the release.
  mines->Trigger(true, true, false, false);
  EXPECT_TRUE(InScene<qzMine>().empty()) << "a press only charges";
  mines->Trigger(false, false, true, false);
  std::vector<qzMine*> thrown = InScene<qzMine>();
  ASSERT_EQ(thrown.size(), 1u);
  // No step has run since the throw, so the fuse and the velocity read here are still the ones the
  // mine was launched with.
  EXPECT_GE(thrown[0]->fuse, 1.0f);
  EXPECT_LE(thrown[0]->fuse, 1.25f);
  qzMatrix r;
  QuarterTurn().ToMatrix(r);
  // The car faces -z, so its back is +z, turned along with the car. The dot product below then
  // gives the speed away from the tail, whichever way the car stands.
  const qzVector3 back = qzVector3(0.0f, 0.0f, 1.0f).TransformNormal(r);
  const qzVector3 v = thrown[0]->body->GetLinearVel();
  EXPECT_GE(v.y, 26.0f - 0.01f);
  EXPECT_LE(v.y, 50.0f + 0.01f);
  EXPECT_NEAR(v.x * back.x + v.z * back.z, 150.0f, 0.5f) << "backwards";
  EXPECT_EQ(Played("MINEFIRE.WAV"), 1);

  // A press and release in one input throws at once.
  mines->Trigger(false, true, true, false);
  EXPECT_EQ(mines->minesLeft, 7);
  // Nine mines less the two already thrown leave seven, and these presses use them up.
  for (int i = 0; i < 7; ++i) mines->Trigger(false, true, true, false);
  EXPECT_EQ(mines->minesLeft, 0);
  EXPECT_EQ(mines->AmmoFraction(), 0.0f);
  // A direct throw passes by the trigger, and even then the count must not fall below 0.
  mines->Throw(1.0f);
  EXPECT_EQ(mines->minesLeft, 0);
}

TEST_F(LaunchersTest, ARefusedFireMessageMakesNoShot) {
  auto* rocket = static_cast<qzCarRocket*>(GiveRocketItem(car, 0));
  auto* mine = static_cast<qzCarMine*>(GiveMineItem(car, 0));
  qzLaunchRecord record;
  ASSERT_TRUE(qzFillLaunchRecord(*car, 0, record));
  record.speed = std::nanf("");
  // This record has its full length, so it gets past the size check and is refused for its number.
  // The same bytes sent one short are refused as well.
  auto bad = EncodeLaunchRecord(record);
  LogCapture log;
  rocket->HandleMessage(qzRocketFireMessage.id, bad.data(), kLaunchRecordSize, 0);
  rocket->HandleMessage(qzRocketFireMessage.id, bad.data(), kLaunchRecordSize - 1, 0);
  auto mineBytes = EncodeMineRecord({qzVector3(), qzVector3(), 1.0f});
  // The mine's record is sound but one byte short, 59 of 60, and the command after it has 3 bytes
  // of its 4. Neither may cost a mine, so the count stays at 9.
  mine->HandleMessage(qzMineFireMessage.id, mineBytes.data(), 59, 0);
  int32_t command = 1;
  mine->HandleMessage(qzCarWeaponFireMessage.id, &command, 3, 0);
  EXPECT_TRUE(InScene<qzRocket>().empty());
  EXPECT_TRUE(InScene<qzMine>().empty());
  EXPECT_EQ(rocket->shotsFired, 0);
  EXPECT_EQ(mine->minesLeft, 9);
  // An empty scene does not tell why no shot was made, so the log is checked for the reason.
  EXPECT_TRUE(log.Saw("qzRocketFire: refused a fire message: a number that is not finite (at byte 28)"));
  EXPECT_TRUE(log.Saw("qzMineFire: refused a fire message: 59 bytes where the record has 60"));
}

TEST_F(LaunchersTest, DetachedWeaponsWaitInTheirPoolOnceAndAreTakenAgain) {
  qzCarWeapon* first = GiveMissileItem(car, 0);
  // Mounting a second weapon takes the first off the car, which is what sends the missile launcher
  // to its pool.
  qzCarWeapon* second = GiveRocketItem(car, 0);
  EXPECT_EQ(first->GetScene(), nullptr) << "replaced: out of the scene";
  EXPECT_EQ(first->hudImage, nullptr) << "a pooled weapon keeps no picture";
  EXPECT_NE(second->hudImage, nullptr) << "a mounted one keeps its own";
  EXPECT_EQ(qzCarMissile::Pool().waiting.size(), 1u);
  car->SetWeapon(nullptr);
  // Clearing the weapon again must not add the launcher to its pool a second time. A weapon listed
  // twice could be handed to two cars at once.
  car->SetWeapon(nullptr);
  EXPECT_EQ(qzCarRocket::Pool().waiting.size(), 1u);
  EXPECT_EQ(GiveMissileItem(car, 0), first) << "the pooled one is reused";
  // Taking the rocket launcher back pushes the missile launcher off the car again, so the missile
  // pool may hold first at this point but nothing else.
  EXPECT_EQ(GiveRocketItem(car, 0), second);
  EXPECT_TRUE(qzCarMissile::Pool().waiting.empty() || qzCarMissile::Pool().waiting[0] == first);
  GameReset();
  Scene().DeletePending();
  for (auto* w : InScene<qzCarWeapon>()) ADD_FAILURE() << "a weapon stayed in the scene: " << w->GetId();
  // One launcher was mounted and the other already waiting when the game was reset, and each must
  // end up in its pool exactly once.
  EXPECT_EQ(std::count(qzCarRocket::Pool().waiting.begin(), qzCarRocket::Pool().waiting.end(), second), 1);
  EXPECT_EQ(std::count(qzCarMissile::Pool().waiting.begin(), qzCarMissile::Pool().waiting.end(), first), 1);
}

TEST_F(LaunchersTest, AGameResetPutsEveryKindBackInItsPoolOnce) {
  // The order of this table matters: weapons[i] comes from gives[i], and the pool checks below
  // rely on the same order.
  qzCarWeapon* (*const gives[6])(qzCar*, int32_t) = {&GiveAirStrikeItem, &GiveMissileItem, &GiveRocketItem,
                                                     &GiveMineItem,      &GiveMiniGunItem, &GiveFlamerItem};
  std::vector<qzCarWeapon*> weapons;
  // Each weapon gets a car of its own, since a second one would push the first off. The cars stand
  // 100 apart from x = -250 to 250, at z = 300 and so away from the fixture's car.
  for (int i = 0; i < 6; ++i) weapons.push_back(gives[i](MakeCar(qzVector3(100.0f * i - 250.0f, 0, 300), true), 0));
  Steps(2);
  GameReset();
  Scene().DeletePending();
  EXPECT_TRUE(InScene<qzCarWeapon>().empty());
  // The parameter is auto because each weapon kind's pool is reached through its own class, and
  // one check has to serve them all.
  const auto once = [](const auto& pool, const qzCarWeapon* w) {
    return std::count(pool.waiting.begin(), pool.waiting.end(), w);
  };
  EXPECT_EQ(once(qzCarAirStrike::Pool(), weapons[0]), 1);
  EXPECT_EQ(once(qzCarMissile::Pool(), weapons[1]), 1);
  EXPECT_EQ(once(qzCarRocket::Pool(), weapons[2]), 1);
  EXPECT_EQ(once(qzCarMine::Pool(), weapons[3]), 1);
  EXPECT_EQ(once(qzCarMiniGun::Pool(), weapons[4]), 1);
  EXPECT_EQ(once(qzCarFlamer::Pool(), weapons[5]), 1);
  // A waiting weapon must not keep pointing at the car it came from, which may be gone when the
  // weapon is next handed out.
  for (const qzCarWeapon* w : weapons) EXPECT_EQ(w->car, nullptr);

  // The session takes the waiting weapons with it while the engine's sound
  // system still stands: a weapon kept past it would hold sound instances a
  // later engine never made, and use them when it is handed out again.
  session.reset();
  EXPECT_TRUE(qzCarAirStrike::Pool().waiting.empty());
  EXPECT_TRUE(qzCarMissile::Pool().waiting.empty());
  EXPECT_TRUE(qzCarRocket::Pool().waiting.empty());
  EXPECT_TRUE(qzCarMine::Pool().waiting.empty());
  EXPECT_TRUE(qzCarMiniGun::Pool().waiting.empty());
  EXPECT_TRUE(qzCarFlamer::Pool().waiting.empty());
}

// A rock given to a car rattles there; a script handing a car a rock in place
// of the one it carries stays quiet, as it does for the other weapons.
TEST_F(LaunchersTest, ARockRattlesOnItsCarUnlessAScriptSwapsOneRockForAnother) {
  struct Row {
    const char* what;
    bool rockFirst;
    int32_t flag;
    int heard;
  };
  // Only the last row is quiet: it takes both a rock already on the car and a flag other than 0. A
  // script giving the first rock is still heard.
  const Row rows[] = {
      {"first rock, by hand", false, 0, 1},
      {"first rock, by a script", false, 1, 1},
      {"rock for rock, by hand", true, 0, 1},
      {"rock for rock, by a script", true, 1, 0},
  };
  for (const Row& row : rows) {
    // The rock of the row before is taken off, so only rockFirst decides whether the car already
    // carries one.
    car->SetSpecial(nullptr);
    if (row.rockFirst) {
      ASSERT_NE(GiveRockItem(car, 0), nullptr);
    }
    // The count is taken after the preparing rock, which rattles too, so the difference holds only
    // the rock under test.
    const int before = Played("ROCK.WAV");
    ASSERT_NE(GiveRockItem(car, row.flag), nullptr) << row.what;
    EXPECT_EQ(Played("ROCK.WAV") - before, row.heard) << row.what;
  }
}
