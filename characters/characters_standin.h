// Temporary stand-in for the on-foot character and the pedestrians: a test
// body that answers the queries a player forwards with its pose and health,
// keeps its listener list, reports its death, leaves on qzGameReset and holds
// the links its player's driver gives it, the movement and turning inputs and
// the hold a human driver releases, its collision geom, its camera-mode
// record and the folder that record is saved in; the type list the world's hooker
// markers choose from (left empty, so they spawn nobody) and the hooker
// pedestrian itself. The real character and pedestrian classes replace this
// file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "engine/physics/physics_geom.h"
#include "vehicles/camera/cam_mode.h"

class qzPlayer;
class qzDriver;
class qzEntityCamera;

class qzCharacter : public qzEntity {
  QZ_DECLARE_TYPE(qzCharacter)
  QZ_DECLARE_DISPATCH(qzCharacter, qzEntity)

 public:
  qzCharacter();

  // Health 0, and qzEntityKilled {killer, this character} to every listener.
  void Kill(int32_t killer);
  // Stores the walking inputs (-1, 0 or 1); a dead character ignores them.
  // The third argument is not used.
  void SetMoveInput(float forward, float side, float unused, float jump);
  // The character stops acting (it stays in the scene) when its player's car
  // takes over.
  void ReleaseHold() { active = 0; }

  // The stored position, which the queries answer, and the collision geom
  // (in no world): "TELEPORT" moves both.
  qzVector3 position;
  qzQuaternion rotation;
  std::unique_ptr<qzPhysicsSphere> geom;
  // The one camera mode on foot, saved as "<folder>\1.CAM".
  qzCamMode camRecord = DefaultCamMode();
  qzWideString folder;
  float health = 150.0f;
  float maxHealth = 150.0f;
  float forwardInput = 0.0f;
  float sideInput = 0.0f;
  float jumpInput = 0.0f;
  float yawRate = 0.0f;  // radians per update
  float pitchRate = 0.0f;
  uint8_t active = 1;  // cleared by ReleaseHold
  std::vector<int32_t> listeners;
  // Set by the player's driver.
  qzPlayer* player = nullptr;
  qzDriver* driver = nullptr;
  qzEntityCamera* camera = nullptr;
  // IDs of the messages handled, in order.
  std::vector<int32_t> received;
};

struct qzPedestrianType {
  uint32_t flags = 0;  // bit 2: a hooker type
};

// Fills the process-wide list of pedestrian types (nothing yet).
void LoadPedestrianTypes();
extern std::vector<qzPedestrianType> qzPedestrianTypes;

class qzHookerPed : public qzEntity {
  QZ_DECLARE_TYPE(qzHookerPed)

 public:
  explicit qzHookerPed(const qzPedestrianType* type) : type(type) {}
  // Stands at the first point facing the second and joins the game scene.
  void Spawn(const qzVector3& first, const qzVector3& second);

  const qzPedestrianType* type;
  qzVector3 position;
  qzVector3 facing;
};
