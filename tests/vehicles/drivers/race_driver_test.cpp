// The race driver with Scooter1 cars: its edge cases, where it brakes for
// the corners and the end of its route, the three faults its route handling
// had, the sensor box on ODE, and a race over three checkpoints on a grid
// that a traffic car drives too.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

#include "engine/physics/physics_messages.h"
#include "tests/vehicles/drivers/road_fixture.h"
#include "world/session/game.h"

using namespace roadtest;

namespace {

class RaceTest : public RoadTest {
 public:
  // A car at the point facing -z with a checkpoint active for it at goal.
  qzCar* CarFor(const qzVector3& at, const qzVector3& goal) {
    qzCar* car = NewCar(at);
    AddCheckpoint(goal, 40.0f)->ActivateFor(car);
    return car;
  }
  // The driver's own update alone, the cars standing where they are.
  static void Think(qzRaceDriver* driver, int steps) {
    for (int i = 0; i < steps; ++i) driver->Update(kStep);
  }
  static std::vector<int32_t> RouteOf(const qzRaceDriver* driver, const qzRoadGraph& graph) {
    std::vector<int32_t> out;
    for (const qzRoadNode* node : driver->Route()) out.push_back(static_cast<int32_t>(node - graph.nodes.data()));
    return out;
  }
};

struct RaceEdge {
  const char* name;
  std::function<void(RaceTest&)> run;
};
void PrintTo(const RaceEdge& row, std::ostream* os) { *os << row.name; }

// Two roads that do not meet: 0 - 1 where the car starts, 2 - 3 where the
// checkpoint is.
void LayApart(qzRoadGraph& graph) {
  Lay(graph, {{0, 0, 0}, {0, 0, -500}, {1000, 0, -500}, {1000, 0, -1000}}, {{1}, {0}, {3}, {2}});
}

const RaceEdge kRaceEdges[] = {
    {"AGoalItCannotReachLeavesAnEmptyRouteAndTheBrakeOnUntilTheTargetsChange",
     [](RaceTest& t) {
       qzRoadGraph graph;
       const auto made = t.Made();
       LayApart(graph);
       qzCar* car = t.CarFor(qzVector3(), qzVector3(1000, 0, -1000));
       qzRaceDriver* driver = t.StartRacer(car, graph);
       EXPECT_TRUE(driver->Route().empty());
       t.Think(driver, 75 * 2);
       EXPECT_EQ(car->brake, 1.0f);
       EXPECT_TRUE(driver->Route().empty());
       graph.nodes[1].links.push_back(&graph.nodes[2]);
       t.Think(driver, 10);
       EXPECT_TRUE(driver->Route().empty()) << "nothing replans before the targets change";
       int32_t same = driver->targets[0];
       driver->HandleMessage(qzAddTargetMessage.id, &same, sizeof same, 0);
       t.Think(driver, 1);
       EXPECT_EQ(t.RouteOf(driver, graph), (std::vector<int32_t>{0, 1, 2, 3}));
     }},
    {"OnTheLastSegmentItMovesOnOnlyWithinFiftyOfTheGoalNodeThenBrakesForGood",
     [](RaceTest& t) {
       // The nodes at the height of the car's body, so distances are flat.
       qzCar* car = t.CarFor(qzVector3(), qzVector3(0, 0, -1000));
       const float y = t.PositionOf(car).y;
       qzRoadGraph graph;
       const auto made = t.Made();
       Lay(graph, {{0, y, 0}, {0, y, -500}, {0, y, -1000}}, {{1}, {2}, {1}});
       qzRaceDriver* driver = t.StartRacer(car, graph);
       ASSERT_EQ(t.RouteOf(driver, graph), (std::vector<int32_t>{0, 1, 2}));
       driver->startPause = 0.0f;
       // At 200 a node 60 away is within reach (200 x 0.425 + 50) on the way...
       car->SetPlacement(qzVector3(0, 0, -440), qzQuaternion(), qzVector3(0, 0, -200));
       t.Think(driver, 1);
       EXPECT_EQ(driver->RouteIndex(), 1u);
       // ...but not at the goal node.
       car->SetPlacement(qzVector3(0, 0, -940), qzQuaternion(), qzVector3(0, 0, -200));
       t.Think(driver, 1);
       EXPECT_EQ(driver->RouteIndex(), 1u);
       car->SetPlacement(qzVector3(0, 0, -951), qzQuaternion(), qzVector3(0, 0, -200));
       t.Think(driver, 1);
       EXPECT_EQ(driver->RouteIndex(), 2u);
       car->throttle = 1.0f;
       t.Think(driver, 75);
       EXPECT_EQ(car->brake, 1.0f);
       EXPECT_EQ(car->throttle, 1.0f) << "the brake alone: the other controls keep their values";
       EXPECT_EQ(driver->RouteIndex(), 2u);
     }},
    {"ReroutedWhereTheNodeNearestItIsItsGoalItsRouteIsThatNode",
     [](RaceTest& t) {
       qzRoadGraph graph;
       const auto made = t.Made();
       Lay(graph, {{0, 0, 0}, {0, 0, -500}, {0, 0, -1000}}, {{1}, {2}, {1}});
       qzCar* car = t.CarFor(qzVector3(), qzVector3(0, 0, -1000));
       qzRaceDriver* driver = t.StartRacer(car, graph);
       ASSERT_EQ(t.RouteOf(driver, graph), (std::vector<int32_t>{0, 1, 2}));
       // Thrown near the goal node, short of its gate: the search from the
       // goal to itself found nothing, and the route stayed empty.
       car->SetPlacement(qzVector3(0, 0, -900), qzQuaternion(), qzVector3());
       driver->reroute = 1;
       t.Think(driver, 1);
       EXPECT_EQ(t.RouteOf(driver, graph), (std::vector<int32_t>{2}));
       EXPECT_EQ(Occupancies(graph), (std::vector<int32_t>{0, 0, 1})) << "the goal node claimed";
     }},
    {"StuckFarFromEveryViewItIsPutBackOnItsRouteAtSpeedHundred",
     [](RaceTest& t) {
       qzRoadGraph graph;
       const auto made = t.Made();
       Lay(graph, {{0, 0, 0}, {0, 0, -500}, {500, 0, -500}}, {{1}, {2}, {1}});
       qzCar* car = t.CarFor(qzVector3(20, 0, -100), qzVector3(500, 0, -500));
       qzRaceDriver* driver = t.StartRacer(car, graph);
       driver->startPause = 0.0f;
       // Sliding sideways at 60: below speed 100, and the jump from it to
       // 100 along the road would count as an impact that leaves the car
       // undriveable, were the car not put back as a respawn puts it.
       car->Body()->SetLinearVel(qzVector3(60, 0, 0));
       car->previousVelocity = qzVector3(60, 0, 0);
       int waited = 0;
       while (waited < 300 && t.PositionOf(car).x == 20.0f) {
         driver->Update(kStep);
         ++waited;
       }
       EXPECT_NEAR(waited, 226, 1) << "just over 3 s below speed 100 first";
       EXPECT_EQ(driver->stuckTime, -2.0f);
       EXPECT_EQ(driver->reroute, 1);
       EXPECT_EQ(t.PositionOf(car).x, 0.0f) << "on the route's current node";
       qzVector3 velocity;
       car->GetVelocity(velocity);
       EXPECT_NEAR(velocity.z, -100.0f, 1e-3f) << "facing the next node at 100";
       EXPECT_NEAR(velocity.x, 0.0f, 1e-3f);
       t.Step();
       EXPECT_EQ(car->driveable, 1) << "the put back is no impact";
     }},
    {"StuckNearAViewItBacksUpForThreeSecondsInstead",
     [](RaceTest& t) {
       qzRoadGraph graph;
       const auto made = t.Made();
       Lay(graph, {{0, 0, 0}, {0, 0, -500}, {500, 0, -500}}, {{1}, {2}, {1}});
       qzCar* car = t.CarFor(qzVector3(20, 0, -100), qzVector3(500, 0, -500));
       t.AddView(qzVector3(1500, 0, 0));
       qzRaceDriver* driver = t.StartRacer(car, graph);
       driver->startPause = 0.0f;
       t.Think(driver, 227);
       EXPECT_EQ(t.PositionOf(car).x, 20.0f) << "seen: never moved by hand";
       EXPECT_GT(driver->reverseTime, 2.9f);
       EXPECT_EQ(driver->stuckTime, 0.0f);
       t.Think(driver, 1);
       EXPECT_EQ(car->gear, -1);
       EXPECT_EQ(car->throttle, driver->throttleLimit);
     }},
    {"TwoLinksOfEqualCostAndEstimateTheOneInsertedFirstIsExpandedFirst",
     [](RaceTest& t) {
       for (int32_t first : {1, 2}) {
         qzRoadGraph graph;
         const auto made = t.Made();
         Lay(graph, {{0, 0, 0}, {100, 0, 50}, {100, 0, -50}, {200, 0, 0}}, {{first, 3 - first}, {3}, {3}, {1}});
         qzCar* car = t.CarFor(qzVector3(), qzVector3(200, 0, 0));
         qzRaceDriver* driver = t.StartRacer(car, graph);
         EXPECT_EQ(t.RouteOf(driver, graph), (std::vector<int32_t>{0, first, 3}));
       }
     }},
    {"TheStartPauseDelaysDrivingButTheSensorAlreadySwerves",
     [](RaceTest& t) {
       qzRoadGraph graph;
       const auto made = t.Made();
       Lay(graph, {{0, 0, 0}, {0, 0, -500}, {0, 0, -1000}}, {{1}, {2}, {1}});
       qzCar* car = t.CarFor(qzVector3(), qzVector3(0, 0, -1000));
       qzCar* ahead = t.NewCar(qzVector3(8, 0, -30));
       ahead->ram = 0;
       qzRaceDriver* driver = t.StartRacer(car, graph);
       EXPECT_GE(driver->startPause, 0.25f);
       EXPECT_LE(driver->startPause, 0.5f);
       const int pause = static_cast<int>(std::ceil(driver->startPause * 75.0f));
       float most = 0.0f;
       for (int i = 0; i < pause - 1; ++i) {
         driver->Update(kStep);
         most = std::max(most, driver->avoidance);
         EXPECT_EQ(car->throttle, 0.0f) << "step " << i;
       }
       EXPECT_GT(most, 0.0f) << "the car ahead on the right pushes the avoidance";
       t.Think(driver, 2);
       EXPECT_EQ(car->throttle, 1.0f) << "off once the pause is over";
     }},
};

class RaceEdges : public RaceTest, public ::testing::WithParamInterface<RaceEdge> {};

}  // namespace

