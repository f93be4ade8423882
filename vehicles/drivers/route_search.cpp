/*
 * Finds a route by taking open records from a heap and opening the neighbours of each node taken.
 * Prepare starts a search by raising a counter, and a node counts as opened or closed only while
 * its mark equals that counter, so the per-node arrays need no clearing between searches of
 * equally large graphs. Open files a record that names its parent, and Find follows those parents
 * back to build the route.
 */
#include "vehicles/drivers/route_search.h"

#include <algorithm>
#include <cmath>

namespace {

// Every link is worth 10 less than its length: long straight roads are
// favoured over chains of short pieces.
constexpr float kLinkBonus = 10.0f;

}  // namespace

float RouteDistance(const qzVector3& a, const qzVector3& b) { return (a - b).Length(); }

void qzRouteSearch::Prepare(size_t nodes) {
  if (openedIn_.size() != nodes) {
    openedIn_.assign(nodes, 0);
    closedIn_.assign(nodes, 0);
    openRecord_.assign(nodes, -1);
    // Marks of 0 belong to no search, as the counter is raised to 1 before anything is marked.
    search_ = 0;
  }
  // The marks of earlier searches count as clear; only a wrap of the
  // counter needs them cleared for real.
  if (++search_ == 0) {
    std::fill(openedIn_.begin(), openedIn_.end(), 0);
    std::fill(closedIn_.begin(), closedIn_.end(), 0);
    search_ = 1;
  }
  records_.clear();
  open_.clear();
  order_ = 0;
}

// Opening a node again adds a second record and leaves the old heap entry in place; openRecord_
// then names the newer one, which is how Find tells them apart.
void qzRouteSearch::Open(int32_t parent, int32_t node, float cost, float estimate) {
  const int32_t record = static_cast<int32_t>(records_.size());
  records_.push_back(Record{parent, node, cost, estimate});
  openedIn_[static_cast<size_t>(node)] = search_;
  openRecord_[static_cast<size_t>(node)] = record;
  open_.push_back(Entry{cost + estimate, order_++, record});
  std::push_heap(open_.begin(), open_.end(), Later());
}

bool qzRouteSearch::Find(qzRoadGraph& graph, qzRoadNode* start, qzRoadNode* goal, std::vector<qzRoadNode*>& route) {
  const size_t count = graph.nodes.size();
  if (!start || !goal || count == 0) return false;
  if (start == goal) {
    route.assign(1, goal);
    return true;
  }
  const qzRoadNode* first = graph.nodes.data();
  auto index = [first](const qzRoadNode* node) { return static_cast<int32_t>(node - first); };
  Prepare(count);
  const qzVector3& target = goal->position;
  Open(-1, index(start), 0.0f, RouteDistance(start->position, target));

  while (!open_.empty()) {
    std::pop_heap(open_.begin(), open_.end(), Later());
    const int32_t taken = open_.back().record;
    open_.pop_back();
    // A copy, because Open appends to records_ and may move its elements while the links are still
    // being read.
    const Record r = records_[static_cast<size_t>(taken)];
    // A record replaced by a cheaper one for its node has left the list.
    if (openRecord_[static_cast<size_t>(r.node)] != taken || closedIn_[static_cast<size_t>(r.node)] == search_)
      continue;
    closedIn_[static_cast<size_t>(r.node)] = search_;
    openedIn_[static_cast<size_t>(r.node)] = 0;

    const qzRoadNode& node = graph.nodes[static_cast<size_t>(r.node)];
    for (const qzRoadNode* link : node.links) {
      const int32_t n = index(link);
      if (closedIn_[static_cast<size_t>(n)] == search_) continue;
      // A link shorter than 10 lowers the cost: a length of 4 adds -6. Closed nodes are not opened
      // again, so a loop of such links cannot keep the search running.
      const float cost = r.cost + RouteDistance(link->position, node.position) - kLinkBonus;
      const float estimate = RouteDistance(link->position, target);
      if (link == goal) {
        route.clear();
        // The parents run from the last node back to the start, whose parent of -1 ends the walk.
        // The goal never got a record, so it is added after the reversal.
        for (int32_t at = taken; at >= 0; at = records_[static_cast<size_t>(at)].parent)
          route.push_back(&graph.nodes[static_cast<size_t>(records_[static_cast<size_t>(at)].node)]);
        std::reverse(route.begin(), route.end());
        route.push_back(goal);
        return true;
      }
      if (openedIn_[static_cast<size_t>(n)] == search_) {
        const Record& old = records_[static_cast<size_t>(openRecord_[static_cast<size_t>(n)])];
        // Both estimates are for the same node, so the costs decide; on a tie the earlier record
        // stays.
        if (!(old.cost + old.estimate > cost + estimate)) continue;
      }
      Open(taken, n, cost, estimate);
    }
  }
  return false;
}
