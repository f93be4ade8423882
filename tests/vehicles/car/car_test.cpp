/*
 * Drives whole cars in a loaded flat world and checks engine, gearbox, damage, respawn, specials,
 * messages and loose body parts. A typical test brings the car to a known state by stepping the
 * world or setting its fields, then sends it a message or calls Update and reads the fields back.
 * Step advances the physics and the car together, while a direct Update runs the car's own rules
 * without a physics step. Where wheel contact matters the car is first given some steps to settle,
 * because a hit taken in the air costs less.
 */
#include "vehicles/car/car.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "effects/explosions/explosion.h"
#include "effects/messages/entity_messages.h"
#include "engine/physics/physics_messages.h"
#include "multiplayer/net/net_client_node.h"
#include "render/models/mesh.h"
#include "tests/support/log_capture.h"
#include "tests/vehicles/car/car_world.h"
#include "tests/vehicles/car/sample_car.h"
#include "tests/vehicles/car/test_car.h"
#include "vehicles/car/car_damage_parts.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "world/city/path_graph.h"

using namespace cartest;

namespace {

// The test car standing at the origin of the written flat world.
class CarTest : public CarWorldTest {
 protected:
  // An ASSERT that fails in the base SetUp only leaves that function, so the failure is looked up
  // here before a car is put into a world that may not have loaded.
  void SetUp() override {
    CarWorldTest::SetUp();
    if (HasFatalFailure()) return;
    car = AddCar(type.get());
  }

  // Sends the controls as encoded bytes, so they pass through decoding and clamping as a client's
  // would. The gear is the one the car itself picks at this moment and replaces a gear the test
  // set before.
  void Input(float throttle, float brake, float steering, float handbrake, uint32_t buttons = 0) {
    qzCarInput input;
    input.throttle = throttle;
    input.brake = brake;
    input.steering = steering;
    input.handbrake = handbrake;
    input.gear = car->ChooseGear(0.45f);
    input.buttons = buttons;
    const qzCarInputBytes bytes = EncodeCarInput(input);
    car->HandleMessage(qzCarInputMessage.id, const_cast<uint8_t*>(bytes.data()), kCarInputSize, 0);
  }
  qzVector3 Velocity() const {
    qzVector3 v;
    car->GetVelocity(v);
    return v;
  }
  qzVector3 Position() const {
    qzVector3 p;
    car->GetPosition(p);
    return p;
  }
  // Turn about the vertical axis in radians, 0 for an unturned car. atan2 wraps at half a turn, so
  // the difference of two headings has to be unwrapped.
  float Heading() const {
    const qzMatrix m = car->Body()->GetTransform();
    return std::atan2(m.m[2][0], m.m[2][2]);
  }
  void Damage(float amount, int32_t kind, uint8_t forced = 0, qzEntity* source = nullptr) {
    qzDamageMessage hit;
    hit.amount = amount;
    hit.kind = kind;
    hit.forced = forced;
    hit.source = source;
    car->HandleMessage(qzDamageMessageMessage.id, &hit, sizeof hit, 0);
  }

  std::unique_ptr<qzCarType> type = MakeTestCarType();
  NotingCar* car = nullptr;
};

// The scripted drive: throttle, a handbrake turn, braking; the state after
// every phase as hex floats, which two runs must print alike.
std::string Drive(std::function<void(float, float, float, float)> input, std::function<void()> step,
                  std::function<std::string()> state, std::vector<std::string>* phases) {
  std::string log;
  // At 75 steps a second the phases last 2 s, 1 s and 2 s. The state is taken once after each
  // phase, and the test's speeds and headings arrays have room for exactly these three rows.
  const struct {
    int steps;
    float throttle, brake, steering, handbrake;
  } script[] = {{150, 1, 0, 0, 0}, {75, 0.5f, 0, 0.5f, 1}, {150, 0, 1, 0, 0}};
  for (const auto& phase : script) {
    for (int i = 0; i < phase.steps; ++i) {
      input(phase.throttle, phase.brake, phase.steering, phase.handbrake);
      step();
    }
    phases->push_back(state());
    log += phases->back();
  }
  return log;
}

}  // namespace

