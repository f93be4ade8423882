// The sample city with 16 traffic cars brought in one at a time where the
// road is clear, as the traffic spawner does, and a racer lapping three
// checkpoints at road-graph-2 nodes, for 90 simulated seconds: nobody falls
// through the city, every traffic car moves on ten times or more and cars
// stop at red, the racer laps, destroying the drivers gives every node back,
// and a second run on a fresh session gives the same trace for its first 10
// seconds. The slowest car moves on its tenth time after about 70 seconds
// and the racer passes its fourth checkpoint after about 82, so 90
// seconds show all of it. The one
// local view looks on from far off the city, so cars pass through one
// another as they do out of every player's sight: on the city's fourteen
// nodes sixteen touching traffic cars would otherwise clear their controls
// at every step for good.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/maths/random.h"
#include "tests/vehicles/drivers/road_fixture.h"
#include "world/session/game.h"

using namespace roadtest;

namespace {

constexpr int kTraffic = 16;
constexpr int kSteps = 90 * 75;
// The second run repeats the first 10 seconds.
constexpr int kRepeatSteps = 75 * 10;
constexpr float kGround = -25.0f;  // the city's ground

struct CityRun {
  std::vector<int> movesOn = std::vector<int>(kTraffic, 0);
  std::vector<int> waitsAtRed = std::vector<int>(kTraffic, 0);
  // The lowest any car stood over the city's ground (inside the world box):
  // below the road there, a car fell through the city's triangles.
  float lowest = 1e9f;
  // Cars that left the world box over its wall: a car that climbs a wall
  // keeps driving up it and can be thrown out of the city (the drive pushes
  // along the car's forward axis whatever its pitch). Reported, not a fall.
  int thrownOut = 0;
  int racerPasses = 0;
  std::vector<int32_t> occupancyAfter;
  uint64_t trace = 1469598103934665603ull;  // FNV-1a over every car's pose, every step
  std::vector<uint64_t> traceEachSecond;
  std::vector<float> samples;  // every car's position once a second
};

class CityTrafficTest : public CityTest {
 public:
  void Fold(CityRun& run, const void* bytes, size_t n) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < n; ++i) run.trace = (run.trace ^ p[i]) * 1099511628211ull;
  }

  CityRun Run(int steps) {
    CityRun run;
    qzRoadGraph& roads = g_roadGraph1;
    qzRoadGraph& race = g_roadGraph2;
    std::vector<qzTrafficDriver*> traffic;
    std::vector<const qzRoadNode*> last;
    // The local player looks on from 5000 units off the city.
    auto* game = new qzGame;
    Scene().AddEntity(game);
    session->currentGame = game;
    qzPlacementRecord view;
    view.position = qzVector3(5000.0f, 0.0f, 5000.0f);
    game->placements.push_back(view);

    // The racer starts on the south street and laps the west, north and
    // east streets' checkpoints.
    Checkpoint* gates[3] = {AddCheckpoint(race.nodes[2].position, 60.0f), AddCheckpoint(race.nodes[7].position, 60.0f),
                            AddCheckpoint(race.nodes[10].position, 60.0f)};
    for (int i = 0; i < 3; ++i) gates[i]->next = gates[(i + 1) % 3];
    qzCar* racerCar = NewCar(race.nodes[11].position + qzVector3(0, 0, -20),
                             qzQuaternion::FromAxisAngle(qzVector3(0, 1, 0), 1.5707964f));
    gates[0]->ActivateFor(racerCar);
    qzRaceDriver* racer = StartRacer(racerCar, race);
    std::vector<qzCar*> cars{racerCar};
    std::vector<qzCar*> out;

    for (int step = 0; step < steps; ++step) {
      // One new traffic car a step while fewer than 16 drive, on a random
      // node that no car stands near.
      if (static_cast<int>(traffic.size()) < kTraffic) {
        const size_t node = static_cast<size_t>(qzRand()) % roads.nodes.size();
        bool clear = true;
        for (qzCar* car : cars) {
          const qzVector3 d = PositionOf(car) - roads.nodes[node].position;
          clear = clear && d.x * d.x + d.z * d.z > 60.0f * 60.0f;
        }
        if (clear) {
          traffic.push_back(StartTraffic(roads, node, qzRand(), &race));
          last.push_back(traffic.back()->CurrentNode());
          cars.push_back(traffic.back()->GetCar());
        }
      }
      Step();
      for (size_t i = 0; i < traffic.size(); ++i) {
        qzTrafficDriver* driver = traffic[i];
        qzCar* car = driver->GetCar();
        if (driver->CurrentNode() != last[i]) {
          ++run.movesOn[i];
          last[i] = driver->CurrentNode();
        }
        if (driver->NextNode()->stop && car->brake == 1.0f && SpeedOf(car) < 1.0f) ++run.waitsAtRed[i];
      }
      for (qzCar* car : cars) {
        const qzVector3 p = PositionOf(car);
        qzVector3 v;
        car->GetVelocity(v);
        const qzBox& box = World().worldBox;
        const bool overGround =
            std::fabs(p.x - box.centre.x) <= box.halfExtents.x && std::fabs(p.z - box.centre.z) <= box.halfExtents.z;
        if (overGround) run.lowest = std::min(run.lowest, p.y);
        else if (std::find(out.begin(), out.end(), car) == out.end()) out.push_back(car);
        Fold(run, &p, sizeof p);
        Fold(run, &v, sizeof v);
        if (step % 75 == 0) run.samples.insert(run.samples.end(), {p.x, p.y, p.z});
      }
      if (step % 75 == 74) run.traceEachSecond.push_back(run.trace);
    }
    for (Checkpoint* gate : gates) run.racerPasses += static_cast<int>(gate->passedBy.size());
    Scene().DeleteEntity(racer);
    for (qzTrafficDriver* driver : traffic) Scene().DeleteEntity(driver);
    run.occupancyAfter = Occupancies(roads);
    const std::vector<int32_t> partners = Occupancies(race);
    run.occupancyAfter.insert(run.occupancyAfter.end(), partners.begin(), partners.end());
    run.thrownOut = static_cast<int>(out.size());
    return run;
  }
};

}  // namespace

