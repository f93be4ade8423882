// The pools and shared resources of every projectile class and of the
// explosions, freed together when the game session releases its objects.
#pragma once

void qzReleaseProjectiles();