TEST_F(CarTest, TheScriptedDriveAcceleratesTurnsAndStopsAlikeEveryRun) {
  std::string runs[2];
  for (std::string& run : runs) {
    // A new session and world every run: nothing carries over but the code.
    OpenSession();
    ASSERT_FALSE(HasFatalFailure());
    car = AddCar(type.get());
    car->gear = 0;
    std::vector<std::string> phases;
    float speeds[3] = {};
    float headings[3] = {};
    int phase = 0;
    const float startHeading = Heading();
    run = Drive([this](float t, float b, float s, float h) { Input(t, b, s, h); }, [this] { Step(); },
                [&] {
                  const qzVector3 p = Position();
                  const qzVector3 v = Velocity();
                  qzQuaternion q;
                  car->GetOrientation(q);
                  speeds[phase] = v.Length();
                  headings[phase] = Heading();
                  ++phase;
                  char line[512];
                  // %a prints a float exactly, in hex, so equal lines mean equal values to the
                  // last bit and not merely values that round alike.
                  std::snprintf(line, sizeof line, "%a %a %a | %a %a %a %a | %a %a %a | %a %d\n", p.x, p.y, p.z, q.x,
                                q.y, q.z, q.w, v.x, v.y, v.z, car->engineRpm, car->gear);
                  return std::string(line);
                },
                &phases);
    EXPECT_GT(speeds[0], 100.0f) << "full throttle for two seconds";
    // Headings wrap at 180 degrees: from 170 to -170 the raw difference is 340, and the smaller of
    // 340 and 20 is the real turn.
    const float turned = std::fabs(headings[1] - headings[0]) * 180.0f / 3.14159265f;
    EXPECT_GE(std::min(turned, 360.0f - turned), 20.0f) << "the handbrake turn";
    EXPECT_LT(speeds[2], 5.0f) << "two seconds of full brake";
    (void)startHeading;
    // Two runs that both end in NaN would print the same text and pass the comparison, so NaN is
    // looked for by itself.
    for (const std::string& line : phases) EXPECT_EQ(line.find("nan"), std::string::npos) << line;
  }
  EXPECT_EQ(runs[0], runs[1]);
  std::printf("%s", runs[0].c_str());
}

TEST_F(CarTest, EngineEdgeCases) {
  Step(40);  // settle on the wheels
  ASSERT_TRUE(car->HasWheelContact());
  EXPECT_EQ(car->EngineRpm(1), 1000.0f) << "at rest in first gear the floor is 1000";
  EXPECT_EQ(car->EngineRpm(-1), 1000.0f);

  // In neutral with full throttle the engine revs 6000 per second up to the
  // curve's top.
  car->gear = 0;
  car->throttle = 1.0f;
  car->displayRpm = 1000.0f;
  // From 1000 rpm, 0.1 s at 6000 a second gives 1600. The hundred updates that follow would add
  // 60000 more, so what they leave is the cap alone.
  car->Update(0.1f);
  EXPECT_NEAR(car->engineRpm, 1600.0f, 1e-2f);
  for (int i = 0; i < 100; ++i) car->Update(0.1f);
  EXPECT_EQ(car->engineRpm, 6500.0f) << "500 x 13 entries";

  // A one-entry curve: the range [1000, 500] is empty; the top wins.
  type->torqueCurve = {200};
  car->displayRpm = 3000.0f;
  car->Update(0.1f);
  EXPECT_EQ(car->engineRpm, 500.0f);
  EXPECT_EQ(car->Torque(99999.0f), 200.0f);
}

// Full throttle from rest with the gear a driver chooses before every step,
// with the human and race drivers' hysteresis: our test car and the sample
// car shift up gear by gear and never back down.
using CarGearbox = CarWorldTest;

