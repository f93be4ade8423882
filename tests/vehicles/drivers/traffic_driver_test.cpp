// Traffic and remote drivers with Scooter1 cars: the traffic driver's edge
// cases (a lost car put back on its road among them), its claims on road
// graph 1 and on the partners in road graph 2, a car lapping a loop and
// waiting at a stop byte, the turns a car takes against the draws python
// works out, and the remote driver's binding.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command_output.h"
#include "tests/support/temp_dir.h"
#include "tests/vehicles/drivers/road_fixture.h"

using namespace roadtest;

namespace {

class TrafficTest : public RoadTest {
 public:
  // The driver's own update alone, the car standing where it is.
  void Think(qzTrafficDriver* driver, int steps) {
    for (int i = 0; i < steps; ++i) driver->Update(kStep);
  }
  int32_t IndexOf(const qzRoadGraph& graph, const qzRoadNode* node) const {
    return node ? static_cast<int32_t>(node - graph.nodes.data()) : -1;
  }
};

struct TrafficEdge {
  const char* name;
  std::function<void(TrafficTest&)> run;
};
void PrintTo(const TrafficEdge& row, std::ostream* os) { *os << row.name; }

// A straight road of three nodes 500 apart along -z, the car on the first.
void LayStraight(qzRoadGraph& graph) { Lay(graph, {{0, 0, 0}, {0, 0, -500}, {0, 0, -1000}}, {{1}, {2}, {1}}); }

const TrafficEdge kTrafficEdges[] = {
    {"ThreeHitsInOneUpdateClearTheControlsForOneAndAHalfSecondsAndHitsNeverPassTwo",
     [](TrafficTest& t) {
       qzRoadGraph graph;
       const auto made = t.Made();
       LayStraight(graph);
       qzTrafficDriver* driver = t.StartTraffic(graph, 0, 1);
       qzCar* car = driver->GetCar();
       for (int i = 0; i < 3; ++i) driver->OnCarHit();
       EXPECT_FLOAT_EQ(driver->hitTime, 1.5f);
       EXPECT_EQ(car->steering, -1.0f) << "straight: full lock to the left";
       EXPECT_FLOAT_EQ(car->steeringAngle, -t.scooter.steeringAngle);
       int cleared = 0;
       for (int i = 0; i < 200; ++i) {
         car->throttle = 1.0f;
         driver->Update(kStep);
         if (car->throttle != 0.0f) break;
         ++cleared;
       }
       EXPECT_EQ(cleared, 113) << "1.5 s of 75 steps a second, and the step that crosses 0";
       for (int i = 0; i < 10; ++i) driver->OnCarHit();
       EXPECT_FLOAT_EQ(driver->hitTime, 2.0f);
     }},
    {"ANodeWithoutAContinuationBrakesToAStopAndGoesOnAsSoonAsTheGraphGivesOne",
     [](TrafficTest& t) {
       qzRoadGraph graph;
       const auto made = t.Made();
       LayStraight(graph);
       graph.nodes[1].stop = 1;
       qzTrafficDriver* driver = t.StartTraffic(graph, 0, 1);
       qzCar* car = driver->GetCar();
       t.Steps(75 * 10);
       EXPECT_EQ(driver->CurrentNode(), &graph.nodes[0]);
       EXPECT_EQ(car->brake, 1.0f);
       EXPECT_EQ(car->throttle, 0.0f);
       EXPECT_LT(t.SpeedOf(car), 1.0f) << "stopped short of the held node";
       EXPECT_GT(t.PositionOf(car).z, -500.0f);
       graph.nodes[1].stop = 0;
       t.Step();
       EXPECT_EQ(driver->CurrentNode(), &graph.nodes[1]) << "on as soon as the node lets it";
       EXPECT_EQ(driver->NextNode(), &graph.nodes[2]);
     }},
    {"HeldBelowSpeedTenForThreeSecondsBacksUpForThreeAndAgainRightAfter",
     [](TrafficTest& t) {
       qzRoadGraph graph;
       const auto made = t.Made();
       LayStraight(graph);
       qzTrafficDriver* driver = t.StartTraffic(graph, 0, 1);
       qzCar* car = driver->GetCar();
       car->Body()->SetLinearVel(qzVector3());
       // Runs of steps backing up: {first step, length}.
       std::vector<std::pair<int, int>> runs;
       for (int i = 0; i < 75 * 10; ++i) {
         driver->Update(kStep);
         if (car->gear != -1) continue;
         if (!runs.empty() && runs.back().first + runs.back().second == i) ++runs.back().second;
         else runs.push_back({i, 1});
       }
       ASSERT_GE(runs.size(), 2u);
       EXPECT_NEAR(runs[0].first, 226, 1) << "after 3 s below speed 10";
       EXPECT_NEAR(runs[0].second, 225, 1) << "3 s of backing up";
       EXPECT_EQ(runs[1].first, runs[0].first + runs[0].second + 1) << "again right after";
       EXPECT_EQ(car->throttle, 1.0f);
     }},
    {"ReachingNoNodeForFifteenSecondsOutOfEveryViewItIsPutBackOnItsRoad",
     [](TrafficTest& t) {
       for (bool seen : {false, true}) {
         SCOPED_TRACE(seen ? "seen" : "out of every view");
         qzRoadGraph graph;
         const auto made = t.Made();
         LayStraight(graph);
         if (seen) t.AddView(qzVector3(1500, 0, 0));
         qzTrafficDriver* driver = t.StartTraffic(graph, 0, 1);
         qzCar* car = driver->GetCar();
         // Off the road, sliding sideways at 90 (the jump from it to 50 along
         // the road would count as an impact, were the car not put back as a
         // respawn puts it): the driver's update alone never gets it to a node.
         car->SetPlacement(qzVector3(300, 0, -200), qzQuaternion(), qzVector3());
         car->Body()->SetLinearVel(qzVector3(90, 0, 0));
         car->previousVelocity = qzVector3(90, 0, 0);
         int waited = 0;
         while (waited < 75 * 20 && t.PositionOf(car).x == 300.0f) {
           driver->Update(kStep);
           ++waited;
         }
         if (seen) {
           EXPECT_EQ(waited, 75 * 20) << "never moved by hand where a player may see it";
           continue;
         }
         EXPECT_NEAR(waited, 15 * 75, 2);
         EXPECT_EQ(t.PositionOf(car).x, 0.0f) << "on its current node";
         EXPECT_EQ(t.PositionOf(car).z, 0.0f);
         qzVector3 velocity;
         car->GetVelocity(velocity);
         EXPECT_NEAR(velocity.z, -50.0f, 1e-3f) << "facing the next node at 50";
         EXPECT_EQ(driver->CurrentNode(), &graph.nodes[0]);
         t.Step();
         EXPECT_EQ(car->driveable, 1) << "the put back is no impact";
       }
     }},
    {"DestroyingTheDriverLeavesEveryOccupancyAsBefore",
     [](TrafficTest& t) {
       qzRoadGraph graph, partners;
       const auto made = t.Made();
       LayStraight(graph);
       LayStraight(partners);
       graph.nodes[1].occupancy = 2;
       partners.nodes[2].occupancy = 5;
       const std::vector<int32_t> before = Occupancies(graph), partnersBefore = Occupancies(partners);
       qzTrafficDriver* driver = t.StartTraffic(graph, 0, 1, &partners);
       for (int i = 0; i < 75 * 15 && driver->CurrentNode() != &graph.nodes[1]; ++i) t.Step();
       EXPECT_EQ(driver->CurrentNode(), &graph.nodes[1]) << "it moved on once at least";
       EXPECT_NE(Occupancies(graph), before);
       t.Scene().DeleteEntity(driver);
       EXPECT_EQ(Occupancies(graph), before);
       EXPECT_EQ(Occupancies(partners), partnersBefore);
     }},
};

class TrafficEdges : public TrafficTest, public ::testing::WithParamInterface<TrafficEdge> {};

}  // namespace

