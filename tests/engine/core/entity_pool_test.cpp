#include "engine/core/entity_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Counts its deletions; like the pooled effects, it takes itself out of the
// pool it waits in when deleted.
struct Waiting {
  static int deleted;
  explicit Waiting(std::vector<Waiting*>* pool) : pool(pool) {}
  ~Waiting() {
    ++deleted;
    pool->erase(std::remove(pool->begin(), pool->end(), this), pool->end());
  }
  std::vector<Waiting*>* pool;
};
int Waiting::deleted = 0;

// A pool that goes (at exit, for the statics that hold them) frees every
// entity still waiting, once each, even those that leave the list as they
// go; without it a session that never ended leaked them all.
TEST(EntityPoolTest, GoingFreesEachWaitingEntityOnce) {
  Waiting::deleted = 0;
  {
    qzEntityPool<Waiting> pool;
    for (int i = 0; i < 3; ++i) pool.waiting.push_back(new Waiting(&pool.waiting));
    delete pool.waiting.back();  // one made again and freed meanwhile
    EXPECT_EQ(pool.waiting.size(), 2u);
  }
  EXPECT_EQ(Waiting::deleted, 3);
}

}  // namespace