TEST_F(CarGearbox, FullThrottleShiftsUpThroughEveryGearWithTheDriversHysteresis) {
  // The sample car from the game folder, read from the test's game folder.
  qzCarType scooter;
  LoadSampleCar(scooter);
  ASSERT_FALSE(HasFatalFailure());
  const std::unique_ptr<qzCarType> own = MakeTestCarType();
  const struct {
    const char* what;
    qzCarType* type;
    std::vector<int32_t> gears;  // the test car's heavy roll friction keeps it below fourth's speed
  } cars[] = {{"the test car", own.get(), {1, 2, 3}}, {"the sample car Scooter1", &scooter, {1, 2, 3, 4}}};
  for (const auto& row : cars) {
    SCOPED_TRACE(row.what);
    OpenSession();
    ASSERT_FALSE(HasFatalFailure());
    NotingCar* car = AddCar(row.type);
    // Starts in first and takes an entry only when the chosen gear changes, so a shift down and up
    // again would show as 1, 2, 1, 2 and fail the comparison.
    std::vector<int32_t> shifts{1};
    for (int step = 0; step < 75 * 8; ++step) {
      qzCarInput input;
      input.throttle = 1.0f;
      input.gear = car->ChooseGear(0.45f);
      if (input.gear != shifts.back()) shifts.push_back(input.gear);
      const qzCarInputBytes bytes = EncodeCarInput(input);
      car->HandleMessage(qzCarInputMessage.id, const_cast<uint8_t*>(bytes.data()), kCarInputSize, 0);
      Step();
    }
    EXPECT_EQ(shifts, row.gears);
  }
}

TEST(CarMaths, ADivisionByZeroCountsAsTheSignOfTheNumerator) {
  const struct { float x, y, want; } rows[] = {{1, 0, 1}, {-2, 0, -1}, {0, 0, 0}, {3, 2, 1.5f}};
  for (const auto& row : rows) EXPECT_EQ(qzSafeRatio(row.x, row.y), row.want) << row.x << "/" << row.y;
  // Here the ratio rule does not carry over: 0.5 / 0 would count as 1, but the position has to be
  // 0.
  EXPECT_EQ(SirenPlayPosition(0.5f, 0.0f), 0.0f) << "a siren of length 0 starts at 0";
  EXPECT_EQ(SirenPlayPosition(0.5f, 2.0f), 0.25f);
}

TEST(CarCreate, TypesThatWouldDivideByZeroOrBreakThePhysicsAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    std::function<void(qzCarType&)> spoil;
  } rows[] = {
      {"usable", [](qzCarType&) {}},
      {"flagged", [](qzCarType& t) { t.faults = qzCarTypeNoWheel; }},
      {"wheel radius 0", [](qzCarType& t) { t.wheelRadius[2] = 0.0f; }},
      {"mass NaN", [nan](qzCarType& t) { t.mass = nan; }},
      {"mass negative", [](qzCarType& t) { t.mass = -5.0f; }},
      {"box infinite", [](qzCarType& t) { t.boxHalfSize.y = std::numeric_limits<float>::infinity(); }},
      {"box 0", [](qzCarType& t) { t.boxHalfSize.x = 0.0f; }},
  };
  // Each row spoils a new type in one place, so a refusal is due to that fault alone. The first
  // row changes nothing and is the one that must be accepted.
  for (const auto& row : rows) {
    auto type = MakeTestCarType();
    row.spoil(*type);
    EXPECT_EQ(qzCar::CanDrive(*type), std::string(row.what) == "usable") << row.what;
  }
}

TEST_F(CarTest, DamageRules) {
  // Settles the car on its wheels: in the air a hit costs only a third, and the sums below would
  // not hold.
  Step(40);
  ASSERT_TRUE(car->HasWheelContact());
  Damage(1000.0f, qzDamageBullet);
  EXPECT_EQ(car->health, 400.0f) << "one unforced hit takes at most 20 %";
  Damage(std::numeric_limits<float>::quiet_NaN(), qzDamageBullet);
  // Forced, so the cap of 20 % on an unforced hit cannot be what limits the infinite amount.
  Damage(std::numeric_limits<float>::infinity(), qzDamageBullet, 1);
  EXPECT_EQ(car->health, 400.0f) << "a non-finite amount is ignored";
  Damage(50.0f, qzDamageCrush);
  EXPECT_EQ(car->health, 400.0f) << "crushing at low speed costs nothing";
  EXPECT_GT(car->impactStrength, 0.0f) << "but it is felt";
  car->invulnerable = 1;
  Damage(50.0f, qzDamageBullet);
  EXPECT_EQ(car->health, 400.0f);
  car->invulnerable = 0;

  // Off the ground: a third.
  car->SetPlacement(qzVector3(0, 500, 0), qzQuaternion(), qzVector3());
  // About a quarter of a second: enough for the wheel contact to lapse, too short to fall 500
  // units. A third of 30 is 10, which takes the health from 400 to 390.
  Step(20);
  ASSERT_FALSE(car->HasWheelContact());
  Damage(30.0f, qzDamageBullet);
  EXPECT_NEAR(car->health, 390.0f, 1e-3f);
}

