// The racers' route search: hand-laid graphs for its order rules, a plain
// list transcription of the search that must agree route for route, and
// networkx telling on random graphs whether a route exists at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <list>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command_output.h"
#include "tests/support/temp_dir.h"
#include "tests/vehicles/drivers/road_fixture.h"
#include "vehicles/drivers/route_search.h"

using roadtest::Lay;

namespace {

std::vector<int32_t> Indices(const qzRoadGraph& graph, const std::vector<qzRoadNode*>& route) {
  std::vector<int32_t> out;
  for (const qzRoadNode* node : route) out.push_back(static_cast<int32_t>(node - graph.nodes.data()));
  return out;
}

struct SearchCase {
  const char* name;
  std::vector<qzVector3> points;
  std::vector<std::vector<int32_t>> links;
  int32_t start, goal;
  std::vector<int32_t> route;  // empty: no route
};
void PrintTo(const SearchCase& row, std::ostream* os) { *os << row.name; }

// Two ways round a block of equal length, taken in the order the start lists
// them; a goal reached by a link ends the search though a cheaper way to it
// is open; a dead end finds nothing; the start itself as goal is a route of
// that node, also where no link leads back to it; self-links and doubled
// links change nothing.
const SearchCase kSearchCases[] = {
    {"EqualSumsFirstInsertedFirst",
     {{0, 0, 0}, {100, 0, 50}, {100, 0, -50}, {200, 0, 0}},
     {{1, 2}, {3}, {3}, {}},
     0,
     3,
     {0, 1, 3}},
    {"EqualSumsOtherOrder",
     {{0, 0, 0}, {100, 0, 50}, {100, 0, -50}, {200, 0, 0}},
     {{2, 1}, {3}, {3}, {}},
     0,
     3,
     {0, 2, 3}},
    {"GoalEndsTheSearchWhenALinkReachesIt", {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}}, {{1, 2}, {2}, {}}, 0, 2, {0, 2}},
    {"DeadEnd", {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}}, {{1}, {1}, {}}, 0, 2, {}},
    {"StartIsTheGoal", {{0, 0, 0}, {100, 0, 0}}, {{1}, {0}}, 0, 0, {0}},
    {"StartIsTheGoalWithoutALinkBack", {{0, 0, 0}, {100, 0, 0}}, {{1}, {}}, 0, 0, {0}},
    {"SelfAndDoubledLinks", {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}}, {{0, 1, 1}, {1, 2, 2}, {}}, 0, 2, {0, 1, 2}},
};

class SearchRules : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchRules, FindsTheRouteTheOrderRulesGive) {
  const SearchCase& c = GetParam();
  qzRoadGraph graph;
  Lay(graph, c.points, c.links);
  qzRouteSearch search;
  std::vector<qzRoadNode*> route;
  const bool found =
      search.Find(graph, &graph.nodes[static_cast<size_t>(c.start)], &graph.nodes[static_cast<size_t>(c.goal)], route);
  EXPECT_EQ(found, !c.route.empty());
  if (found) EXPECT_EQ(Indices(graph, route), c.route);
  else EXPECT_TRUE(route.empty()) << "a failed search leaves the route alone";
}