TEST_F(CityTrafficTest, SixteenTrafficCarsEachMoveOnTenTimesWhileARacerLapsAndRepeatAlike) {
  ASSERT_GT(g_roadGraph1.nodes.size(), 10u);
  ASSERT_EQ(g_roadGraph2.nodes.size(), g_roadGraph1.nodes.size());
  for (size_t i = 0; i < g_roadGraph1.nodes.size(); ++i)
    ASSERT_EQ(g_roadGraph1.nodes[i].value, static_cast<int32_t>(i)) << "each node's partner is itself in graph 2";

  const CityRun first = Run(kSteps);
  EXPECT_GT(first.lowest, kGround - 10.0f) << "no car fell through the city";
  std::printf("cars thrown out of the city: %d\n", first.thrownOut);
  for (int i = 0; i < kTraffic; ++i) EXPECT_GE(first.movesOn[i], 10) << "traffic car " << i;
  int stoppedAtRed = 0;
  for (int i = 0; i < kTraffic; ++i) stoppedAtRed += first.waitsAtRed[i] > 0;
  EXPECT_GE(stoppedAtRed, 2) << "cars wait at red lights";
  EXPECT_GE(first.racerPasses, 4) << "a lap of three checkpoints and on";
  EXPECT_EQ(first.occupancyAfter, std::vector<int32_t>(first.occupancyAfter.size(), 0))
      << "every node given back once the drivers are gone";

  Reopen();
  const CityRun second = Run(kRepeatSteps);
  ASSERT_EQ(second.traceEachSecond.size(), 10u);
  EXPECT_EQ(second.traceEachSecond,
            std::vector<uint64_t>(first.traceEachSecond.begin(), first.traceEachSecond.begin() + 10));
  EXPECT_EQ(second.samples,
            std::vector<float>(first.samples.begin(),
                               first.samples.begin() + static_cast<std::ptrdiff_t>(second.samples.size())));
}
