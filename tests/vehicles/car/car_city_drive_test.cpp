// The sample car driven through the sample city by the keys a player holds,
// as the local player's driver reads them: headless, on the city's physics
// alone (no rendering, no traffic, the pick-ups out of play). From five
// places the car goes flat out along a straight line over the streets and
// the blocks' open ground, brakes with Down to a stop, then takes a full-lock
// turn at 60 km/h; once with Up alone and once with the boost held too. At
// every step the car stays on its wheels: its body rolls and pitches less
// than 0.6 rad and it stays driveable, and while the wheels point straight
// ahead the chassis is drawn without a roll to either side (it was drawn
// rolled onto its side from about 56 km/h on a straight road). And flat out
// at the city's edge the car stays in the city.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "frontend/input_bindings.h"
#include "tests/vehicles/drivers/road_fixture.h"
#include "vehicles/bonus/bonus.h"
#include "vehicles/drivers/human_driver.h"

namespace {

// The default keyboard bindings' codes.
constexpr int32_t kUp = 200, kDown = 208, kLeft = 203, kRight = 205, kBoost = 29;
constexpr float kRoadY = -25.0f;
constexpr float kPi = 3.14159265f;
constexpr float kMostTilt = 0.6f;
constexpr float kTurnSpeed = 60.0f / 0.36f;  // 60 km/h

// One course: a place and the straight line it faces; how far along it the
// car may go before it must be standing; the key that turns it where the
// turn has room.
struct Course {
  const char* name;
  qzVector3 start;
  float heading;  // about the up axis; 0 faces -z (north)
  float room;     // units from the start to where the car stands
  int32_t turnKey;
};

// The city's streets are 40 units wide and a full-lock turn at 60 km/h
// about 175 across, so the courses run over the open ground inside the
// blocks: the park of the southern one and the yard of the northern one,
// across the cross street between them, and turn there.
const Course kCourses[] = {
    {"from the south street north into the north block's yard, turning east", {230, kRoadY, 300}, 0.0f, 720, kLeft},
    {"from the north street south into the park, turning east", {250, kRoadY, -900}, kPi, 990, kRight},
    {"from the south street north into the north block's yard, turning west", {330, kRoadY, 300}, 0.0f, 820, kRight},
    {"from the north block's yard south into the park, turning west", {370, kRoadY - 0.5f, -680}, kPi, 770, kLeft},
    {"along the cross street westwards, turning south into the park", {600, kRoadY, -300}, kPi / 2, 260, kRight},
};

struct Worst {
  float bodyTilt = 0.0f;   // the larger of roll and pitch, radians
  float drawnRoll = 0.0f;  // of the drawn chassis while the wheels point ahead
  std::string where;
  std::string drawnWhere;
};

// How far the matrix's axes lean from level: the roll is the right axis's
// climb, the pitch the forward axis's; upside down counts past a right angle.
float TiltOf(const qzMatrix& m, bool rollOnly) {
  const float roll = std::asin(std::min(1.0f, std::fabs(m.m[0][1])));
  const float pitch = std::asin(std::min(1.0f, std::fabs(m.m[2][1])));
  const float tilt = rollOnly ? roll : std::max(roll, pitch);
  return m.m[1][1] < 0.0f ? kPi - tilt : tilt;
}

class CarCityDrive : public roadtest::CityTest {
 protected:
  void SetUp() override {
    CityTest::SetUp();
    for (size_t k = 0; k < g_keyBindings.size(); ++k) {
      saved_[k] = g_keyBindings[k].value;
      g_keyBindings[k].value.firstCode = DefaultKeyboardPairs()[k].first;
      g_keyBindings[k].value.secondCode = DefaultKeyboardPairs()[k].second;
    }
    // The pick-ups stay taken: a random one can arm the car or blow it up.
    for (const auto& entry : Scene().Entities())
      if (auto* bonus = dynamic_cast<qzBonus*>(entry.second)) {
        bonus->respawnTimer = -1e9f;
        bonus->Disable();
      }
  }
  void TearDown() override {
    for (size_t k = 0; k < g_keyBindings.size(); ++k) g_keyBindings[k].value = saved_[k];
    CityTest::TearDown();
  }

