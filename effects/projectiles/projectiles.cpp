#include "effects/projectiles/projectiles.h"

#include "effects/explosions/explosion.h"
#include "effects/projectiles/bullet.h"

void qzReleaseProjectiles() {
  qzBullet::ReleaseResources();
  qzExplosion::ReleaseShared();
}
