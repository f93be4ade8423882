// What every explosion shares (inside effects/explosions only): the type
// table, the pool and live list, the shock-wave model and its fader.
#pragma once

#include <memory>
#include <vector>

#include "effects/explosions/explosion.h"

class qzMesh;

struct qzExplosionShared {
  // At exit: the pooled blasts and those made with no game scene to own them.
  ~qzExplosionShared();
  std::vector<std::unique_ptr<qzExplosionType>> types;
  std::vector<qzExplosion*> pool;
  std::vector<qzExplosion*> live;
  std::vector<qzExplosion*> all;  // every explosion that exists
  std::unique_ptr<qzMesh> shockwave;
  int32_t faderId = -1;
  bool warnedBadInput = false;
};

qzExplosionShared& ExplosionShared();
