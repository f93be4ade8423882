// A free list of pooled entities that are out of every scene, waiting to be
// made again. Exit frees what still waits: a session that never ends (a tool,
// a fuzz run) would otherwise leave them held by nothing once the list goes.
#pragma once

#include <vector>

template <class T>
class qzEntityPool {
 public:
  qzEntityPool() = default;
  qzEntityPool(const qzEntityPool&) = delete;
  qzEntityPool& operator=(const qzEntityPool&) = delete;
  ~qzEntityPool() { Clear(); }

  // Deletes what waits now; the pool stays usable.
  void Clear() {
    // An entity's destructor may take itself out of the list: empty it first.
    std::vector<T*> left;
    left.swap(waiting);
    for (T* entity : left) delete entity;
  }

  std::vector<T*> waiting;
};