TEST_F(CarTest, AWreckExplodesTellsItsListenersAndSlidesHard) {
  // This second car is both the source of the fatal hit and the listener that must hear of it.
  auto* source = new NotingCar(type.get(), 0, &Physics());
  Scene().AddEntity(source);
  const qzEntityListener listener(source->GetId());
  car->HandleMessage(qzAddEntityListenerMessage.id, const_cast<qzEntityListener*>(&listener), sizeof listener, 0);
  car->HandleMessage(qzAddEntityListenerMessage.id, const_cast<qzEntityListener*>(&listener), sizeof listener, 0);
  EXPECT_EQ(car->listeners.size(), 1u) << "a listener added twice is stored once";
  source->received.clear();
  // The list of live explosions is shared, so the blast is measured against the count before it.
  const size_t blasts = qzExplosion::Live().size();
  Damage(500.0f, qzDamageScript, 1, source);
  EXPECT_EQ(car->health, 0.0f);
  EXPECT_EQ(car->scriptedDamage, 1);
  ASSERT_EQ(qzExplosion::Live().size(), blasts + 1);
  EXPECT_EQ(qzExplosion::Live().back()->position, Position());
  EXPECT_EQ(qzExplosion::Live().back()->owner, 0) << "a wreck's own blast has no attacker";
  int killed = 0;
  for (const auto& r : source->received) killed += r.id == qzEntityKilledMessage.id;
  EXPECT_EQ(killed, 1);
  Damage(500.0f, qzDamageScript, 1, source);
  EXPECT_EQ(qzExplosion::Live().size(), blasts + 1) << "a wreck takes no more damage";

  // The car answers by writing into the contact it is handed, so the friction is read back from
  // the same struct.
  qzContactInfo contact;
  contact.ownGeom = car->ChassisGeom();
  car->HandleMessage(qzContactMessage.id, &contact, sizeof contact, 0);
  EXPECT_EQ(contact.friction, 5000.0f);
  EXPECT_FALSE(car->HasWheelContact()) << "a wreck has no wheels to drive on";
  Step(3);
  EXPECT_NEAR(car->wreckTime, 3.0f / 75.0f, 1e-5f);
}

TEST_F(CarTest, AHardJoltTakesTheWheelAwayAndNothingRightsTheCar) {
  Step(40);
  // The speed jumps by 150 within one step, which the impact test takes for a crash.
  car->Body()->SetLinearVel(qzVector3(150, 0, 0));
  Step();
  EXPECT_EQ(car->driveable, 0);
  EXPECT_LT(car->health, 500.0f) << "the jolt hurt";
  // Turned onto its roof where it stands: lifted first, as the ground is a
  // one-sided trimesh that a box turned over below it would fall through.
  const qzVector3 at = Position();
  // Upside down, the top of the box lies boxCentre.y + boxHalfSize.y below the body's origin. At
  // that height the car would just touch the ground; at twice the height it has a gap of the same
  // size to drop through.
  car->Body()->SetPosition(qzVector3(at.x, 2.0f * (type->boxCentre.y + type->boxHalfSize.y), at.z));
  car->Body()->SetQuaternion(qzQuaternion(0, 0, 1, 0));
  car->Body()->SetLinearVel(qzVector3());
  car->Body()->SetAngularVel(qzVector3());
  Step(600);
  EXPECT_NEAR(Position().y, type->boxCentre.y + type->boxHalfSize.y, 1.0f) << "it lies on its roof on the ground";
  // m[1][1] is the cosine of the tilt: 1 upright, 0 on the side, -1 on the roof.
  EXPECT_LT(car->Body()->GetTransform().m[1][1], 0.5f) << "not driveable: it waits for a respawn";
}

