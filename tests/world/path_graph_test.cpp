// The graph searches movers rely on: height-weighted nearest nodes, open
// nodes, next nodes at junctions with the caller's own generator, spawn
// regions and the spawn pickers' bounded tries, and the debug views.
#include "world/city/path_graph.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/maths/random.h"
#include "render/models/mesh.h"
#include "tests/engine/core/engine_fixture.h"

namespace {

// The driver generator, worked out here in 64 bits: x' = x * 1664525 + 1013904223 mod 2^32.
uint32_t NextSeed(uint32_t x) { return static_cast<uint32_t>((uint64_t{x} * 1664525u + 1013904223u) & 0xFFFFFFFFu); }

// Sizes the node vector once, before any link exists. Links are raw pointers into that vector, so
// a resize after Link would leave them dangling; returning the graph elides or moves it, which
// keeps the node storage in place.
qzRoadGraph Road(std::vector<qzVector3> positions) {
  qzRoadGraph g;
  g.nodes.resize(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) g.nodes[i].position = positions[i];
  return g;
}

// Adds a one-way link from a to b. A road open in both directions takes two calls, and a repeated
// call adds a duplicate.
void Link(qzRoadGraph& g, size_t a, size_t b) { g.nodes[a].links.push_back(&g.nodes[b]); }

TEST(PathGraph, HeightsWeighTenTimesInTheNearestNodeSearches) {
  // 30 below: (10 x 30)^2 = 90000; 250 across: 62500.
  EXPECT_EQ(NodeDistance({0, -30, 0}, {0, 0, 0}), 90000.0f);
  EXPECT_EQ(NodeDistance({250, 0, 0}, {0, 0, 0}), 62500.0f);
  qzRoadGraph g = Road({{0, -30, 0}, {250, 0, 0}});
  // Both nodes get a link so that neither is skipped as unlinked and distance alone decides.
  Link(g, 0, 1);
  Link(g, 1, 0);
  EXPECT_EQ(g.FindNearestNode({0, 0, 0}, false), 1);
  EXPECT_EQ(g.FindNearestOpenNode({0, 0, 0}), 1);
}

TEST(PathGraph, EqualNodesGoToTheLowerIndexAndUnlinkedNodesAreSkipped) {
  qzRoadGraph g = Road({{5, 0, 0}, {-5, 0, 0}, {0, 0, 1}, {0, 0, 9}});
  Link(g, 1, 3);
  Link(g, 3, 1);
  Link(g, 2, 3);
  // Node 0 is nearest but has no link; nodes 1 and 3... node 2 (1 away) wins.
  EXPECT_EQ(g.FindNearestNode({0, 0, 0}, false), 2);
  // Leaves nodes 1 and 3 linked, at squared distances 25 and 81.
  g.nodes[2].links.clear();
  EXPECT_EQ(g.FindNearestNode({0, 0, 0}, false), 1) << "5 away, before node 3 at 9";
  Link(g, 0, 1);
  EXPECT_EQ(g.FindNearestNode({0, 0, 0}, false), 0) << "0 and 1 are equally near: the lower index";
  // About 1e6 away gives a squared distance near 1e12, beyond the 1e9 from which the search
  // starts.
  EXPECT_EQ(g.FindNearestNode({1e6f, 0, 0}, false), -1) << "nothing nearer than 1e9";
  EXPECT_EQ(qzRoadGraph().FindNearestNode({0, 0, 0}, false), -1);
}

TEST(PathGraph, TheSampledSearchVisitsEveryStrideNodeLinkedOrNot) {
  // Seed 1: the first rand() is (1 x 214013 + 2531011) >> 16 = 41, a stride of 41 mod 10 + 1 = 2.
  qzRoadGraph g = Road({{100, 0, 0}, {50, 0, 0}, {90, 0, 0}, {1, 0, 0}, {2, 0, 0}, {80, 0, 0}});
  Link(g, 3, 4);
  // The stride comes from the shared generator, so the seed is set right before the search. Stride
  // 2 visits nodes 0, 2 and 4 at squared distances 10000, 8100 and 4.
  qzSrand(1);
  EXPECT_EQ(g.FindNearestNode({0, 0, 0}, true), 4) << "node 3 is not visited, node 4 has no link";
  // The full search does require a link, and only node 3 has one.
  EXPECT_EQ(g.FindNearestNode({0, 0, 0}, false), 3);
}

TEST(PathGraph, OpenNodesNeedFreeNeighboursToo) {
  qzRoadGraph g = Road({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
  Link(g, 0, 1);
  Link(g, 1, 2);
  Link(g, 2, 3);
  Link(g, 3, 2);
  g.nodes[2].occupancy = 1;
  // 0 is free with a free neighbour; 1 and 3 lead to the occupied node 2.
  EXPECT_EQ(g.FindNearestOpenNode({25, 0, 0}), 0);
  // Node 0 is still free, but its only neighbour is now taken, so no node qualifies.
  g.nodes[1].occupancy = 1;
  EXPECT_EQ(g.FindNearestOpenNode({25, 0, 0}), -1);
  EXPECT_EQ(qzRoadGraph().FindNearestOpenNode({0, 0, 0}), -1);
}

TEST(PathGraph, RoadJunctionsDrawFromTheCallersSeed) {
  qzRoadGraph g = Road({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  // This reference and the link pointers stay valid because only link lists grow from here on,
  // never g.nodes.
  qzRoadNode& junction = g.nodes[0];
  int32_t seed = 7;
  EXPECT_EQ(junction.PickNextNode(seed, nullptr, false), &junction) << "a dead end leads to itself";
  Link(g, 0, 1);
  EXPECT_EQ(junction.PickNextNode(seed, nullptr, false), &g.nodes[1]);
  junction.stop = 1;
  EXPECT_EQ(junction.PickNextNode(seed, nullptr, false), nullptr) << "a red light holds the car";
  EXPECT_EQ(junction.PickNextNode(seed, nullptr, true), &g.nodes[1]);
  EXPECT_EQ(seed, 7) << "one link draws nothing";
  junction.stop = 0;

  struct Case {
    int32_t seed;
    const char* what;
  } cases[] = {{7, "small"}, {-1512697883, "the seed whose successor is -2^31"}, {-1, "negative"}, {123456789, "big"}};
  // With three links a real draw is needed; node 1 stays at index 0 and serves as the previous
  // node.
  Link(g, 0, 2);
  Link(g, 0, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t s = c.seed;
    // Draw as the driver does: |next| as an unsigned value, modulo the links;
    // the previous node is drawn again.
    uint32_t x = static_cast<uint32_t>(c.seed);
    qzRoadNode* expected = nullptr;
    // For seed 7 the first value is 1025555898, and modulo 3 that is 0, the previous node. The
    // second is 3923423697, negative as a signed number, with magnitude 371543599; modulo 3 that
    // is 1, so node 2 is expected after two draws.
    for (int t = 0; t < 10 && !expected; ++t) {
      x = NextSeed(x);
      // The magnitude of -2^31 does not fit a signed 32-bit integer, hence the 64-bit unsigned
      // type. 2^31 modulo 3 is 2, which picks node 3.
      const uint64_t magnitude = (x & 0x80000000u) ? (uint64_t{1} << 32) - x : x;
      qzRoadNode* link = junction.links[static_cast<size_t>(magnitude % 3)];
      if (link != &g.nodes[1]) expected = link;
    }
    EXPECT_EQ(junction.PickNextNode(s, &g.nodes[1], false), expected);
    // Equal seeds also prove that the redraws were counted alike, not just that the same node came
    // out.
    EXPECT_EQ(static_cast<uint32_t>(s), x) << "the seed is the caller's and moves on";
  }
  // With every link the previous node, ten draws find nothing.
  qzRoadNode loop;
  // Two links, because a single one would be taken without drawing.
  loop.links = {&g.nodes[4], &g.nodes[4]};
  int32_t s = 99;
  EXPECT_EQ(loop.PickNextNode(s, &g.nodes[4], false), nullptr);
  uint32_t x = 99;
  for (int t = 0; t < 10; ++t) x = NextSeed(x);
  EXPECT_EQ(static_cast<uint32_t>(s), x);
}

TEST(PathGraph, PedestriansTurnBackOnlyAtDeadEnds) {
  qzPathNode a, b, c;
  EXPECT_EQ(a.PickNextNode(&b), &a);
  a.links = {&b};
  EXPECT_EQ(a.PickNextNode(&b), &b) << "a dead end whose only link is the previous node leads back";
  a.links = {&b, &b};
  // Unlike a road node, which returns null after ten failed draws, a path node falls back to the
  // previous node.
  EXPECT_EQ(a.PickNextNode(&b), &b) << "ten draws of the previous node give it back";
  a.links = {&b, &c};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(a.PickNextNode(&b), &c);
}

TEST(PathGraph, SpawnRegionsAreStrictRingsAroundTheirCentre) {
  qzSpawnRegion region;
  region.centre = {0, 0, 0};
  // Limits are squared: the ring runs from 10 to 100 units, both ends excluded.
  region.minDistanceSq = 100.0f;
  region.maxDistanceSq = 10000.0f;
  EXPECT_TRUE(SpawnRegionContains({50, 0, 0}, region));
  EXPECT_TRUE(SpawnRegionContains({30, 900, 40}, region)) << "heights do not count";
  EXPECT_FALSE(SpawnRegionContains({10, 0, 0}, region));
  EXPECT_FALSE(SpawnRegionContains({0, 0, 100}, region));
  EXPECT_FALSE(SpawnRegionContains({5, 0, 0}, region));

  qzCamera camera;
  camera.SetViewport(0, 0, 100, 100);
  camera.SetFov(1.0f);
  camera.Update();  // at the origin, unturned
  region.useFrustum = 1;
  region.frustum = camera.Frustum();
  // Asks the frustum itself which way along z the camera looks, so the checks below do not depend
  // on the handedness of the view. At 50 units both directions lie inside the ring, leaving the
  // frustum to decide.
  const bool ahead = camera.Frustum().IsBoxVisible({{0, 0, 50}, {0.1f, 0.1f, 0.1f}});
  const qzVector3 front(0, 0, ahead ? 50.0f : -50.0f);
  EXPECT_TRUE(SpawnRegionContains(front, region));
  EXPECT_FALSE(SpawnRegionContains(front * -1.0f, region)) << "behind the camera";
  EXPECT_FALSE(SpawnRegionContains(front + qzVector3(0, 200, 0), region))
      << "above the view, though heights do not count in the ring";
}

TEST(PathGraph, SpawnPickersBoundTheirTries) {
  qzRoadGraph two = Road({{0, 0, 0}, {1, 0, 0}});
  qzSrand(5);
  // Records the first value after the seed; seeing it again after the pick shows the generator was
  // not touched.
  const int first = qzRand();
  qzSrand(5);
  EXPECT_EQ(two.PickSpawnNodeForAll({}, true), -1) << "a third of two nodes is no try at all";
  EXPECT_EQ(qzRand(), first) << "and nothing was drawn";
  EXPECT_EQ(qzRoadGraph().PickSpawnNodeForAll({}, false), -1);

  qzSrand(5);
  const int32_t drawn = qzRand() % 2;
  qzSrand(5);
  EXPECT_EQ(two.PickSpawnNodeForAll({}, false), drawn) << "no region accepts the first node drawn";

  qzSpawnRegion far;
  far.centre = {1000, 0, 0};
  // The nearest path node, at x = 50, is 950 away, so every candidate is refused.
  far.maxDistanceSq = 1.0f;
  qzPathGraph path;
  path.nodes.resize(6);
  for (size_t i = 0; i < 6; ++i) path.nodes[i].position = {static_cast<float>(i) * 10.0f, 0, 0};
  qzSrand(3);
  EXPECT_EQ(path.PickSpawnNode(far, false), -1);
  EXPECT_EQ(path.PickSpawnNodeForAll({far}, true), -1);
  EXPECT_EQ(qzPathGraph().PickSpawnNode(far, true), -1);

  // Exhaustive: every node once from a random start, upwards with wrap-around.
  qzSpawnRegion nearFirst;
  nearFirst.centre = {0, 0, 0};
  // The ring is strict, so a minimum of 0 would shut out node 0, which lies exactly on the centre.
  nearFirst.minDistanceSq = -1.0f;
  nearFirst.maxDistanceSq = 150.0f;  // nodes 0 and 1
  qzSrand(11);
  const int32_t start = qzRand() % 6;
  qzSrand(11);
  // Seed 11 first draws 74, so the start is 74 mod 6 = 2. Nodes 2 to 5 are refused, at squared
  // distances from 400 up, and the walk wraps to node 0.
  EXPECT_EQ(path.PickSpawnNode(nearFirst, true), start <= 1 ? start : 0);
}

TEST(PathGraph, DebugViewsDrawAStalkPerNodeAndALinePerLink) {
  LineVideo video;
  qzSetModelVideo(&video);
  qzRoadGraph g = Road({{0, 0, 0}, {10, 0, 0}});
  Link(g, 0, 1);
  g.nodes[1].occupancy = 2;
  g.DrawDebug({1, 0, 0, 1});
  // The order is node 0's stalk, its link, then node 1's stalk. An empty node's stalk is 10 high,
  // and two occupants make it 30.
  ASSERT_EQ(video.lines.size(), 3u);
  EXPECT_EQ(video.lines[0].b, qzVector3(0, 10, 0));
  EXPECT_EQ(video.lines[1].b, qzVector3(10, 0, 0));
  EXPECT_EQ(video.lines[2].b, qzVector3(10, 30, 0)) << "as high as the occupancy";
  EXPECT_EQ(video.lines[2].colour.r, 1.0f);

  // The recorder keeps adding lines, so the road graph's must go before the indices are used
  // again.
  video.lines.clear();
  qzPathGraph path;
  path.nodes.resize(2);
  path.nodes[0].links = {&path.nodes[1]};
  path.DrawDebug();
  ASSERT_EQ(video.lines.size(), 3u);
  EXPECT_EQ(video.lines[1].colour.b, 1.0f);
  EXPECT_EQ(video.lines[1].colour.r, 0.0f) << "links in blue";
  // The video is a local object, so the global pointer must be cleared before it goes out of
  // scope.
  qzSetModelVideo(nullptr);
}

TEST(PathGraph, DecorationLinksAreDrawnAtRandom) {
  qzDecoPathNode a, b, c;
  // An empty list gives null instead of taking a remainder by zero.
  EXPECT_EQ(qzDecoPathNode::PickLink({}, 1), nullptr);
  qzSrand(4);
  const int r = qzRand();
  qzSrand(4);
  std::vector<qzDecoPathNode*> links = {&a, &b, &c};
  // Seed 4 first draws 51, and 51 mod 3 = 0 selects a.
  EXPECT_EQ(qzDecoPathNode::PickLink(links, 1), links[static_cast<size_t>(r % 3)]);
}

}  // namespace
