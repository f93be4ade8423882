// The racers' route search over a road graph: best first from a start node to
// a goal node, with each link costing its length less 10 and the straight
// distance to the goal as the estimate. qzRaceDriver plans with it; its
// benchmark and oracles call it alone.
#pragma once

#include <cstdint>
#include <vector>

#include "world/city/path_graph.h"

class qzRouteSearch {
 public:
  // On success route holds the nodes from start to goal, both included, and
  // the result is true. Open records are taken lowest cost + estimate first,
  // equal sums in the order they were opened; a node is done once taken; the
  // goal ends the search as soon as a link reaches it. A start that is the
  // goal is a route of that one node (the start is taken before any link is
  // looked at, so no link would reach it again). route is left alone on
  // failure. Both nodes and every link must point into graph.
  bool Find(qzRoadGraph& graph, qzRoadNode* start, qzRoadNode* goal, std::vector<qzRoadNode*>& route);

 private:
  struct Record {
    int32_t parent;  // index in records_, -1 for the start
    int32_t node;    // index in the graph
    float cost;
    float estimate;
  };
  // An open record in the heap; order keeps equal sums first come, first taken.
  struct Entry {
    float sum;
    uint32_t order;
    int32_t record;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.sum > b.sum || (a.sum == b.sum && a.order > b.order);
    }
  };

  void Prepare(size_t nodes);
  void Open(int32_t parent, int32_t node, float cost, float estimate);

  std::vector<Record> records_;
  std::vector<Entry> open_;
  // Per node: the search that opened or closed it last, and its open record.
  std::vector<uint32_t> openedIn_;
  std::vector<uint32_t> closedIn_;
  std::vector<int32_t> openRecord_;
  uint32_t search_ = 0;
  uint32_t order_ = 0;
};

// The straight distance between two points, as the search measures links.
float RouteDistance(const qzVector3& a, const qzVector3& b);