// Graph 1 of the loaded world is a ring of four nodes 1000 units out on the
// axes (+x, +z, -x, -z); graph 2's node on the +x+z diagonal lies nearer the
// hint than any of graph 1's, so a respawn on the wrong graph shows.
TEST_F(CarTest, ARespawnPutsTheCarUprightOnTheNearestOpenNodeOfGraph1) {
  ASSERT_EQ(g_roadGraph2.nodes.size(), 4u);
  const qzVector3 hint(800, 0, 500);
  ASSERT_LT(NodeDistance(g_roadGraph2.nodes[0].position, hint), NodeDistance(g_roadGraph1.nodes[0].position, hint));
  const qzVector3 stays(7, 8, 9);
  // Nodes 0 to 3 lie at +x, +z, -x and -z, and a claimed node also closes its neighbours on the
  // ring. Node 0 is nearest the hint, about 539 away. Claiming 1 closes 0, 1 and 2 and leaves node
  // 3, although it is 1700 away; claiming 1 and 3 closes all four.
  const struct {
    const char* what;
    std::vector<int32_t> claimed;  // nodes of graph 1 a car claims
    qzVector3 at;
  } rows[] = {
      {"all open: the node nearest the hint", {}, qzVector3(1000, 0, 0)},
      {"a claimed neighbour closes the nearest: the open one behind it", {1}, qzVector3(0, 0, -1000)},
      {"no open node: the car stays where it is", {1, 3}, stays},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The graph is global, so the claims of the row before are cleared first, and those of the
    // last row after the loop.
    for (qzRoadNode& node : g_roadGraph1.nodes) node.occupancy = 0;
    for (int32_t index : row.claimed) g_roadGraph1.nodes[static_cast<size_t>(index)].occupancy = 1;
    car->SetPlacement(stays, qzQuaternion(0, 0, 1, 0), qzVector3());  // on its roof
    // Health is below the full 500 so that healing would show. The driveable mark, the timer and
    // the reset flag start at values the respawn has to change.
    car->health = 200.0f;
    car->driveable = 0;
    car->checkTimer = 0.0f;
    car->resetFlag = 0;
    car->respawnPoint = hint;
    car->respawnDirection = qzVector3(1, 0, 0);
    car->HandleMessage(qzRespawnMessageMessage.id, &g_noMessageData, 0, 0);
    EXPECT_EQ(Position(), row.at);
    const qzMatrix m = car->Body()->GetTransform();
    EXPECT_NEAR(m.m[1][1], 1.0f, 1e-5f) << "upright";
    if (row.at != stays) EXPECT_NEAR(m.m[2][0], 1.0f, 1e-5f) << "facing the hint";
    EXPECT_EQ(car->driveable, 1);
    EXPECT_EQ(car->checkTimer, 3.0f) << "no impact test for 3 s";
    EXPECT_EQ(car->resetFlag, 1);
    EXPECT_EQ(car->health, 200.0f) << "a respawn heals nothing";
  }
  for (qzRoadNode& node : g_roadGraph1.nodes) node.occupancy = 0;
}

TEST_F(CarTest, ADriveableCarOnItsRoofIsRightedAtOnceWhenAwake) {
  Step(40);
  car->Body()->SetQuaternion(qzQuaternion(0, 0, 1, 0));
  car->Body()->Enable();
  // Update alone, without a physics step, so that only the car's own rule can have turned it.
  // Awake, it is righted within this one call; asleep, it has to wait for a timer.
  car->Update(1.0f / 75.0f);
  EXPECT_NEAR(car->Body()->GetTransform().m[1][1], 1.0f, 1e-5f);
}