INSTANTIATE_TEST_SUITE_P(Route, SearchRules, ::testing::ValuesIn(kSearchCases),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

// The search as a list walk, record by record: the open list kept ordered by
// cost + estimate with a new record behind the equal ones, the closed list
// searched by node; a start that is the goal is the route at once.
bool ListSearch(qzRoadNode* start, qzRoadNode* goal, std::vector<qzRoadNode*>& route) {
  if (start == goal) {
    route = {start};
    return true;
  }
  struct Record {
    const Record* parent;
    qzRoadNode* node;
    float cost, estimate;
  };
  std::list<Record> storage;
  std::list<Record*> open, closed;
  auto distance = [](const qzVector3& a, const qzVector3& b) { return (a - b).Length(); };
  storage.push_back({nullptr, start, 0.0f, distance(start->position, goal->position)});
  open.push_back(&storage.back());
  while (!open.empty()) {
    Record* r = open.front();
    open.pop_front();
    closed.push_back(r);
    for (qzRoadNode* n : r->node->links) {
      bool isClosed = false;
      for (const Record* c : closed) isClosed = isClosed || c->node == n;
      if (isClosed) continue;
      const float cost = r->cost + distance(n->position, r->node->position) - 10.0f;
      const float estimate = distance(n->position, goal->position);
      if (n == goal) {
        route.clear();
        for (const Record* at = r; at; at = at->parent) route.insert(route.begin(), at->node);
        route.push_back(goal);
        return true;
      }
      auto same = open.begin();
      while (same != open.end() && (*same)->node != n) ++same;
      if (same != open.end()) {
        if ((*same)->cost + (*same)->estimate > cost + estimate) open.erase(same);
        else continue;
      }
      storage.push_back({r, n, cost, estimate});
      auto at = open.begin();
      while (at != open.end() && !((*at)->cost + (*at)->estimate > cost + estimate)) ++at;
      open.insert(at, &storage.back());
    }
  }
  return false;
}

// Random graphs on a 10-unit lattice, every other one so small that nodes
// share places and equal sums are common; links to any node, the node
// itself and doubles included.
void RandomGraph(std::mt19937& random, qzRoadGraph& graph) {
  const int32_t count = std::uniform_int_distribution<int32_t>(1, 40)(random);
  const int32_t span = std::uniform_int_distribution<int32_t>(0, 1)(random) ? 30 : 2;
  std::uniform_int_distribution<int32_t> lattice(0, span), height(0, 1), linkCount(0, 4), node(0, count - 1);
  std::vector<qzVector3> points;
  std::vector<std::vector<int32_t>> links(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    points.emplace_back(10.0f * lattice(random), 10.0f * height(random), 10.0f * lattice(random));
    for (int32_t k = linkCount(random); k > 0; --k) links[static_cast<size_t>(i)].push_back(node(random));
  }
  Lay(graph, points, links);
}

TEST(RouteSearch, AgreesRouteForRouteWithTheListWalk) {
  std::mt19937 random(29);
  qzRouteSearch search;  // one search for all, as a racer keeps its own
  int found = 0;
  for (int g = 0; g < 400; ++g) {
    qzRoadGraph graph;
    RandomGraph(random, graph);
    std::uniform_int_distribution<size_t> pick(0, graph.nodes.size() - 1);
    for (int q = 0; q < 5; ++q) {
      qzRoadNode* start = &graph.nodes[pick(random)];
      qzRoadNode* goal = &graph.nodes[pick(random)];
      std::vector<qzRoadNode*> mine, theirs;
      const bool a = search.Find(graph, start, goal, mine);
      const bool b = ListSearch(start, goal, theirs);
      ASSERT_EQ(a, b) << "graph " << g << " query " << q;
      ASSERT_EQ(Indices(graph, mine), Indices(graph, theirs)) << "graph " << g << " query " << q;
      found += a;
    }
  }
  EXPECT_GT(found, 300) << "the graphs must give routes to compare";
}

TEST(RouteSearch, SucceedsExactlyWhenNetworkxFindsAPathAndEachRouteIsAChainOfLinks) {
  std::mt19937 random(1664525);
  TempDir dir;
  std::vector<qzRoadGraph> graphs(200);
  std::vector<std::pair<size_t, std::pair<size_t, size_t>>> queries;
  std::ostringstream text;
  // One file of disjoint graphs: each graph's nodes numbered after the last's.
  size_t base = 0;
  for (size_t g = 0; g < graphs.size(); ++g) {
    RandomGraph(random, graphs[g]);
    const qzRoadGraph& graph = graphs[g];
    for (size_t i = 0; i < graph.nodes.size(); ++i) {
      text << "node " << base + i;
      for (const qzRoadNode* link : graph.nodes[i].links) text << " " << base + (link - graph.nodes.data());
      text << "\n";
    }
    std::uniform_int_distribution<size_t> pick(0, graph.nodes.size() - 1);
    for (int q = 0; q < 5 && graph.nodes.size() > 1; ++q) {
      const size_t s = pick(random), t = pick(random);
      queries.push_back({g, {s, t}});
      text << "query " << base + s << " " << base + t << "\n";
    }
    base += graph.nodes.size();
  }
  std::ofstream(dir.File("graphs.txt")) << text.str();
  const std::string source = std::getenv("CORVANTIS_SOURCE_DIR") ? std::getenv("CORVANTIS_SOURCE_DIR") : ".";
  std::istringstream answers(CommandOutput("/usr/bin/python3 '" + source +
                                           "/tests/vehicles/drivers/road_oracle.py' reach '" + dir.File("graphs.txt") +
                                           "'"));

  qzRouteSearch search;
  int reachable = 0, unreachable = 0;
  for (const auto& query : queries) {
    int answer = -1;
    ASSERT_TRUE(answers >> answer) << "networkx answered too few queries";
    qzRoadGraph& graph = graphs[query.first];
    qzRoadNode* start = &graph.nodes[query.second.first];
    qzRoadNode* goal = &graph.nodes[query.second.second];
    std::vector<qzRoadNode*> route;
    ASSERT_EQ(search.Find(graph, start, goal, route), answer == 1)
        << "graph " << query.first << " from " << query.second.first << " to " << query.second.second;
    (answer == 1 ? reachable : unreachable)++;
    if (answer != 1) continue;
    ASSERT_EQ(route.size() == 1, start == goal) << "a route of one node is the start that is the goal";
    EXPECT_EQ(route.front(), start);
    EXPECT_EQ(route.back(), goal);
    for (size_t i = 0; i + 1 < route.size(); ++i) {
      const std::vector<qzRoadNode*>& links = route[i]->links;
      EXPECT_NE(std::find(links.begin(), links.end(), route[i + 1]), links.end()) << "a step that is no link";
    }
  }
  EXPECT_GT(reachable, 100);
  EXPECT_GT(unreachable, 100);
}

}  // namespace
