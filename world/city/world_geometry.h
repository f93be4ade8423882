// The static collision of the city: one triangle mesh from the world file and
// a catch plane 360 units below the origin that destroys whatever falls
// through; the entity that answers, for the static world, what cars, bullets
// and the physics send to what they hit. Also the eight shared hit-sound sets
// knocked props play.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/entity.h"
#include "engine/core/mlp.h"
#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_trimesh.h"
#include "world/city/world_object.h"

class qzPhysicsBody;
class qzSoundInstance;

class qzWorldGeometry : public qzPhysicsTriMesh, public qzEntity {
  QZ_DECLARE_TYPE(qzWorldGeometry)
  QZ_DECLARE_DISPATCH(qzWorldGeometry, qzEntity)

 public:
  // Category bits 1 and collide bits 0 for the mesh; the catch plane probes
  // every other geom. Adds "SHOWCOLLISION" to the game session.
  qzWorldGeometry();
  ~qzWorldGeometry() override;

  // Pass 16 while the show-collision switch is on: the mesh's edges.
  virtual int32_t DrawCollision(void* data);
  // Bullet hits on the world: now and then a short harmless fire.
  virtual int32_t OnExtDamage(void* data);
  // The catch plane destroys whatever touches it.
  virtual int32_t OnCollision(void* data);
  virtual int32_t OnPhysicsForce(void* data);
  // Once per frame: every tenth frame the gathered pushes are let go.
  virtual void ProcessForces(float frameTime);

  struct ForceRecord {
    qzPhysicsBody* body = nullptr;
    qzVector3 force;
  };
  std::vector<ForceRecord> forces;
  qzPhysicsPlane plane;
};

// Toggled by "SHOWCOLLISION"; kept for the whole run.
extern bool qzShowCollision;

class qzShowCollisionCommand : public qzConsoleCommand {
 public:
  qzShowCollisionCommand() : qzConsoleCommand(u"SHOWCOLLISION") {}
  void Execute(const qzWideString& arguments) override;
};

class qzHitSoundSet : public qzObjectExtension {
 public:
  // Eight instances of "Audio\<name>*.WAV" files drawn at random, or none
  // when no file matches.
  explicit qzHitSoundSet(const qzWideString& setName);
  ~qzHitSoundSet() override;
  void OnHit(const qzVector3& position) override { Play(position); }
  // At most one hit sound per set per frame, round robin.
  void Play(const qzVector3& position);

  std::vector<qzSoundInstance*> instances;
  int32_t nextIndex = 0;
  int32_t lastFrame = 0;
};

// Slots 0 to 7: "Hit_Wood", "Hit_Phone", "Hit_Light", "Hit_Park",
// "Hit_Metal", "Hit_Traffic", "Hit_Leafs", "Hit_Cone".
extern std::vector<std::unique_ptr<qzHitSoundSet>>& qzHitSoundSets;
extern std::vector<std::unique_ptr<qzHitSoundSet>>& qzRetiredHitSoundSets;
void CreateHitSoundSets();