TEST_F(CarTest, CheckpointsAndQueries) {
  qzCheckpointQuery query;
  // Set to 9 so that the zeros must come from the car and not from a query left untouched.
  query.passed = 9;
  query.timer = 9.0f;
  car->HandleMessage(qzGetCheckpointMessage.id, &query, sizeof query, 0);
  EXPECT_EQ(query.passed, 0);
  EXPECT_EQ(query.timer, 0.0f);
  // Checkpoint 42 brings 12.5 s. Deleting it counts as passing it, so the count rises to 1 while
  // the time stays.
  qzCheckpointAdd add{42, 12.5f};
  car->HandleMessage(qzAddCheckpointMessage.id, &add, sizeof add, 0);
  int32_t gone = 42;
  car->HandleMessage(qzDelCheckpointMessage.id, &gone, sizeof gone, 0);
  car->HandleMessage(qzGetCheckpointMessage.id, &query, sizeof query, 0);
  EXPECT_EQ(query.passed, 1);
  EXPECT_EQ(query.timer, 12.5f);
  EXPECT_TRUE(car->checkpoints.empty());

  qzTargetMessage target;
  car->HandleMessage(qzTargetMessageMessage.id, &target, sizeof target, 0);
  EXPECT_EQ(target.geom, car->ChassisGeom());
  EXPECT_EQ(target.health, 500.0f);
  EXPECT_NEAR(target.radius, type->boxHalfSize.Length(), 1e-4f);
}

TEST_F(CarTest, SpecialsAndBoost) {
  auto* cop = dynamic_cast<qzCarHorn*>(car->Special());
  ASSERT_NE(cop, nullptr) << "no siren mounts: a horn";
  Input(0, 0, 0, 0, qzCarButtonSpecialHeld);
  EXPECT_EQ(cop->on, 1) << "the horn sounds while held";
  Input(0, 0, 0, 0);
  EXPECT_EQ(cop->on, 0);

  // A siren of the test's own, apart from the car's special. It lives on the stack, so it is
  // detached from the car before the function ends.
  qzCarCop siren(u"Vehicles\\TestCar\\Horn.wav");
  siren.Attach(car, false);
  siren.Trigger(true, true);
  EXPECT_EQ(siren.on, 1);
  siren.Trigger(true, true);
  EXPECT_EQ(siren.on, 0) << "pressing twice switches on and off";
  siren.Trigger(true, true);
  car->health = 0.0f;
  siren.OnUpdate(0.1f);
  EXPECT_EQ(siren.on, 0) << "a wreck's siren goes off";
  siren.Attach(nullptr, false);
  car->health = 500.0f;

  car->boost.SetActive(true);
  for (int i = 0; i < 1000; ++i) car->boost.Update(0.1f);
  EXPECT_EQ(car->boost.charge, 0.0f);
  EXPECT_TRUE(car->boost.active) << "an empty boost stays on";
  EXPECT_FALSE(car->boost.Working()) << "but drives nothing";
}

