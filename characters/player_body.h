// qzPlayerBody: a car driver's body, read from "Players\<name>.QZC": the
// skeleton of its folder, the rag-doll settings of each parent/child bone
// pair and the fighting-move tables (XML files, each parsed once into the
// body's move table). The driver figure (driver_figure.h) is built from it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/wide_string.h"

class qzAnimation;
class qzReadStream;
class qzSkeleton;

// The rag-doll settings of one parent/child bone pair. Limits are in degrees.
struct qzJointEntry {
  qzWideString parentName;
  qzWideString childName;
  int32_t depth = 0;  // of the parent bone (the root's is 0)
  float mass = 10.0f;
  uint32_t valueB = 2;  // four bytes kept as stored; nothing reads them
  int32_t limit1Enabled = 0;
  float limit1Low = 0.0f;
  float limit1High = 0.0f;
  float jointValues[4] = {};
  int32_t limit2Enabled = 0;
  float limit2Low = 0.0f;
  float limit2High = 0.0f;
};

// Action key codes of the move tables.
enum : int32_t {
  qzActionHiPunch = 1,
  qzActionLoPunch = 2,
  qzActionHiKick = 3,
  qzActionLoKick = 4,
  qzActionWalk = 32,
  qzActionRun = 64,
  qzActionJump = 128
};
// The code of an action key name ("AK_HIPUNCH" ..., any case); 0 when unknown.
int32_t qzActionKeyCode(const char* name);

struct qzMoveRecord {
  qzMoveRecord();
  ~qzMoveRecord();
  qzMoveRecord(const qzMoveRecord&) = delete;
  qzMoveRecord& operator=(const qzMoveRecord&) = delete;

  int32_t key = 0;
  int32_t keyModifier = 0;
  std::unique_ptr<qzAnimation> begin;
  std::unique_ptr<qzAnimation> end;
  std::vector<qzMoveRecord*> combos;  // owned by the body's move table
  float damage = 0.0f;
  float force = 0.0f;
  float ragdollTime = 0.0f;
  qzWideString beginSound;
  qzWideString hitSound;
  qzWideString endSound;
  std::vector<int32_t> damageBones;  // into the body's bone names
};

class qzPlayerBody {
 public:
  // Combo chains stop this many move files deep: each link parses inside its
  // parent's handler, so a longer chain would only spend the stack.
  static constexpr int32_t kMaxComboDepth = 64;

  qzPlayerBody();
  ~qzPlayerBody();
  qzPlayerBody(const qzPlayerBody&) = delete;
  qzPlayerBody& operator=(const qzPlayerBody&) = delete;

  // Reads the skeleton of the body's folder, makes the default joint entries
  // and reads "Players\" + fileName over them. False when the file was
  // missing, too short, not a body file or refused: the body then keeps the
  // defaults and has no moves.
  bool Load(const qzWideString& fileName);
  // Appends the move of the file to the list, parsing the file when the move
  // table does not hold it yet; a missing file adds nothing.
  void LoadMove(const qzWideString& fileName, std::vector<qzMoveRecord*>& list);

  // The entry of exactly these names (case counts), or null.
  qzJointEntry* FindJoint(const qzWideString& parent, const qzWideString& child);
  // The entry of these names, appended with the defaults when there is none.
  qzJointEntry& JointFor(const qzWideString& parent, const qzWideString& child);
  // The index of the upper-cased name among the bone names, or -1.
  int32_t BoneIndex(const qzWideString& upperName) const;

  int32_t nameHash = 0;
  qzWideString name;    // the file name less its extension
  qzWideString folder;  // "Players\<name>"
  std::vector<qzJointEntry> joints;
  std::vector<qzWideString> boneNames;  // upper-cased, depth first
  std::vector<qzWideString> moveFileNames;
  std::vector<qzMoveRecord*> moves;  // owned by the move table
  std::map<qzWideString, std::unique_ptr<qzMoveRecord>> moveTable;
  std::unique_ptr<qzSkeleton> skeleton;

 private:
  struct MoveParse;
  static void OnMoveElement(void* user, const char* element, const char** attributes);

  void MakeDefaultJoints();
  bool ReadBody(qzReadStream& s, std::vector<qzJointEntry>& entries, std::vector<qzWideString>& moveFiles);

  int32_t comboDepth_ = 0;
};
