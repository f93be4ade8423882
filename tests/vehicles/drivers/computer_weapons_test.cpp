// The computer drivers' weapon rules on the sample car: for each weapon kind
// the bearing, speed and distance on both sides of each condition's edge,
// what fires, and the cooldown left behind.
#include "vehicles/drivers/computer_weapons.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "effects/projectiles/airstrike.h"
#include "effects/projectiles/grenade.h"
#include "effects/projectiles/missile.h"
#include "script/item_creators.h"
#include "tests/vehicles/drivers/ai_world_fixture.h"
#include "vehicles/weapons/flamer.h"
#include "vehicles/weapons/launchers.h"
#include "vehicles/weapons/minigun.h"

using namespace aitest;

namespace {

enum class Kind { Rocket, AirStrike, Missile, MiniGun, Mine, Flamer };

struct Row {
  const char* name;
  Kind kind;
  // 1 is dead ahead and -1 straight behind; 0.81 is about 36 degrees off the nose and 0.71 about
  // 45.
  float bearing;   // the cosine between the car's nose and the target
  float speed;     // of the car, along its nose
  float distance;  // to the target
  bool fires;
  float cooldown;  // after a shot
};

// gtest finds this through the argument's namespace, so it has to stay beside Row. A failing row
// then shows its name instead of its raw bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

constexpr float kDt = 0.1f;

// Past each edge by a little, so the rounding of the placement cannot decide.
const Row kRows[] = {
    {"RocketAhead", Kind::Rocket, 0.81f, 101.0f, 151.0f, true, 5.0f},
    {"RocketNotQuiteAhead", Kind::Rocket, 0.79f, 150.0f, 400.0f, false, 0.0f},
    {"RocketTooSlow", Kind::Rocket, 1.0f, 99.0f, 400.0f, false, 0.0f},
    {"RocketTooNear", Kind::Rocket, 1.0f, 150.0f, 149.0f, false, 0.0f},
    {"AirStrikeFacingAwayAtRest", Kind::AirStrike, -1.0f, 0.0f, 10.0f, true, 10.0f},
    {"MissileAhead", Kind::Missile, 0.71f, 101.0f, 151.0f, true, 10.0f},
    {"MissileNotQuiteAhead", Kind::Missile, 0.69f, 150.0f, 400.0f, false, 0.0f},
    {"MissileTooSlow", Kind::Missile, 1.0f, 99.0f, 400.0f, false, 0.0f},
    {"MissileTooNear", Kind::Missile, 1.0f, 150.0f, 149.0f, false, 0.0f},
    {"MiniGunAheadAtRestAndNear", Kind::MiniGun, 0.71f, 0.0f, 10.0f, true, 0.0f},
    {"MiniGunNotQuiteAhead", Kind::MiniGun, 0.69f, 150.0f, 400.0f, false, 0.0f},
    {"MineBehind", Kind::Mine, -0.71f, 101.0f, 51.0f, true, 5.0f},
    {"MineNotQuiteBehind", Kind::Mine, -0.69f, 150.0f, 400.0f, false, 0.0f},
    {"MineTooSlow", Kind::Mine, -1.0f, 99.0f, 400.0f, false, 0.0f},
    {"MineTooNear", Kind::Mine, -1.0f, 150.0f, 49.0f, false, 0.0f},
    {"FlamerAheadFastAndFar", Kind::Flamer, 1.0f, 150.0f, 400.0f, false, 0.0f},
};

class ComputerWeapons : public AIWorldTest, public ::testing::WithParamInterface<Row> {
 public:
  void SetUp() override {
    AIWorldTest::SetUp();
    car = AddCar(qzVector3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(car, nullptr);
    AddDriver(car, {});  // launchers fire only for a car with a driver
  }
  qzCarWeapon* Give(Kind kind) {
    switch (kind) {
      case Kind::Rocket: return GiveRocketItem(car, 0);
      case Kind::AirStrike: return GiveAirStrikeItem(car, 0);
      case Kind::Missile: return GiveMissileItem(car, 0);
      case Kind::MiniGun: return GiveMiniGunItem(car, 0);
      case Kind::Mine: return GiveMineItem(car, 0);
      case Kind::Flamer: return GiveFlamerItem(car, 0);
    }
    return nullptr;
  }
  // The target at the bearing and distance, level with the car, to its right.
  qzVector3 TargetAt(float bearing, float distance) {
    // The sine that goes with the cosine makes the direction below a unit vector, so the distance
    // comes out as asked: for 0.81 it is about 0.586, and 151 away the offset is about (88.5, 0,
    // -122.3). The max keeps a rounding error below 0 out of the square root, where it would give
    // NaN.
    const float side = std::sqrt(std::max(0.0f, 1.0f - bearing * bearing));
    // The bearing holds only for a car whose nose points along -z, so the tests that use it leave
    // the car unturned.
    return PositionOf(car) + qzVector3(side, 0.0f, -bearing) * distance;
  }
  template <class T>
  size_t Count() {
    size_t n = 0;
    for (const auto& entry : Scene().Entities()) n += dynamic_cast<T*>(entry.second) != nullptr;
    return n;
  }

  qzCar* car = nullptr;
};

}  // namespace

TEST_P(ComputerWeapons, FireByTheTable) {
  const Row& row = GetParam();
  Launch(car, qzVector3(), 0.0f, row.speed);
  // The rows at 99 and 101 sit close to the speed edge and say nothing about it unless the car
  // really moves at the asked speed.
  ASSERT_NEAR(SpeedOf(car), row.speed, 0.01f);
  qzCarWeapon* weapon = Give(row.kind);
  ASSERT_NE(weapon, nullptr);
  // The rules are handed the car and no weapon, so a row counts only if the car carries this one.
  ASSERT_EQ(car->Weapon(), weapon);
  auto* gun = dynamic_cast<qzCarMiniGun*>(weapon);
  if (gun) gun->firing = true;  // a gun that should stop shows it

  // From 0, one step of 0.1 gives -0.1, which lets the rules decide in this very call. A shot then
  // replaces the value outright, so a rocket leaves 5 and not 4.9.
  float cooldown = 0.0f;
  RunComputerWeaponRules(*car, TargetAt(row.bearing, row.distance), kDt, cooldown);

  const float expectedCooldown = row.fires ? row.cooldown : -kDt;
  // Both gun rows expect -0.1, fired or stopped, so the cooldown column is not read for them.
  if (row.kind == Kind::MiniGun) {
    EXPECT_FLOAT_EQ(cooldown, -kDt) << "the gun never sets a cooldown";
  } else {
    EXPECT_FLOAT_EQ(cooldown, expectedCooldown) << "a failed condition leaves it below 0, to decide again";
  }
  switch (row.kind) {
    case Kind::Rocket: {
      auto* rocket = static_cast<qzCarRocket*>(weapon);
      EXPECT_EQ(rocket->rocketsLeft, row.fires ? 7 : 8);
      EXPECT_EQ(Count<qzRocket>(), row.fires ? 1u : 0u);
      break;
    }
    // The table's one air strike row fires, so these expectations are fixed. A row that holds fire
    // would need them tied to row.fires.
    case Kind::AirStrike:
      EXPECT_TRUE(static_cast<qzCarAirStrike*>(weapon)->used);
      EXPECT_EQ(Count<qzAirstrike>(), 1u);
      break;
    case Kind::Missile:
      EXPECT_EQ(static_cast<qzCarMissile*>(weapon)->used, row.fires);
      EXPECT_EQ(Count<qzMissile>(), row.fires ? 1u : 0u);
      break;
    case Kind::MiniGun:
      // The flag was already true before the call, so false here means that the rules stopped the
      // gun.
      EXPECT_EQ(gun->firing, row.fires);
      if (row.fires) {
        EXPECT_EQ(gun->spread, 4.0f);
        EXPECT_EQ(gun->tracer, 0.15f);
      } else {
        EXPECT_EQ(gun->spread, 1.0f) << "a stopped gun keeps the player's setting";
      }
      break;
    case Kind::Mine:
      EXPECT_EQ(static_cast<qzCarMine*>(weapon)->minesLeft, row.fires ? 8 : 9);
      EXPECT_EQ(Count<qzMine>(), row.fires ? 1u : 0u);
      break;
    case Kind::Flamer:
      EXPECT_FALSE(static_cast<qzCarFlamer*>(weapon)->firing) << "the computer drivers never light it";
      break;
  }
}

// The row's name becomes the test's suffix, so the names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ComputerWeapons, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

using ComputerWeaponRules = ComputerWeapons;

// The fuse is distance over speed, held within 1 to 10: 60 / 200 = 0.3 becomes 1, 360 / 120 stays
// 3, and 1500 / 101, about 14.9, becomes 10. The tests under this alias share the fixture but have
// no row, so they must not call GetParam.
TEST_F(ComputerWeaponRules, TheMineFuseIsTheTimeToTheTargetBetweenOneAndTenSeconds) {
  struct Fuse {
    float speed, distance, fuse;
  };
  const Fuse fuses[] = {{200.0f, 60.0f, 1.0f}, {120.0f, 360.0f, 3.0f}, {101.0f, 1500.0f, 10.0f}};
  for (const Fuse& f : fuses) {
    Launch(car, qzVector3(), 0.0f, f.speed);
    auto* mine = static_cast<qzCarMine*>(GiveMineItem(car, 0));
    ASSERT_NE(mine, nullptr);
    float cooldown = 0.0f;
    RunComputerWeaponRules(*car, TargetAt(-1.0f, f.distance), kDt, cooldown);
    std::vector<qzMine*> thrown;
    for (const auto& entry : Scene().Entities())
      if (auto* one = dynamic_cast<qzMine*>(entry.second)) thrown.push_back(one);
    ASSERT_EQ(thrown.size(), 1u) << f.distance << " at " << f.speed;
    EXPECT_NEAR(thrown[0]->fuse, f.fuse, 1e-4f) << f.distance << " at " << f.speed;
    // The mine has to be out of the scene before the next round, which expects to find exactly
    // one.
    thrown[0]->Destroy();
    Scene().DeletePending();
  }
}

TEST_F(ComputerWeaponRules, NoDecisionBeforeTheCooldownRunsOutAndNoneWithoutAWeapon) {
  const qzVector3 target = TargetAt(1.0f, 400.0f);
  float cooldown = 0.5f;
  RunComputerWeaponRules(*car, target, kDt, cooldown);
  EXPECT_FLOAT_EQ(cooldown, 0.5f) << "nothing to count down for";

  // The car stands still, which an air strike does not mind, so only the cooldown can hold it
  // back: 0.5 - 0.1 = 0.4 is still above 0.
  auto* strike = static_cast<qzCarAirStrike*>(GiveAirStrikeItem(car, 0));
  RunComputerWeaponRules(*car, target, kDt, cooldown);
  EXPECT_FLOAT_EQ(cooldown, 0.4f);
  EXPECT_FALSE(strike->used);
  cooldown = 0.0f;
  RunComputerWeaponRules(*car, target, kDt, cooldown);
  EXPECT_TRUE(strike->used) << "fires once the cooldown is below 0";
}

TEST_F(ComputerWeaponRules, HoldingFireStopsTheGunAndTheFlameAndLeavesLaunchersAlone) {
  auto* gun = static_cast<qzCarMiniGun*>(GiveMiniGunItem(car, 0));
  gun->StartFiring();
  HoldComputerFire(*car);
  EXPECT_FALSE(gun->firing);

  auto* flamer = static_cast<qzCarFlamer*>(GiveFlamerItem(car, 0));
  flamer->FlameOn();
  ASSERT_TRUE(flamer->firing);
  HoldComputerFire(*car);
  EXPECT_FALSE(flamer->firing);

  auto* rocket = static_cast<qzCarRocket*>(GiveRocketItem(car, 0));
  HoldComputerFire(*car);
  EXPECT_EQ(rocket->rocketsLeft, 8);
  // With no weapon there is nothing to check afterwards: the call only has to return.
  car->SetWeapon(nullptr);
  HoldComputerFire(*car);
}

TEST_F(ComputerWeaponRules, TheForwardDirectionIsWhereTheCarDrives) {
  // Launch drives the car along its nose at 100, so velocity / 100 is the unit vector that
  // CarForward must match. The angles cover both signs and one close to half a turn.
  for (float yaw : {0.0f, 0.7f, -2.0f, 3.1f}) {
    Launch(car, qzVector3(50.0f, 0.0f, -20.0f), yaw, 100.0f);
    qzVector3 velocity;
    car->GetVelocity(velocity);
    const qzVector3 forward = CarForward(*car);
    EXPECT_NEAR((forward - velocity / 100.0f).Length(), 0.0f, 1e-4f) << "turned " << yaw;
  }
}