TEST_F(CarTest, ControlMessages) {
  // The aim reaches the driver only while the car has a weapon.
  auto* player = new qzPlayer;
  auto* driver = new qzDriver;
  Scene().AddEntity(player);
  Scene().AddEntity(driver);
  // The aim finds its driver through the player's driverId, which is why both are added to the
  // scene.
  player->driverId = driver->GetId();
  car->SetPlayer(player);
  qzCarInput input;
  input.gear = 99;
  input.aim.target = 77;
  input.buttons = qzCarButtonLights | qzCarButtonWeaponPressed;
  qzCarInputBytes bytes = EncodeCarInput(input);
  // There is no weapon yet, so gear and lights take effect and the aim is dropped. The same bytes
  // are sent again once a weapon is fitted, and then the aim arrives.
  car->HandleMessage(qzCarInputMessage.id, bytes.data(), kCarInputSize, 0);
  EXPECT_EQ(car->gear, 4) << "clamped to the forward gears";
  // A client sends what it likes: the car takes no more than full controls.
  Input(1e6f, -3.0f, -5.0f, 2.0f);
  EXPECT_EQ(car->throttle, 1.0f);
  EXPECT_EQ(car->brake, 0.0f);
  EXPECT_EQ(car->steering, -1.0f);
  EXPECT_EQ(car->handbrake, 1.0f);
  // The lights were switched by the first message; the controls sent after it carry no buttons and
  // leave them alone.
  EXPECT_EQ(car->lights, 0) << "the lights bit flips them";
  EXPECT_EQ(driver->aim.target, 0);
  NotingWeapon weapon;
  car->SetWeapon(&weapon);
  EXPECT_EQ(weapon.car, car);
  car->HandleMessage(qzCarInputMessage.id, bytes.data(), kCarInputSize, 0);
  EXPECT_EQ(driver->aim.target, 77);
  ASSERT_EQ(weapon.triggers.size(), 1u);
  EXPECT_TRUE(weapon.triggers[0].pressed);
  // The weapon is a local of this test and the car outlives it, so it is taken off again.
  car->SetWeapon(nullptr);
  EXPECT_EQ(weapon.car, nullptr);

  // The special changes ID, without entering the scene again.
  qzCarSpecialImpl* special = car->Special();
  qzCarInit init{5000};
  qzCarInitBytes initBytes = EncodeCarInit(init);
  car->HandleMessage(qzCarInitMessage.id, initBytes.data(), kCarInitSize, 0);
  EXPECT_EQ(special->GetId(), 5000);
  EXPECT_EQ(Scene().FindEntity(5000), special);
  init.specialId = car->GetId();
  initBytes = EncodeCarInit(init);
  {
    LogCapture log;
    car->HandleMessage(qzCarInitMessage.id, initBytes.data(), kCarInitSize, 0);
    EXPECT_EQ(log.Count("special cannot take entity ID"), 1) << log.All();
  }
  EXPECT_EQ(special->GetId(), 5000) << "another entity's ID is not taken";
  EXPECT_EQ(Scene().FindEntity(car->GetId()), car) << "the car keeps its own ID";

  // State to a car that is not driveable places it at once.
  qzCarDataValues values;
  values.position = qzVector3(10, 20, 30);
  values.velocity = qzVector3(1, 2, 3);
  values.health = 250.0f;
  values.driveable = true;
  values.gear = 2;
  qzCarDataBytes data = EncodeCarData(MakeCarData(values, 500.0f));
  car->driveable = 0;
  car->HandleMessage(qzCarDataMessage.id, data.data(), kCarDataSize, 0);
  EXPECT_EQ(Position(), qzVector3(10, 20, 30));
  EXPECT_EQ(Velocity(), qzVector3(1, 2, 3));
  EXPECT_EQ(car->driveable, 1);
  EXPECT_EQ(car->gear, 2);
  // Health is sent in steps of 500 / 127, about 3.94, so 250 comes back as 63 steps or about 248.
  EXPECT_NEAR(car->health, 250.0f, 4.0f);
}

// On a network client a car that is driving is not put where the host's
// state says at once: it moves toward that place over the next steps, each
// taking the step's share of what is left. Had the error its sign flipped,
// the car drifted ever further from where the host has it. (A car at rest is
// asleep and left alone until it moves.)
TEST_F(CarTest, AClientsDrivingCarMovesTowardTheHostsPlaceOverTheNextSteps) {
  qzNetClientNode clientNode;
  session->clientScene = &clientNode;
  ASSERT_TRUE(session->IsClient());
  Step(30);  // settled on its wheels
  const qzVector3 start = Position();
  qzCarDataValues values;
  values.position = start + qzVector3(20, 0, 0);  // beside it, across its way
  // The rotation sent is the car's own and the velocity sent has no x part, so the movement in x
  // comes from the correction alone.
  car->GetOrientation(values.rotation);
  values.velocity = qzVector3(0, 0, -150);
  values.throttle = 1.0f;
  values.gear = 1;
  values.health = 500.0f;
  values.driveable = true;
  const qzCarDataBytes data = EncodeCarData(MakeCarData(values, 500.0f));
  car->HandleMessage(qzCarDataMessage.id, const_cast<uint8_t*>(data.data()), kCarDataSize, 0);
  EXPECT_NEAR(Position().x, start.x, 1e-3f) << "not put there at once";
  float x = Position().x;
  // Fifteen steps are a fifth of a second. Since a share is taken of what is left, the approach
  // slows down, yet each fifth must still gain more than 1 unit.
  for (int i = 0; i < 5; ++i) {
    Step(15);
    EXPECT_GT(Position().x, x + 1.0f) << "toward the host's place, fifth of a second " << i;
    x = Position().x;
  }
  EXPECT_GT(x - start.x, 10.0f) << "most of the way in a second";
  EXPECT_LT(x - start.x, 20.5f) << "and not past it";
  // The client node is a local, so the session must let go of it before the test ends.
  session->clientScene = nullptr;
}