TEST_P(RaceEdges, Holds) { GetParam().run(*this); }

INSTANTIATE_TEST_SUITE_P(Race, RaceEdges, ::testing::ValuesIn(kRaceEdges),
                         [](const ::testing::TestParamInfo<RaceEdge>& info) { return info.param.name; });

// The racer's speed on its way: the same car at the same speed brakes where
// a corner or the route's end comes up and keeps its foot down where the road
// runs on. Each row puts the car on the route's first segment, facing along
// it, at the speed, and lets the driver think twice: near enough, the first
// moves it on past the corner's node, whose corner it is still in.
struct TurnRow {
  const char* name;
  std::vector<qzVector3> route;  // the nodes, linked in order
  float along;                   // from the first node towards the second
  float speed;
  bool brakes;
};
void PrintTo(const TurnRow& row, std::ostream* os) { *os << row.name; }

const TurnRow kTurnRows[] = {
    {"AStraightRunsOnAtFullThrottle", {{0, 0, 0}, {0, 0, -500}, {0, 0, -1000}, {0, 0, -1500}}, 400.0f, 400.0f, false},
    {"ABendOfAFewDegreesSetsNoLimit", {{0, 0, 0}, {0, 0, -500}, {30, 0, -1000}, {60, 0, -1500}}, 400.0f, 400.0f, false},
    {"ARightAngleSixtyAheadBrakesAtFourHundred", {{0, 0, 0}, {0, 0, -500}, {500, 0, -500}}, 440.0f, 400.0f, true},
    {"ARightAngleSixtyAheadIsTakenAtSixty",
     {{0, 0, 0}, {0, 0, -500}, {500, 0, -500}, {1000, 0, -500}},
     440.0f,
     60.0f,
     false},
    {"ARightAngleFarAheadLeavesItAtFullThrottle",
     {{0, 0, 0}, {0, 0, -1500}, {500, 0, -1500}, {1000, 0, -1500}},
     400.0f,
     400.0f,
     false},
    {"InTheCornerItHasMovedOnFromItStillHoldsTheSpeed",
     {{0, 0, 0}, {0, 0, -500}, {500, 0, -500}},
     490.0f,
     400.0f,
     true},
    {"TheRoutesEndSixtyAheadBrakesAtThreeHundredAndFifty", {{0, 0, 0}, {0, 0, -500}}, 440.0f, 350.0f, true},
};

