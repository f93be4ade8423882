/*
 * Forwards one call to the static release function of each class in turn, the projectile classes
 * first and the explosions' shared data last.
 */
#include "effects/projectiles/projectiles.h"

#include "effects/explosions/explosion.h"
#include "effects/projectiles/airstrike.h"
#include "effects/projectiles/bullet.h"
#include "effects/projectiles/grenade.h"
#include "effects/projectiles/missile.h"

void qzReleaseProjectiles() {
  qzBullet::ReleaseResources();
  qzGrenade::ReleaseResources();
  qzMine::ReleaseResources();
  qzMissile::ReleaseResources();
  qzRocket::ReleaseResources();
  qzAirstrike::ReleasePool();
  qzExplosion::ReleaseShared();
}