TEST_F(CarTest, ADoorHitAtItsClosedSideSwingsOutAndBreaksAfterEnoughStops) {
  std::vector<qzMeshNode> nodes(3);
  nodes[0].name = u"CAR_BODY";
  nodes[1].name = u"Damage_Door_L";
  nodes[1].position = qzVector3(-10, 5, 0);
  nodes[1].worldBox.halfExtents = qzVector3(1, 4, 6);
  nodes[2].name = u"DAMAGE_HOOD";
  nodes[2].position = qzVector3(0, 8, -15);
  car->RebuildDamageParts(&nodes);
  // CAR_BODY gives no part, so part 0 belongs to node 1 and part 1 to node 2. The names differ in
  // case and both are taken.
  ASSERT_EQ(car->DamageParts().size(), 2u);
  qzCar::DamageObject& door = *car->DamageParts()[0];
  EXPECT_EQ(door.door, 1);
  EXPECT_EQ(door.health, 2.0f);
  EXPECT_EQ(car->DamageParts()[1]->health, 0.5f);
  EXPECT_NEAR(door.lower, -1.5707964f, 1e-6f) << "a left door opens to negative angles";
  EXPECT_EQ(door.upper, 0.0f);

  // Each stop at the open limit costs speed^2 x 0.01 of the door's 2.0.
  const auto hit = [&](float depth) {
    qzContactInfo contact;
    contact.normal = qzVector3(0, 0, -1);
    contact.depth = depth;
    door.HandleMessage(qzContactMessage.id, &contact, sizeof contact, 0);
    EXPECT_LT(door.speed, 0.0f) << "outward";
    // Ends at the open limit or after 4 s, so a door that never gets there fails a check instead
    // of hanging the test.
    for (int i = 0; i < 400 && door.angle > door.lower; ++i) door.Step(0.01f, qzVector3());
  };
  hit(12.0f);
  EXPECT_EQ(door.angle, door.lower);
  EXPECT_GT(door.health, 0.0f) << "one stop is not enough";
  door.angle = 0.0f;
  hit(12.0f);
  EXPECT_LE(door.health, 0.0f) << "two stops break it";

  // Loose, it falls, and its node stays shown at the falling pose.
  car->Update(1.0f / 75.0f);
  // The first update lets the broken door go; its height is compared across the second, while it
  // falls.
  const float y = door.position.y;
  car->Update(1.0f / 75.0f);
  EXPECT_LT(door.position.y, y);
  EXPECT_FALSE(nodes[1].followsInstance);
  EXPECT_FALSE(nodes[1].hidden);
  EXPECT_EQ(nodes[1].position, door.position);
  EXPECT_TRUE(nodes[2].followsInstance) << "the hood still hangs on";
  // The car has been writing to these nodes, which end with this function, so it is made to drop
  // them.
  car->RebuildDamageParts(nullptr);
}

TEST_F(CarTest, ADriveableCarAsleepOnItsRoofIsRightedAfter94Updates) {
  car->Body()->SetQuaternion(qzQuaternion(0, 0, 1, 0));
  car->bodySinceContact = 0.0f;  // it lies on the ground
  // Asleep, the car is righted by a timer and not at once. Below a speed of 100 the timer gains
  // 4/75 s an update: 93 updates make 4.96 s and 94 make 5.01 s, so a limit of 5 s falls between
  // them.
  car->Body()->Disable();
  for (int i = 0; i < 93; ++i) car->Update(1.0f / 75.0f);
  EXPECT_LT(car->Body()->GetTransform().m[1][1], 0.0f) << "still on its roof after 93";
  car->Update(1.0f / 75.0f);
  EXPECT_NEAR(car->Body()->GetTransform().m[1][1], 1.0f, 1e-5f) << "slower than 100: four times the clock";
}
