// Builds the sample figures' files from the motion text that
// motion_clips.py makes of motion capture: the skeleton (".QZSK", a root,
// the motion bone "Base", the captured bones and the muzzle bones), the body
// (".QZM", a box per bone skinned by "QZSKIN.QZS") and the clips (".QZA").
// make_figures, the character tests and the fuzz seeds use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/maths/matrix.h"
#include "render/models/mesh_file.h"
#include "render/models/skeleton.h"
#include "tools/models/qza_writer.h"

struct qzMotionBone {
  std::string name;
  std::string parent;  // empty for the motion bone
  qzVector3 head, tail;
};

struct qzMotionKey {
  qzVector3 travel;                  // the hips' travel from the first key; y: height over standing
  std::vector<qzMatrix> restToPose;  // per bone, row vectors
};

struct qzMotionClip {
  std::string name;
  float keyDuration = 0.0f;
  std::vector<qzMotionKey> keys;
};

struct qzMotion {
  std::vector<qzMotionBone> bones;
  std::vector<qzMotionClip> clips;
  const qzMotionClip* Find(const std::string& name) const;
};

// False with the reason and line when the text does not read.
bool ReadMotion(const std::string& text, qzMotion& out, std::string& error);

struct qzFigureGun {
  std::string kind;  // "GUNPOS", "PISTOLPOS" or "BAZOOKAPOS"
  std::string bone;
};

struct qzFigureSpec {
  std::string folder;  // as the game names it, "Player\Olvek"
  bool pedestrian = false;
  // A car's driver: turned to face -z as cars do, clips in place, no finger
  // bones, and each bone's box stored in the skeleton for the rag doll.
  bool driver = false;
  float scale = 1.0f;
  float colour[3] = {1, 1, 1};
  bool body2 = false;
  float colour2[3] = {1, 1, 1};
  std::vector<qzFigureGun> guns;
  std::vector<std::string> clips;
  bool camera = false;
  qzVector3 cameraOffset, cameraLookAt;
  float cameraFov = 75.0f;  // degrees
};

// The figure descriptions of a text (see content/characters/figures.txt).
bool ReadFigureSpecs(const std::string& text, std::vector<qzFigureSpec>& out, std::string& error);
// Both read from their files; false with the file and the reason.
bool ReadFigureFiles(const std::string& motionPath, const std::string& figuresPath, qzMotion& motion,
                     std::vector<qzFigureSpec>& specs, std::string& error);

// Where a pedestrian stands: posed soles this far below its origin, and its
// rest mesh this far below the posed figure.
constexpr float qzPedestrianSoleDepth = 9.0f;
constexpr float qzPedestrianRestDrop = 10.0f;

class qzFigureBuilder {
 public:
  qzFigureBuilder(const qzMotion& motion, const qzFigureSpec& spec);

  std::vector<qzBone> Skeleton() const;
  qzMeshFile Body(bool second) const;
  qzAnimationClip Clip(const qzMotionClip& clip) const;

  // The bone a muzzle of the figure description is named after, in its order.
  static std::string GunBoneName(const qzFigureGun& gun) { return gun.kind + "_" + gun.bone; }

 private:
  // A rest point of the capture in the figure's space.
  qzVector3 Rest(const qzVector3& p) const;
  // A bone's map from rest to posed in the figure's space.
  qzMatrix Map(const qzMatrix& captured) const;
  // Whether the figure has the bone (drivers have no fingers).
  bool Has(const std::string& bone) const;
  // The box of a bone at rest, false for bones drawn without one: its
  // centre, its direction and its half sizes across and along.
  bool BoneBox(const qzMotionBone& b, qzVector3& head, qzVector3& tail, float& thickness) const;

  const qzMotion& motion_;
  const qzFigureSpec& spec_;
  qzVector3 restShift_;  // added to rest points (pedestrians)
  qzVector3 lift_;       // added to posed points (pedestrians)
  qzMatrix turn_;        // rest points turned by it (drivers: half round)
};
