// Pedestrian types: each folder under "Pedestrians" becomes a
// qzPedestrianType with its bodies, skeleton file, animations and sound
// lists, which its pedestrians share. The registry is filled once while a
// mission loads and belongs to the game session; scripts, the spawner and the
// world's hooker markers find types by name; the editor draws a preview.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/maths/matrix.h"

class qzAnimation;
class qzSkeleton;
class qzSkinnableMesh;

// Model and collision scale of every pedestrian, and how far a node is
// reached (Part of the pedestrians' walking).
constexpr float qzPedestrianScale = 1.08f;
constexpr float qzPedestrianNodeReach = 4.0f;

// Kind bits of a type, from its name's prefix.
enum : uint32_t {
  qzPedTerrorist = 0x01,
  qzPedHooker = 0x02,
  qzPedCop = 0x04,
  qzPedOrdinary = 0x08,  // none of the other four
  qzPedSpecial = 0x10,
};

class qzPedestrianType {
 public:
  // Reads the folder "Pedestrians\<name>".
  explicit qzPedestrianType(const qzWideString& name);
  ~qzPedestrianType();
  qzPedestrianType(const qzPedestrianType&) = delete;
  qzPedestrianType& operator=(const qzPedestrianType&) = delete;

  // The body at the pedestrian scale, then the matrix, raised by twice
  // (boundsCentre y + 10) x the scale; the skeleton is made on the first call.
  void DrawPreview(const qzMatrix& matrix, int32_t pass);
  // The skeleton file read once, when the first pedestrian of the type needs
  // it: every pedestrian poses a skeleton of its own over these bones. A
  // spawner builds its whole pool (up to 1,024 walkers) while a mission
  // loads, and reading the file for each of them made that load take seconds.
  const qzSkeleton& SharedBones() const;

  qzWideString name;
  qzWideString skeletonFile;  // "Pedestrians\<name>\Body.QZSK"
  std::unique_ptr<qzSkinnableMesh> body;
  std::unique_ptr<qzSkinnableMesh> body2;  // none without "Body2.QZM"

  std::unique_ptr<qzAnimation> walk, run, jump, wave, hit, dieFront, dieBack, launch, show1, show2, idle, pray,
      standShoot, walkFShoot, runFShoot, walkLShoot, walkRShoot;
  // The AttackH clips, then the AttackL ones; a sound name for each.
  std::vector<std::unique_ptr<qzAnimation>> attackAnimations;
  std::vector<qzWideString> attackSounds;
  int32_t highAttackCount = 0;

  // Full game paths "Pedestrians\<name>\<file>".
  std::vector<qzWideString> hitSounds, dieSounds, screamSounds, shoutSounds, gunFireSounds, praySounds;

  // The body's bounding box turned by pi about up: centre and full size. A
  // body without usable bounds (no nodes, or sizes that are not numbers)
  // leaves both zero.
  qzVector3 boundsCentre;
  qzVector3 size;

  float walkSpeed = 20.0f;
  float runSpeed = 60.0f;
  float strafeSpeed = 20.0f;
  uint32_t kindFlags = 0;
  std::unique_ptr<qzSkeleton> previewSkeleton;

 private:
  mutable std::once_flag bonesRead_;
  mutable std::unique_ptr<qzSkeleton> bones_;
};

// The registry, in folder listing order; owned here, freed with the session.
extern std::vector<std::unique_ptr<qzPedestrianType>>& qzPedestrianTypes;

// Reads every folder of "Pedestrians" into the registry. A registry that is
// already filled stays as it is: the loading screen and the world's marker
// stage both ask for the types while one mission loads.
void LoadPedestrianTypes();
// Empties the registry (the session's end).
void ReleasePedestrianTypes();
// The first type whose upper-cased name begins with the upper-cased request.
// None matching: "Unable to find Ped: %s", then the first type, or null when
// there are no types at all.
qzPedestrianType* FindPedestrianType(const qzWideString& name);
