// The objects every mission shares, made by the game session once and
// reachable program-wide: the unit models, the effect makers, the halo
// particle groups, the particle renderer, the view ray and the car shadows.
// Null while there is no session.
#pragma once

class qzMesh;
class FireMaker;
class SmokeMaker;
class SparkMaker;
class BloodMaker;
class qzExplosionMaker;
class qzParticleGroupImpl;
class qzParticleRenderer;
class qzViewRay;
class qzCarShadow;

struct qzSessionShared {
  qzMesh* unitBox = nullptr;
  qzMesh* unitSphere = nullptr;
  FireMaker* fireMaker = nullptr;
  SmokeMaker* smokeMaker = nullptr;
  SparkMaker* sparkMaker = nullptr;
  BloodMaker* bloodMaker = nullptr;
  qzExplosionMaker* explosionMaker = nullptr;
  // "Halo02", "halo_copred", "halo_copblue", "Halo01", "StreetHalo".
  qzParticleGroupImpl* halos[5] = {};
  qzParticleRenderer* particleRenderer = nullptr;
  qzViewRay* viewRay = nullptr;
  qzCarShadow* carShadow = nullptr;
};

extern qzSessionShared qzShared;