  // The course driven once, with or without the boost; what the car leaned
  // most by.
  // A fresh car there with the local player's driver at its wheel.
  void Board(const qzVector3& start, float heading) {
    DeleteMade();
    car_ = NewCar(start, qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), heading));
    auto* player = new qzPlayer;
    Scene().AddEntity(player);
    player->SetCar(car_->GetId());
    player->inCar = 1;
    driver_ = new qzHumanDriver;
    Scene().AddEntity(driver_);
    driver_->player = player;
    worst_ = Worst();
    step_ = 0;
    turned_ = 0.0f;
  }

  Worst Drive(const Course& course, bool boost) {
    Board(course.start, course.heading);
    const qzVector3 along(-std::sin(course.heading), 0.0f, -std::cos(course.heading));

    // Flat out while the car can still stop in the room left (it brakes at
    // well over 1000 units a second each second), ten seconds at most; no
    // straight of the city lasts that long, the longest about four.
    phase_ = "flat out";
    for (int i = 0; i < 750; ++i) {
      const float gone = Dot(PositionOf(car_) - course.start, along);
      const float speed = SpeedOf(car_);
      if (gone + speed * speed / 2000.0f + 10.0f >= course.room) break;
      Keys({kUp}, boost);
    }
    topSpeed_ = SpeedOf(car_);
    phase_ = "braking";
    for (int i = 0; i < 600 && SpeedOf(car_) > 5.0f; ++i) Keys({kDown}, false);
    stopped_ = SpeedOf(car_) <= 5.0f;
    // Up to 60 km/h, then the wheel at full lock for three seconds: Up held
    // whenever the car falls below 60; with the boost, which drives the car
    // flat out, the boost held all the way and Down whenever it goes faster.
    phase_ = "turning";
    // The straight used the boost up: a full one again, as a pick-up gives.
    car_->GetBoost()->AddCharge(1.0f);
    lockedSteps_ = 0;
    qzVector3 facing = Facing();
    bool locked = false;
    for (int i = 0; i < 600 && lockedSteps_ < 3.0f * 75.0f; ++i) {
      locked = locked || SpeedOf(car_) >= kTurnSpeed;
      std::vector<int32_t> keys;
      if (SpeedOf(car_) < kTurnSpeed) keys.push_back(kUp);
      else if (boost) keys.push_back(kDown);
      if (locked) keys.push_back(course.turnKey);
      Keys(keys, boost);
      if (locked) {
        const qzVector3 now = Facing();
        turned_ += std::acos(std::min(1.0f, Dot(now, facing)));
        facing = now;
        ++lockedSteps_;
      }
    }
    return worst_;
  }

  // One step with the keys held: the driver reads them, then the world steps.
  void Keys(const std::vector<int32_t>& keys, bool boost) {
    input.held.clear();
    input.held.insert(keys.begin(), keys.end());
    if (boost) input.held.insert(kBoost);
    qzUserInput user{};
    driver_->HandleMessage(qzUserInputMessage.id, &user, sizeof user, 0);
    Step();
    ++step_;
    float tilt = TiltOf(car_->Body()->GetTransform(), false);
    if (!car_->driveable) tilt = std::max(tilt, kPi);  // thrown off its wheels
    if (tilt > worst_.bodyTilt) {
      worst_.bodyTilt = tilt;
      worst_.where = Where();
    }
    if (car_->steeringAngle == 0.0f) {
      const float drawn = TiltOf(car_->GetDriverMatrix(true, true, false), true);
      if (drawn > worst_.drawnRoll) {
        worst_.drawnRoll = drawn;
        worst_.drawnWhere = Where();
      }
    }
  }

  std::string Where() const { return std::string(phase_) + " at step " + std::to_string(step_); }

  qzVector3 Facing() const {
    const qzMatrix m = car_->Body()->GetTransform();
    qzVector3 f(-m.m[2][0], 0.0f, -m.m[2][2]);
    f.Normalize();
    return f;
  }

  qzCar* car_ = nullptr;
  qzHumanDriver* driver_ = nullptr;
  Worst worst_;
  const char* phase_ = "";
  int step_ = 0;
  float topSpeed_ = 0.0f, turned_ = 0.0f;
  int lockedSteps_ = 0;
  bool stopped_ = false;

 private:
  std::array<qzKeyBinding, kBindableActions> saved_;
};

TEST_F(CarCityDrive, FlatOutBrakingAndAFullLockTurnKeepTheCarOnItsWheels) {
  for (const Course& course : kCourses)
    for (bool boost : {false, true}) {
      SCOPED_TRACE(std::string(course.name) + (boost ? ", boost held" : ", Up alone"));
      const Worst worst = Drive(course, boost);
      EXPECT_LT(worst.bodyTilt, kMostTilt) << "rolled or pitched over, or thrown off its wheels, " << worst.where;
      EXPECT_LT(worst.drawnRoll, kMostTilt)
          << "drawn rolled onto its side with the wheels straight, " << worst.drawnWhere;
      // The drive did what it says: past the 56-93 km/h where the car rolled,
      // to a stop, and round more than a half circle at full lock.
      EXPECT_GT(topSpeed_ * 0.36f, 100.0f);
      EXPECT_TRUE(stopped_);
      EXPECT_GT(turned_, kPi);
    }
}

// Flat out at the city's edge, where the outer buildings once left gaps to
// the bare ground out to the world's rim: the car stays inside the line the
// edge's buildings stand on (10 units behind the outer pavements), whatever
// it meets there.
TEST_F(CarCityDrive, FlatOutAtTheEdgeTheCarStaysInTheCity) {
  const struct {
    const char* name;
    qzVector3 start;
    float heading;
  } drives[] = {
      {"west along the cross street and on past the west street", {560, kRoadY, -300}, kPi / 2},
      {"north up the west street and on past the north street", {0, kRoadY, 300}, 0.0f},
      {"east along the cross street and on past the east street", {40, kRoadY, -300}, -kPi / 2},
      {"south through the park and on past the south street", {380, kRoadY - 0.5f, 0}, kPi},
      {"north up the east street and on past the north street", {600, kRoadY, 300}, 0.0f},
  };
  // The edge's buildings face the city at these lines.
  constexpr float kWest = -40.0f, kEast = 640.0f, kNorth = -940.0f, kSouth = 340.0f;
  for (const auto& drive : drives) {
    SCOPED_TRACE(drive.name);
    Board(drive.start, drive.heading);
    float farthest = 0.0f;  // beyond the edge's lines
    for (int i = 0; i < 5 * 75; ++i) {
      Keys({kUp}, false);
      const qzVector3 at = PositionOf(car_);
      farthest = std::max({farthest, kWest - at.x, at.x - kEast, kNorth - at.z, at.z - kSouth});
    }
    EXPECT_LE(farthest, 0.0f) << "the car left the city";
    EXPECT_GT(Dot(PositionOf(car_) - drive.start, qzVector3(-std::sin(drive.heading), 0.0f, -std::cos(drive.heading))),
              300.0f)
        << "it drove off";
  }
}

}  // namespace