TEST_P(TrafficEdges, Holds) { GetParam().run(*this); }

INSTANTIATE_TEST_SUITE_P(Traffic, TrafficEdges, ::testing::ValuesIn(kTrafficEdges),
                         [](const ::testing::TestParamInfo<TrafficEdge>& info) { return info.param.name; });

TEST_F(TrafficTest, ClaimsItsNodeAndThePartnerItsValueNamesAndMovesBothOn) {
  qzRoadGraph graph, partners;
  const auto made = Made();
  LayStraight(graph);
  LayStraight(partners);
  graph.nodes[0].value = 2;   // partner: the last node of road graph 2
  graph.nodes[1].value = 99;  // no such node: no partner
  qzTrafficDriver* driver = StartTraffic(graph, 0, 1, &partners);
  EXPECT_EQ(Occupancies(graph), (std::vector<int32_t>{1, 0, 0}));
  EXPECT_EQ(Occupancies(partners), (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(driver->NextNode(), &graph.nodes[1]);
  EXPECT_EQ(driver->GetCar()->ram, 0) << "racers steer round traffic";
  qzVector3 velocity;
  driver->GetCar()->GetVelocity(velocity);
  EXPECT_NEAR(velocity.z, -50.0f, 1e-3f) << "off at 50 towards the next node";
  for (int i = 0; i < 75 * 15 && driver->CurrentNode() == &graph.nodes[0]; ++i) Step();
  ASSERT_EQ(driver->CurrentNode(), &graph.nodes[1]);
  EXPECT_EQ(Occupancies(graph), (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(Occupancies(partners), (std::vector<int32_t>{0, 0, 0}));
}

// The session releases its world before it deletes the scene's entities: a
// traffic driver leaving then must not give back its claims on nodes that are
// gone (a use after free under ASan).
TEST_F(TrafficTest, LeavingAfterTheWorldWasReleasedTouchesNoNode) {
  qzRoadGraph graph, partners;
  const auto made = Made();
  LayStraight(graph);
  LayStraight(partners);
  qzTrafficDriver* driver = StartTraffic(graph, 0, 1, &partners);
  ASSERT_EQ(driver->CurrentNode(), &graph.nodes[0]);
  graph.nodes.clear();
  partners.nodes.clear();
  graph.nodes.shrink_to_fit();
  partners.nodes.shrink_to_fit();
  Scene().DeleteEntity(driver);
}

// A one-way square of four roads 800 long: the car laps it; a stop byte on
// a corner holds it there until it is cleared.
TEST_F(TrafficTest, LapsALoopWaitsAtAStopByteAndResumes) {
  qzRoadGraph graph;
  const auto made = Made();
  Lay(graph, {{0, 0, 0}, {0, 0, -800}, {800, 0, -800}, {800, 0, 0}}, {{1}, {2}, {3}, {0}});
  qzTrafficDriver* driver = StartTraffic(graph, 0, 7);
  qzCar* car = driver->GetCar();
  int moves = 0;
  const qzRoadNode* last = driver->CurrentNode();
  for (int i = 0; i < 75 * 90 && moves < 8; ++i) {
    Step();
    if (driver->CurrentNode() != last) {
      EXPECT_EQ(driver->CurrentNode(), last->links[0]) << "round the loop in order";
      last = driver->CurrentNode();
      ++moves;
    }
  }
  ASSERT_EQ(moves, 8) << "two laps";
  EXPECT_GT(PositionOf(car).y, -5.0f);

  graph.nodes[2].stop = 1;
  for (int i = 0; i < 75 * 40 && driver->CurrentNode() != &graph.nodes[1]; ++i) Step();
  ASSERT_EQ(driver->CurrentNode(), &graph.nodes[1]);
  for (int i = 0; i < 75 * 30 && (PositionOf(car) - graph.nodes[2].position).Length() > 150.0f; ++i) Step();
  Steps(75 * 5);
  float farthest = 0.0f;
  for (int i = 0; i < 75 * 5; ++i) {
    Step();
    farthest = std::max(farthest, (PositionOf(car) - graph.nodes[2].position).Length());
  }
  EXPECT_EQ(driver->CurrentNode(), &graph.nodes[1]) << "held at the red node";
  EXPECT_LT(farthest, 100.0f) << "waiting near the node it may not pass";

  graph.nodes[2].stop = 0;
  for (int i = 0; i < 75 * 40 && driver->CurrentNode() != &graph.nodes[0]; ++i) Step();
  EXPECT_EQ(driver->CurrentNode(), &graph.nodes[0]) << "resumed and came round again";
}

// A 4 x 4 grid of two-way roads 500 apart: every junction is a draw of the
// car's seed, and the nodes it passes are the ones python works out.
TEST_F(TrafficTest, TurnsFollowTheDrawsOfItsSeed) {
  qzRoadGraph graph;
  const auto made = Made();
  LayGrid(graph, 4, 500.0f);
  const int32_t seed = 12345;
  qzTrafficDriver* driver = StartTraffic(graph, 5, seed);
  std::vector<int32_t> passed{IndexOf(graph, driver->CurrentNode())};
  for (int i = 0; i < 75 * 60; ++i) {
    Step();
    const int32_t now = IndexOf(graph, driver->CurrentNode());
    if (now != passed.back()) passed.push_back(now);
  }
  ASSERT_GE(passed.size(), 12u) << "it should pass a dozen junctions in a minute";

  TempDir dir;
  std::ostringstream text;
  for (size_t i = 0; i < graph.nodes.size(); ++i) {
    text << "node " << i;
    for (const qzRoadNode* link : graph.nodes[i].links) text << " " << IndexOf(graph, link);
    text << "\n";
  }
  text << "walk 5 " << seed << " " << passed.size() << "\n";
  std::ofstream(dir.File("grid.txt")) << text.str();
  const std::string source = std::getenv("CORVANTIS_SOURCE_DIR") ? std::getenv("CORVANTIS_SOURCE_DIR") : ".";
  std::string expected = CommandOutput("/usr/bin/python3 '" + source +
                                       "/tests/vehicles/drivers/road_oracle.py' turns '" + dir.File("grid.txt") + "'");
  std::ostringstream got;
  for (size_t i = 0; i < passed.size(); ++i) got << (i ? " " : "") << passed[i];
  EXPECT_EQ(got.str() + "\n", expected);
}

TEST_F(TrafficTest, RemoteDriverOwnsItsPlayerAndBindsItToTheCar) {
  qzCar* car = NewCar(qzVector3());
  auto* driver = new qzRemoteDriver;
  ASSERT_NE(driver->player, nullptr);
  EXPECT_EQ(driver->player->GetScene(), &Scene()) << "its player is in the game scene";
  driver->SetCar(car);
  driver->AddToScene(0);
  EXPECT_EQ(driver->GetScene(), &Scene());
  EXPECT_EQ(driver->player->driverId, driver->GetId());
  EXPECT_EQ(car->GetPlayer(), driver->player);
  EXPECT_EQ(car->GetDriver(), driver);
  car->throttle = 0.5f;
  Steps(10);
  EXPECT_EQ(car->throttle, 0.5f) << "it never drives: the network's records do";
}