class RacerTurns : public RaceTest, public ::testing::WithParamInterface<TurnRow> {};

TEST_P(RacerTurns, BrakeWhereTheRouteTurnsOrEnds) {
  const TurnRow& row = GetParam();
  qzRoadGraph graph;
  const auto made = Made();
  std::vector<std::vector<int32_t>> links(row.route.size());
  // The last node links back: a node without links is no road.
  for (size_t i = 0; i + 1 < row.route.size(); ++i) links[i] = {static_cast<int32_t>(i + 1)};
  links.back() = {static_cast<int32_t>(row.route.size() - 2)};
  Lay(graph, row.route, links);
  qzCar* car = CarFor(qzVector3(), row.route.back());
  qzRaceDriver* driver = StartRacer(car, graph);
  ASSERT_EQ(driver->Route().size(), row.route.size());
  driver->startPause = 0.0f;
  // Facing along the first segment at the row's speed, over the ground the
  // car stood on.
  qzVector3 road = row.route[1] - row.route[0];
  road.Normalize();
  qzVector3 at = row.route[0] + road * row.along;
  at.y = PositionOf(car).y;
  qzMatrix facing;
  qzMatrix::FromForward(qzVector3() - road, facing);
  qzQuaternion rotation;
  rotation.FromMatrix(facing);
  car->SetPlacement(at, rotation, qzVector3(0, 0, -row.speed));
  Think(driver, 2);
  if (row.brakes) {
    EXPECT_EQ(car->throttle, 0.0f);
    EXPECT_GT(car->brake, 0.0f);
  } else {
    EXPECT_EQ(car->throttle, driver->throttleLimit);
    EXPECT_EQ(car->brake, 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Race, RacerTurns, ::testing::ValuesIn(kTurnRows),
                         [](const ::testing::TestParamInfo<TurnRow>& info) { return info.param.name; });

// Nodes without links are no road: no node is found near the car or the goal.
TEST_F(RaceTest, WithNoRoadNodeFoundTheRouteStaysEmptyAndTheRacerBrakes) {
  qzRoadGraph graph;
  const auto made = Made();
  Lay(graph, {{0, 0, 0}, {0, 0, -500}}, {{}, {}});
  qzCar* car = CarFor(qzVector3(), qzVector3(0, 0, -500));
  qzRaceDriver* driver = StartRacer(car, graph);
  EXPECT_TRUE(driver->Route().empty());
  driver->PlanRoute(qzVector3(0, 0, -500));
  EXPECT_TRUE(driver->Route().empty());
  Think(driver, 75);
  EXPECT_EQ(car->brake, 1.0f);
  EXPECT_EQ(Occupancies(graph), (std::vector<int32_t>{0, 0}));
}

TEST_F(RaceTest, PlanningWithoutARouteStartsAtTheNodeNearestTheCar) {
  qzRoadGraph graph;
  const auto made = Made();
  LayApart(graph);
  qzCar* car = CarFor(qzVector3(), qzVector3(1000, 0, -1000));
  qzRaceDriver* driver = StartRacer(car, graph);
  ASSERT_TRUE(driver->Route().empty());
  ASSERT_EQ(driver->reroute, 0);
  graph.nodes[1].links.push_back(&graph.nodes[2]);
  car->SetPlacement(qzVector3(0, 0, -480), qzQuaternion(), qzVector3());
  driver->PlanRoute(qzVector3(1000, 0, -1000));
  EXPECT_EQ(RouteOf(driver, graph), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(Occupancies(graph), (std::vector<int32_t>{0, 1, 0, 0})) << "the first node claimed";
}

TEST_F(RaceTest, LeavingTheSceneGivesBackOnlyANodeItClaims) {
  qzRoadGraph graph;
  const auto made = Made();
  LayApart(graph);
  qzCar* lost = CarFor(qzVector3(), qzVector3(1000, 0, -1000));
  qzRaceDriver* without = StartRacer(lost, graph);
  ASSERT_TRUE(without->Route().empty());
  qzCar* racing = CarFor(qzVector3(1000, 0, -480), qzVector3(1000, 0, -1000));
  qzRaceDriver* with = StartRacer(racing, graph);
  ASSERT_EQ(RouteOf(with, graph), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(Occupancies(graph), (std::vector<int32_t>{0, 0, 1, 0}));
  Scene().DeleteEntity(without);
  EXPECT_EQ(Occupancies(graph), (std::vector<int32_t>{0, 0, 1, 0})) << "no route: nothing to give back";
  Scene().DeleteEntity(with);
  EXPECT_EQ(Occupancies(graph), (std::vector<int32_t>{0, 0, 0, 0}));
}

// The sensor stays disabled, so the world's own collision never tests it;
// only the driver's collide call does, and then it reports what it touches.
TEST_F(RaceTest, TheSensorIsNeverEnabledYetReportsContactsWhenTheDriverCollidesIt) {
  qzRoadGraph graph;
  const auto made = Made();
  Lay(graph, {{0, 0, 0}, {0, 0, -500}}, {{1}, {0}});
  qzCar* car = CarFor(qzVector3(), qzVector3(0, 0, -500));
  qzCar* ahead = NewCar(qzVector3(-8, 0, -30));
  ahead->ram = 0;
  qzRaceDriver* driver = StartRacer(car, graph);
  const qzPhysicsBox& sensor = driver->Sensor();
  EXPECT_FALSE(sensor.IsEnabled());
  EXPECT_EQ(sensor.GetCategoryBits(), 16u);
  EXPECT_EQ(sensor.GetCollideBits(), 512u);
  EXPECT_EQ(sensor.flags & 0x22u, 0x22u);
  Think(driver, 1);
  const qzVector3 half = sensor.GetHalfExtents();
  EXPECT_FLOAT_EQ(half.z, 15.0f) << "(speed + 30) / 2 at rest";
  EXPECT_NE(driver->avoidance, 0.0f);
  const float touched = driver->avoidance;
  EXPECT_LT(touched, 0.0f) << "the car ahead on the left pushes to the right";

  driver->avoidance = 0.0f;
  for (int i = 0; i < 10; ++i) World().Physics().Collide();
  EXPECT_EQ(driver->avoidance, 0.0f) << "the world's collision never tests it";
  EXPECT_FALSE(sensor.IsEnabled());
  qzVector3 velocity;
  ahead->GetVelocity(velocity);
  Step();
  ahead->GetVelocity(velocity);
  EXPECT_LT(std::fabs(velocity.x), 1.0f) << "the sensor pushes nothing";

  // Its own car and cars that ram are not obstacles.
  ahead->ram = 1;
  driver->avoidance = 0.0f;
  Think(driver, 1);
  EXPECT_EQ(driver->avoidance, 0.0f);
}

struct ContactRow {
  const char* name;
  int other;  // 0 its own car, 1 a ramming car, 2 a car that does not ram, 3 no car
  float x;    // of the point in car space
  float change;
};
void PrintTo(const ContactRow& row, std::ostream* os) { *os << row.name; }

const ContactRow kContactRows[] = {
    {"OwnCarIgnored", 0, 5.0f, 0.0f},      {"RammingCarIgnored", 1, 5.0f, 0.0f},
    {"CarOnTheRightAdds", 2, 5.0f, 0.25f}, {"CarOnTheLeftSubtracts", 2, -5.0f, -0.25f},
    {"OtherThingAdds", 3, 5.0f, 0.25f},
};

class SensorContacts : public RaceTest, public ::testing::WithParamInterface<ContactRow> {};

TEST_P(SensorContacts, ClearTheJointFlagAndPushTheAvoidanceByTheDepth) {
  const ContactRow& row = GetParam();
  qzRoadGraph graph;
  const auto made = Made();
  Lay(graph, {{0, 0, 0}, {0, 0, -500}}, {{1}, {0}});
  // Turned a quarter about up: car space x is world -z.
  const qzQuaternion turned = qzQuaternion::FromAxisAngle(qzVector3(0, 1, 0), 1.5707964f);
  qzCar* car = NewCar(qzVector3(100, 0, 100), turned);
  qzCar* other = NewCar(qzVector3(300, 0, 300));
  other->ram = row.other == 1 ? 1 : 0;
  auto* driver = new qzRaceDriver;
  driver->SetCar(car);
  driver->Start(&graph, &graph, 0);
  qzContactInfo contact;
  contact.otherOwner = row.other == 0 ? static_cast<qzEntity*>(car) : row.other == 3 ? nullptr : other;
  contact.position = PositionOf(car) + qzVector3(0, 0, -row.x);
  contact.depth = 0.25f;
  driver->avoidance = 0.5f;
  driver->HandleMessage(qzContactMessage.id, &contact, sizeof contact, 0);
  EXPECT_EQ(contact.accept, 0) << "the sensor never pushes";
  EXPECT_FLOAT_EQ(driver->avoidance, 0.5f + row.change);
}

INSTANTIATE_TEST_SUITE_P(Race, SensorContacts, ::testing::ValuesIn(kContactRows),
                         [](const ::testing::TestParamInfo<ContactRow>& info) { return info.param.name; });

// A 5 x 5 grid of two-way roads 600 apart; three checkpoints at nodes, each
// activated for the racer as it passes the one before; a traffic car drives
// the same roads.
TEST_F(RaceTest, PassesThreeCheckpointsOnAGridRoundATrafficCar) {
  qzRoadGraph roads, race;
  const auto made = Made();
  LayGrid(roads, 5, 600.0f);
  LayGrid(race, 5, 600.0f);
  qzTrafficDriver* traffic = StartTraffic(roads, 12, 99, &race);
  Checkpoint* first = AddCheckpoint(race.nodes[4].position, 60.0f);
  Checkpoint* second = AddCheckpoint(race.nodes[24].position, 60.0f);
  Checkpoint* third = AddCheckpoint(race.nodes[10].position, 60.0f);
  first->next = second;
  second->next = third;
  qzCar* car = NewCar(race.nodes[0].position + qzVector3(0, 0, 30));
  first->ActivateFor(car);
  qzRaceDriver* driver = StartRacer(car, race);
  ASSERT_FALSE(driver->Route().empty());
  EXPECT_EQ(driver->Route().back(), &race.nodes[4]);
  for (int i = 0; i < 75 * 120 && third->passedBy.empty(); ++i) Step();
  EXPECT_EQ(first->passedBy, std::vector<int32_t>{car->GetId()});
  EXPECT_EQ(second->passedBy, std::vector<int32_t>{car->GetId()});
  EXPECT_EQ(third->passedBy, std::vector<int32_t>{car->GetId()});
  EXPECT_EQ(car->checkpointsPassed, 3);
  EXPECT_TRUE(driver->targets.empty());
  EXPECT_NE(traffic->CurrentNode(), &roads.nodes[12]) << "the traffic car drove on meanwhile";
  EXPECT_GT(PositionOf(car).y, -5.0f);
}

// The racer aims at the local player's car when there is one to see, else
// straight ahead with no target.
TEST_F(RaceTest, AimsAtTheLocalPlayersCarElseAhead) {
  qzRoadGraph graph;
  const auto made = Made();
  Lay(graph, {{0, 0, 0}, {0, 0, -500}}, {{1}, {0}});
  qzCar* car = CarFor(qzVector3(), qzVector3(0, 0, -500));
  qzRaceDriver* driver = StartRacer(car, graph);
  driver->startPause = 0.0f;
  Think(driver, 1);
  EXPECT_EQ(driver->aim.target, 0);
  EXPECT_NEAR(driver->aim.direction.z, -1.0f, 1e-5f) << "no local player: ahead";

  qzCar* local = NewCar(qzVector3(300, 0, 0));
  AddView(qzVector3(5000, 0, 5000));
  session->currentGame->LocalPlayer()->carId = local->GetId();
  Think(driver, 1);
  EXPECT_EQ(driver->aim.target, local->GetId());
  EXPECT_EQ(driver->aimTargetCopy, local->GetId());
  EXPECT_NEAR(driver->aim.direction.x, 1.0f, 1e-3f) << "towards the local player's car";
  EXPECT_EQ(driver->aim.origin, PositionOf(car));

  car->health = 0.0f;
  Think(driver, 1);
  EXPECT_EQ(driver->aim.target, 0) << "a wreck aims at nothing";
}
