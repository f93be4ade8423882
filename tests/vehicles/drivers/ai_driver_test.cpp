// The computer opponent on sample cars over flat ground with a wall: whom it
// picks, how it drives at them, stops, backs out and fires, and how it and
// its player come and go.
#include "vehicles/drivers/ai_driver.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "effects/projectiles/airstrike.h"
#include "script/item_creators.h"
#include "script/trigger_messages.h"
#include "tests/vehicles/drivers/ai_world_fixture.h"
#include "vehicles/drivers/computer_weapons.h"
#include "vehicles/weapons/launchers.h"
#include "vehicles/weapons/minigun.h"

using namespace aitest;

namespace {

// A script node whose trigger targets are the IDs it holds.
class TargetNode : public qzEntity {
  QZ_DECLARE_TYPE(TargetNode)
  QZ_DECLARE_DISPATCH(TargetNode, qzEntity)

 public:
  // The handler registered here is the way in to OnAsk: no test calls it directly, it runs when
  // the node is sent the trigger target message.
  explicit TargetNode(std::vector<int32_t> answer) : ids(std::move(answer)) {
    QZ_REGISTER_HANDLER(s_messages, qzGetTriggerTargetMessage.id, (qzForward<TargetNode, &TargetNode::OnAsk>));
  }
  // The asker passes its own vector as data, and the IDs are appended, so what it already holds
  // stays. A node with no IDs still returns 1, so an asker has to look at the list, not the return
  // value, to see that nothing was answered.
  int32_t OnAsk(void* data) {
    auto* out = static_cast<std::vector<int32_t>*>(data);
    out->insert(out->end(), ids.begin(), ids.end());
    return 1;
  }
  std::vector<int32_t> ids;
};

// What the stop rule leaves on the car.
bool Stopped(const qzCar& car) { return car.throttle == 0.0f && car.steering == 0.0f && car.brake == 1.0f; }

// One row of the table below. The run functions stand outside the fixture class, so they get the
// world as an argument and can use just its public members.
struct EdgeCase {
  // Also becomes the end of the test's name, so it must be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  std::function<void(AIWorldTest&)> run;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of EdgeCase.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const EdgeCase& row, std::ostream* os) { *os << row.name; }

const EdgeCase kEdgeCases[] = {
    {"AnEmptyTargetListDrivesToTheOriginAndAimsForwards",
     [](AIWorldTest& t) {
       qzCar* car = t.AddCar(qzVector3(500.0f, 0.0f, 500.0f));
       t.Settle();
       qzAIDriver* driver = t.AddDriver(car, {});
       // The car starts about 707 from the origin (500 along both x and z), which leaves ample
       // room for the 150 it has to gain.
       const float before = AIWorldTest::Distance(AIWorldTest::PositionOf(car), qzVector3());
       t.Steps(300);
       const qzVector3 at = AIWorldTest::PositionOf(car);
       EXPECT_LT(AIWorldTest::Distance(at, qzVector3()), before - 150.0f) << "it drove towards the origin";
       // A bare update without a physics step: the car stays at the position just read, so the
       // aim's origin can be compared exactly.
       driver->Update(kStep);
       EXPECT_EQ(driver->currentTarget, 0);
       EXPECT_EQ(driver->aim.target, 0);
       EXPECT_EQ(driver->aim.origin, at);
       EXPECT_EQ(driver->aim.direction, CarForward(*car)) << "aims forwards";
     }},
    {"OfTwoEqualWeightsTheNearerWins",
     [](AIWorldTest& t) {
       qzCar* car = t.AddCar(qzVector3());
       // About 849 away against 640 for the other car. The farther one comes first in the list, so
       // taking the first entry would fail the test.
       qzCar* far = t.AddTargetCar(qzVector3(600.0f, 0.0f, -600.0f));
       qzCar* near = t.AddTargetCar(qzVector3(-500.0f, 0.0f, -400.0f));
       qzAIDriver* driver = t.AddDriver(car, {far->GetId(), near->GetId()});
       t.Step();
       EXPECT_EQ(driver->currentTarget, near->GetId());
     }},
    {"ANearerCandidateOutOfSightLeavesTheFartherVisibleOneChosen",
     [](AIWorldTest& t) {
       qzCar* car = t.AddCar(qzVector3());
       qzCar* far = t.AddTargetCar(qzVector3(600.0f, 0.0f, -600.0f));
       // Its distance is 700 against about 849 for the visible car, so distance alone would choose
       // it. The line to it crosses the wall at z -610 to -590.
       qzCar* hidden = t.AddTargetCar(qzVector3(0.0f, 0.0f, -700.0f));  // behind the wall
       qzAIDriver* driver = t.AddDriver(car, {far->GetId(), hidden->GetId()});
       t.Step();
       EXPECT_EQ(driver->currentTarget, far->GetId());
       driver->targets = {hidden->GetId(), far->GetId()};
       driver->Update(kStep);
       EXPECT_EQ(driver->currentTarget, far->GetId()) << "whatever the order";
       // The driver still holds the visible car from the update before, so this also shows that an
       // old choice is dropped once it is no longer listed.
       driver->targets = {hidden->GetId()};
       driver->Update(kStep);
       EXPECT_EQ(driver->currentTarget, 0) << "a target out of sight is never taken";
     }},
    {"ADestinationWithoutHealthStopsTheCarWithin250",
     [](AIWorldTest& t) {
       qzCar* car = t.AddCar(qzVector3());
       Destination* place = t.AddDestination(qzVector3(900.0f, 5.0f, 200.0f));
       t.Settle();
       t.AddDriver(car, {place->GetId()});
       // The loop ends on arrival or after 1500 steps, and the assertion after it tells the two
       // apart.
       int step = 0;
       for (; step < 1500 && AIWorldTest::Distance(AIWorldTest::PositionOf(car), place->position) >= 250.0f; ++step)
         t.Step();
       ASSERT_LT(step, 1500) << "it never got there";
       // The car enters the circle still moving. The extra steps let it come to rest and show that
       // it does not roll out again.
       t.Steps(300);
       EXPECT_LT(AIWorldTest::Distance(AIWorldTest::PositionOf(car), place->position), 250.0f);
       EXPECT_LT(AIWorldTest::SpeedOf(car), 1.0f);
       EXPECT_TRUE(Stopped(*car));
     }},
    {"ATargetWithHealthKeepsBeingRammed",
     [](AIWorldTest& t) {
       qzCar* car = t.AddCar(qzVector3());
       qzCar* target = t.AddTargetCar(qzVector3(500.0f, 0.0f, 200.0f));
       t.Settle();
       t.AddDriver(car, {target->GetId()});
       const qzVector3 stood = AIWorldTest::PositionOf(target);
       // The smallest distance of the whole run is kept, since the two cars may well be apart
       // again at the last step.
       float nearest = 1e9f;
       for (int step = 0; step < 1500; ++step) {
         t.Step();
         const float d = AIWorldTest::Distance(AIWorldTest::PositionOf(car), AIWorldTest::PositionOf(target));
         nearest = std::min(nearest, d);
         // Checked at each step, because a stop that lasted just a moment would be gone by the
         // end. Being near is allowed and so is standing on the brake farther off; the two
         // together are the stop rule for places without health.
         ASSERT_FALSE(d < 250.0f && Stopped(*car)) << "stopped at step " << step;
       }
       EXPECT_LT(nearest, 30.0f) << "bodies touch within 30 of each other";
       EXPECT_GT(AIWorldTest::Distance(AIWorldTest::PositionOf(target), stood), 5.0f) << "the target was pushed";
     }},
    {"StuckForThreeSecondsItBacksUpForThreeAndAgainWhenStillStuck",
     [](AIWorldTest& t) {
       // Updated without the physics: the car is held where it stands.
       qzCar* car = t.AddCar(qzVector3());
       qzAIDriver* driver = t.AddDriver(car, {});
       // Half the default limit of 1, so a reverse at full throttle would not pass for one that
       // obeys the limit.
       driver->throttleLimit = 0.5f;
       std::vector<int32_t> gears;
       for (int i = 0; i < 1000; ++i) {
         driver->Update(kStep);
         gears.push_back(car->gear);
         if (car->gear == -1) {
           EXPECT_EQ(car->throttle, 0.5f) << "the throttle limit";
           EXPECT_EQ(car->brake, 0.0f);
         }
       }
       // Runs of reverse, as (first update, length).
       std::vector<std::pair<int, int>> runs;
       // Neighbouring reverse updates are joined into one run. With a run {230, 2}, covering 230
       // and 231, update 232 extends it, while update 240 opens {240, 0}, which the increment then
       // makes {240, 1}.
       for (int i = 0; i < static_cast<int>(gears.size()); ++i) {
         if (gears[static_cast<size_t>(i)] != -1) continue;
         if (runs.empty() || runs.back().first + runs.back().second != i) runs.push_back({i, 0});
         ++runs.back().second;
       }
       ASSERT_GE(runs.size(), 2u);
       // The index of the first reversing update equals the number of updates before it, so times
       // the step it is the time spent stuck. It must pass 3 s, but by less than three steps.
       EXPECT_GT(static_cast<float>(runs[0].first) * kStep, 3.0f) << "only after more than 3 s";
       EXPECT_LT(static_cast<float>(runs[0].first) * kStep, 3.0f + 3.0f * kStep);
       EXPECT_NEAR(static_cast<float>(runs[0].second) * kStep, 3.0f, 1.01f * kStep) << "3 s of reverse";
       // First plus length is the update just after the run, so the added 1 leaves a single update
       // out of reverse between the runs. The three seconds are not waited out again while the car
       // has still not moved.
       EXPECT_EQ(runs[1].first, runs[0].first + runs[0].second + 1) << "again right after";
       EXPECT_EQ(runs[1].second, runs[0].second);
     }},
    {"ARocketCarFacingAwayNeverFiresAndChecksEveryUpdate",
     [](AIWorldTest& t) {
       qzCar* car = t.AddCar(qzVector3(), 0.0f, 150.0f);
       // With yaw 0 the nose points along -z, so a target at +z lies straight behind.
       qzCar* target = t.AddTargetCar(qzVector3(0.0f, 0.0f, 400.0f));  // behind it
       qzAIDriver* driver = t.AddDriver(car, {target->GetId()}, true);
       auto* rocket = static_cast<qzCarRocket*>(GiveRocketItem(car, 0));
       ASSERT_NE(rocket, nullptr);
       // Adding the driver to the scene has set this to 0, so it falls below zero in the loop. A
       // shot would lift it to 5, and a strictly falling value shows that holding fire starts no
       // cooldown.
       float last = driver->fireCooldown;
       for (int i = 0; i < 50; ++i) {
         driver->Update(kStep);
         ASSERT_EQ(rocket->rocketsLeft, 8);
         EXPECT_LT(driver->fireCooldown, last) << "decided again at update " << i;
         last = driver->fireCooldown;
       }
       // Turned round, it fires at the next update.
       AIWorldTest::Launch(car, qzVector3(), 3.1415927f, 150.0f);
       // The half turn puts the same target dead ahead. The cooldown reads exactly 5 afterwards,
       // so it is set after this update's step has been taken off.
       driver->Update(kStep);
       EXPECT_EQ(rocket->rocketsLeft, 7);
       EXPECT_EQ(driver->fireCooldown, 5.0f);
     }},
};

// Each row gets a fixture object of its own, so no car, driver or setting carries over from one
// row to the next.
class AIDriverEdgeCases : public AIWorldTest, public ::testing::WithParamInterface<EdgeCase> {};

}  // namespace

TEST_P(AIDriverEdgeCases, Row) { GetParam().run(*this); }

// The name function replaces GoogleTest's default of numbering the rows, so a single case can be
// picked by name in a test filter.
INSTANTIATE_TEST_SUITE_P(EdgeCases, AIDriverEdgeCases, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

using AIDriverTest = AIWorldTest;

TEST_F(AIDriverTest, TriggerTargetsStandForTheirNodeAndWeightComesBeforeDistance) {
  qzCar* car = AddCar(qzVector3());
  // Distances are about 283 here, 762 for the heavy car and 141 for the ignored one. Going by
  // distance alone would choose one of the other two, so just the weight of 2 can explain the
  // result.
  qzCar* light = AddTargetCar(qzVector3(-200.0f, 0.0f, -200.0f), 1.0f);
  qzCar* heavy = AddTargetCar(qzVector3(700.0f, 0.0f, -300.0f), 2.0f);
  qzCar* ignored = AddTargetCar(qzVector3(100.0f, 0.0f, -100.0f), 0.0f);
  auto* node = new TargetNode({ignored->GetId(), light->GetId(), heavy->GetId()});
  Scene().AddEntity(node);
  // The node's ID is the sole entry, so the cars can be reached only through its answer.
  qzAIDriver* driver = AddDriver(car, {node->GetId()});
  driver->Update(kStep);
  EXPECT_EQ(driver->currentTarget, heavy->GetId()) << "the heavier, though farther";

  // A node answers for itself only when it answers nothing.
  auto* empty = new TargetNode({});
  Scene().AddEntity(empty);
  driver->targets = {empty->GetId(), light->GetId()};
  driver->Update(kStep);
  EXPECT_EQ(driver->currentTarget, light->GetId());
  // The light car chosen before is not in this list, so the driver must also let go of it.
  driver->targets = {ignored->GetId(), 0, 0x7FFF0000};
  driver->Update(kStep);
  EXPECT_EQ(driver->currentTarget, 0) << "weight 0, no ID and an unknown ID are no candidates";
}

TEST_F(AIDriverTest, ItBacksOutOfADeadEnd) {
  // Driving at a place behind the wall, it runs into the wall and stalls.
  qzCar* car = AddCar(qzVector3(0.0f, 0.0f, -500.0f));
  Destination* beyond = AddDestination(qzVector3(0.0f, 5.0f, -900.0f));
  // A maximum health above zero keeps the rule that stops the car near a place without health out
  // of this test.
  beyond->maxHealth = 1.0f;
  Settle();
  qzAIDriver* driver = AddDriver(car, {beyond->GetId()});
  // Slow enough that the wall does not tip the car over.
  driver->speedLimit = 20.0f;
  driver->throttleLimit = 0.5f;
  int step = 0;
  for (; step < 1500 && car->gear != -1; ++step) Step();
  ASSERT_LT(step, 1500) << "it never backed up";
  // -600 + 10 gives -590, the side facing the car, which starts 90 away from it. Being at the wall
  // therefore means z below -550.
  const float wallFace = kWallCentre.z + kWallHalf.z;
  // Read in the step that first shows reverse gear, so it marks where the backing out begins.
  const qzVector3 stuckAt = PositionOf(car);
  EXPECT_LT(stuckAt.z, wallFace + 40.0f) << "at the wall";
  EXPECT_GT(static_cast<float>(step) * kStep, 3.0f);
  int reversing = 0;
  // The cap ends the loop if the car stays in reverse for good, and the check on the duration then
  // fails.
  while (car->gear == -1 && reversing < 1000) {
    EXPECT_EQ(car->throttle, 0.5f);
    Step();
    ++reversing;
  }
  EXPECT_NEAR(static_cast<float>(reversing) * kStep, 3.0f, 1.01f * kStep);
  EXPECT_GT(PositionOf(car).z, stuckAt.z + 50.0f) << "away from the wall";
}

TEST_F(AIDriverTest, TheSpeedRulesWeighTheSteeringItCannotFollow) {
  struct Rule {
    const char* name;
    float speed;
    float steeringFactor;
    qzVector3 target;  // the car stands at the origin facing -z
    float throttle, brake;
  };
  // Behind and to one side the car cannot turn enough: it brakes hard.
  const float tan055 = std::tan(0.55f);
  // The third row puts the target 0.55 radians to the left with a steering factor of 0.5. 0.55 /
  // 0.5 = 1.1, which is 0.1 too much, and the row expects 0.4 of the 0.8 limit, so 0.32. The
  // targets behind lie 135 degrees off the nose, far beyond reach.
  const Rule rules[] = {
      {"slow: floors it whatever the turn", 20.0f, 0.4f, qzVector3(300.0f, 0.0f, 300.0f), 0.8f, 0.0f},
      {"fast, straight ahead", 100.0f, 0.7f, qzVector3(0.0f, 0.0f, -500.0f), 0.8f, 0.0f},
      {"fast, a turn 0.1 beyond reach", 100.0f, 0.5f, qzVector3(-500.0f * tan055, 0.0f, -500.0f), 0.4f * 0.8f, 0.0f},
      {"fast, behind and aside", 100.0f, 0.4f, qzVector3(300.0f, 0.0f, 300.0f), 0.0f, 1.0f},
      {"at the limit, straight ahead", 150.0f, 0.7f, qzVector3(0.0f, 0.0f, -500.0f), 0.0f, 0.0f},
      {"at the limit, behind and aside", 150.0f, 0.4f, qzVector3(300.0f, 0.0f, 300.0f), 0.0f, 1.0f},
  };
  qzCar* car = AddCar(qzVector3());
  Destination* place = AddDestination(qzVector3());
  place->maxHealth = 1.0f;
  qzAIDriver* driver = AddDriver(car, {place->GetId()});
  driver->speedLimit = 150.0f;
  driver->throttleLimit = 0.8f;
  for (const Rule& rule : rules) {
    // The rows share one car and one driver, so speed, target, gear and steering factor are all
    // set again for each. Six updates in all are far too few for the three second stuck rule to
    // step in.
    Launch(car, qzVector3(), 0.0f, rule.speed);
    place->position = PositionOf(car) + rule.target;
    car->gear = 1;
    car->steeringFactor = rule.steeringFactor;
    driver->Update(kStep);
    EXPECT_NEAR(car->throttle, rule.throttle, 1e-4f) << rule.name;
    EXPECT_NEAR(car->brake, rule.brake, 1e-4f) << rule.name;
  }
}

TEST_F(AIDriverTest, ItAimsAtItsTargetAndFiresOnlyWhenAllowed) {
  qzCar* target = AddTargetCar(qzVector3(300.0f, 0.0f, -400.0f));
  for (bool allowed : {false, true}) {
    // The first car stays in the world while the second is tried, so they stand 300 apart.
    qzCar* own = AddCar(qzVector3(allowed ? -300.0f : -600.0f, 0.0f, 0.0f));
    qzAIDriver* driver = AddDriver(own, {target->GetId()}, allowed);
    auto* strike = static_cast<qzCarAirStrike*>(GiveAirStrikeItem(own, 0));
    driver->Update(kStep);
    EXPECT_EQ(driver->aim.target, target->GetId());
    EXPECT_EQ(driver->aimTargetCopy, target->GetId());
    qzVector3 towards = PositionOf(target) - PositionOf(own);
    towards.Normalize();
    EXPECT_NEAR((driver->aim.direction - towards).Length(), 0.0f, 1e-5f);
    EXPECT_EQ(driver->aim.origin, PositionOf(own));
    EXPECT_EQ(strike->used, allowed) << (allowed ? "allowed" : "not allowed");
  }
  // Both drivers acted in the same scene, so finding exactly one strike also shows that the driver
  // without permission launched none.
  std::vector<qzAirstrike*> strikes;
  for (const auto& entry : Scene().Entities())
    if (auto* one = dynamic_cast<qzAirstrike*>(entry.second)) strikes.push_back(one);
  ASSERT_EQ(strikes.size(), 1u);
  EXPECT_EQ(strikes[0]->target, target->GetId()) << "the strike takes the driver's copy of the target";
}

TEST_F(AIDriverTest, LosingItsTargetItLetsGoOfTheGunAndAimsForwards) {
  qzCar* car = AddCar(qzVector3());
  qzCar* target = AddTargetCar(qzVector3(0.0f, 0.0f, -300.0f));
  qzAIDriver* driver = AddDriver(car, {target->GetId()}, true);
  auto* gun = static_cast<qzCarMiniGun*>(GiveMiniGunItem(car, 0));
  driver->Update(kStep);
  // Has to hold before going on: if the gun had not been firing, finding it silent later would
  // prove nothing.
  ASSERT_TRUE(gun->firing) << "the target is dead ahead";
  // Weight 0 takes the car off the candidates while it stays in the scene, so this is losing a
  // target without a deletion.
  target->targetWeight = 0.0f;
  driver->Update(kStep);
  EXPECT_FALSE(gun->firing);
  EXPECT_EQ(driver->aim.target, 0);
  EXPECT_EQ(driver->aim.direction, CarForward(*car));

  // A wrecked car holds its fire too.
  target->targetWeight = 1.0f;
  driver->Update(kStep);
  ASSERT_TRUE(gun->firing);
  // The target is valid again and the gun firing, so the car's own health is the one thing that
  // changes before the next update.
  car->health = 0.0f;
  driver->Update(kStep);
  EXPECT_FALSE(gun->firing);
  EXPECT_EQ(driver->aim.target, 0);
}

TEST_F(AIDriverTest, AddToSceneBindsThePlayersCarAndStartsTheTimersAfresh) {
  qzCar* car = AddCar(qzVector3());
  auto* driver = new qzAIDriver;
  // Made by the constructor: the driver itself has not been added to the scene at this point.
  qzPlayer* player = driver->player;
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(Scene().FindEntity(player->GetId()), player) << "its own player joins the game scene at once";
  EXPECT_EQ(driver->speedLimit, 694.44f);
  EXPECT_EQ(driver->throttleLimit, 1.0f);
  driver->SetCar(car);
  // Set to a value other than zero, so that the zeros checked below can come only from AddToScene.
  driver->stuckTime = driver->reverseTime = driver->retargetCountdown = driver->fireCooldown = 2.0f;
  driver->AddToScene(0x7001);
  EXPECT_EQ(Scene().FindEntity(0x7001), driver);
  // The player refers to its driver by ID, which is why the test gives a fixed one.
  EXPECT_EQ(player->driverId, 0x7001);
  EXPECT_EQ(car->GetPlayer(), player);
  EXPECT_EQ(car->GetDriver(), driver);
  EXPECT_EQ(driver->stuckTime, 0.0f);
  EXPECT_EQ(driver->reverseTime, 0.0f);
  EXPECT_EQ(driver->retargetCountdown, 0.0f);
  EXPECT_EQ(driver->fireCooldown, 0.0f);
}

TEST_F(AIDriverTest, LeavingTheSceneTakesItsPlayerAndThePlayersCar) {
  qzCar* car = AddCar(qzVector3());
  qzAIDriver* driver = AddDriver(car, {});
  // The IDs are copied first because both objects go with the driver; reading them through the
  // pointers afterwards would touch deleted memory.
  const int32_t playerId = driver->player->GetId(), carId = car->GetId();
  Scene().DeleteEntity(driver);
  EXPECT_EQ(Scene().FindEntity(playerId), nullptr);
  EXPECT_EQ(Scene().FindEntity(carId), nullptr);

  // A reset takes driver and player together, in whatever order.
  qzAIDriver* second = AddDriver(AddCar(qzVector3(100.0f, 0.0f, 0.0f)), {});
  const int32_t secondPlayer = second->player->GetId();
  GameReset();
  EXPECT_EQ(Scene().FindEntity(secondPlayer), nullptr);
}

TEST_F(AIDriverTest, WithoutACarOrWithInputDisabledItDoesNothing) {
  qzCar* target = AddTargetCar(qzVector3(0.0f, 0.0f, -300.0f));
  auto* driver = new qzAIDriver;
  driver->targets = {target->GetId()};
  driver->AddToScene(0);
  Steps(2);
  // The target stands in plain view and is listed, so an update that ran would have picked it.
  EXPECT_EQ(driver->currentTarget, 0) << "no car: no update";
  EXPECT_EQ(driver->retargetCountdown, 0.0f);

  qzCar* car = AddCar(qzVector3());
  // The car is set after the driver has entered the scene, the reverse of the order in AddDriver.
  driver->SetCar(car);
  driver->DisableInput();
  Steps(2);
  EXPECT_EQ(driver->currentTarget, 0);
  EXPECT_EQ(car->throttle, 0.0f);
  driver->EnableInput();
  Step();
  // The same target and car as before, so the disabled input alone had held the driver back.
  EXPECT_EQ(driver->currentTarget, target->GetId());

  // Its car gone, it stands still rather than reading a deleted car.
  Scene().DeleteEntity(car);
  // Cleared by hand because the driver still holds the target from the step before; if it went on
  // choosing without a car, the value would come back.
  driver->currentTarget = 0;
  Steps(2);
  EXPECT_EQ(driver->currentTarget, 0);
}
