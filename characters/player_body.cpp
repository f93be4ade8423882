/*
 * Loads a player body: its skeleton, the joint settings between bones, and its moves with their
 * combos. Load derives default joints from the bone tree, reads the binary body file into
 * temporary lists, and merges these only if the whole file is valid. Each move file is XML, parsed
 * through a callback that fills one record and may load further files for combos. moveTable owns
 * the records by file name, while the move and combo lists merely point at them.
 */
#include "characters/player_body.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/format.h"
#include "engine/core/hash.h"
#include "engine/files/file_system.h"
#include "engine/files/read_stream.h"
#include "engine/log/log_hub.h"
#include "render/models/animation.h"
#include "render/models/skeleton.h"
#include "render/shaders/xml_names.h"

namespace {

// Two strings that each begin with the other must be equal. One direction alone would not do:
// "EndSound" begins with "End", and the two are different keys.
bool SameIgnoringCase(const char* a, const char* b) { return qzXmlStartsWith(a, b) && qzXmlStartsWith(b, a); }

// The file's 8-bit text as the game's wide text, byte for byte.
qzWideString Text(const char* value) { return WideFromNarrow(value); }

// The smallest entry a body file of the version can hold: two empty names
// and the values.
int32_t SmallestEntry(int32_t version) { return 8 + (version > 0 ? 48 : 40); }

}  // namespace

int32_t qzActionKeyCode(const char* name) {
  static const struct {
    const char* name;
    int32_t code;
  } kCodes[] = {{"AK_HIPUNCH", qzActionHiPunch}, {"AK_LOPUNCH", qzActionLoPunch}, {"AK_HIKICK", qzActionHiKick},
                {"AK_LOKICK", qzActionLoKick},   {"AK_WALK", qzActionWalk},       {"AK_RUN", qzActionRun},
                {"AK_JUMP", qzActionJump}};
  for (const auto& entry : kCodes)
    if (SameIgnoringCase(name, entry.name)) return entry.code;
  // An unknown name gives 0, which leaves a key modifier unchanged when it is ORed in.
  return 0;
}

qzMoveRecord::qzMoveRecord() = default;
qzMoveRecord::~qzMoveRecord() = default;

qzPlayerBody::qzPlayerBody() = default;
qzPlayerBody::~qzPlayerBody() = default;

// Compares both names exactly, case included. The pointer leads into the joints vector, so adding
// a joint can invalidate it.
qzJointEntry* qzPlayerBody::FindJoint(const qzWideString& parent, const qzWideString& child) {
  for (qzJointEntry& entry : joints)
    if (entry.parentName == parent && entry.childName == child) return &entry;
  return nullptr;
}

// The reference holds only until another joint is added; Load finishes with each one before asking
// for the next.
qzJointEntry& qzPlayerBody::JointFor(const qzWideString& parent, const qzWideString& child) {
  if (qzJointEntry* found = FindJoint(parent, child)) return *found;
  qzJointEntry entry;
  entry.parentName = parent;
  entry.childName = child;
  joints.push_back(entry);
  return joints.back();
}

// Expects the name already upper-cased, as boneNames holds them. Of two bones with the same name
// the first is found; -1 means none.
int32_t qzPlayerBody::BoneIndex(const qzWideString& upperName) const {
  for (size_t i = 0; i < boneNames.size(); ++i)
    if (boneNames[i] == upperName) return static_cast<int32_t>(i);
  return -1;
}

// Walks the tree depth first, parent before children, naming every bone but making joints only for
// parent and child pairs. A chain Hips, Spine, Head gives bone indices 0, 1, 2 and the joints
// Hips-Spine at depth 0 and Spine-Head at depth 1. Joints keep the skeleton's spelling; only
// boneNames is upper-cased.
void qzPlayerBody::MakeDefaultJoints() {
  struct Walk {
    qzPlayerBody& body;
    void operator()(const qzBone& bone, int32_t depth) const {
      qzWideString upper = bone.name;
      qzWideUpper(upper);
      body.boneNames.push_back(upper);
      for (const qzBone& child : bone.children) {
        qzJointEntry entry;
        entry.parentName = bone.name;
        entry.childName = child.name;
        entry.depth = depth;
        body.joints.push_back(entry);
        (*this)(child, depth + 1);
      }
    }
  };
  const Walk walk{*this};
  for (const qzBone& root : skeleton->Roots()) walk(root, 0);
}

// A false result still leaves a body with its skeleton and default joints; only the file's joint
// settings and moves are absent.
bool qzPlayerBody::Load(const qzWideString& fileName) {
  name = fileName.substr(0, fileName.size() < 4 ? 0 : fileName.size() - 4);
  nameHash = HashNameUpper(name);
  qzFormat(folder, "Players\\%s", name);
  qzWideString skeletonFile;
  qzFormat(skeletonFile, "%s\\Body.QZSK", folder);
  skeleton = std::make_unique<qzSkeleton>(skeletonFile, nullptr);
  // Has to come before the body file is merged: the entries take their depth from these joints,
  // and damage bones are looked up in the names collected here.
  MakeDefaultJoints();

  qzWideString path;
  qzFormat(path, "Players\\%s", fileName);
  std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(path));
  // Too short to hold a header, or another kind of file: the defaults stand.
  if (stream->Size() <= 9) return false;
  char tag[3] = {};
  if (stream->Read(tag, 3) != 3 || tag[0] != 'Q' || tag[1] != 'Z' || tag[2] != '2') return false;

  std::vector<qzJointEntry> entries;
  std::vector<qzWideString> moveFiles;
  if (!ReadBody(*stream, entries, moveFiles)) {
    LogWarning(g_logHub, "qzPlayerBody: %s is not a valid body file%s", path, stream->Why());
    return false;
  }
  for (const qzJointEntry& read : entries) {
    qzJointEntry& entry = JointFor(read.parentName, read.childName);
    // ReadBody never sets a depth, so the one from the skeleton walk is saved across the copy of
    // the whole entry.
    const int32_t depth = entry.depth;
    entry = read;
    entry.depth = depth;
  }
  for (const qzWideString& file : moveFiles) {
    moveFileNames.push_back(file);
    LoadMove(file, moves);
  }
  return true;
}

bool qzPlayerBody::ReadBody(qzReadStream& s, std::vector<qzJointEntry>& entries, std::vector<qzWideString>& moveFiles) {
  // Two integers stand before the version; their values are not used, but they must be read to
  // reach it.
  s.ReadInt();
  s.ReadInt();
  const int32_t version = s.ReadInt();
  const int32_t count = s.ReadInt();
  if (s.Overrun()) return s.Refuse("the file ends early");
  // Checked before the reserve below, so a bad count cannot ask for a huge allocation. A version 1
  // entry takes at least 8 + 48 = 56 bytes, so 560 bytes left allow 10 entries at most.
  if (count < 0 || count > s.Remaining() / SmallestEntry(version))
    return s.Refuse("%d joint entries do not fit in the %d bytes left", count, s.Remaining());
  entries.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    qzJointEntry e;
    s.ReadStringInto(e.parentName);
    s.ReadStringInto(e.childName);
    if (s.Overrun()) return false;
    // The physics library aborts on values that are not numbers and on
    // masses that are not above 0.
    const auto value = [&](float& out, const char* what) {
      out = s.ReadFloat();
      if (!std::isfinite(out)) return s.Refuse("the %hs of entry %d is not a finite number", what, i);
      return true;
    };
    if (!value(e.mass, "mass")) return false;
    if (!(e.mass > 0.0f)) return s.Refuse("the mass of entry %d is not above 0", i);
    e.valueB = static_cast<uint32_t>(s.ReadInt());
    // Version 0 files lack this flag and the second one below, which is the 8 bytes SmallestEntry
    // takes off; the entry then keeps its default.
    if (version > 0) e.limit1Enabled = s.ReadInt();
    // The reads happen inside the conditions, and || runs left to right, so the order of the
    // operands is the order of the values in the file.
    if (!value(e.limit1Low, "first low limit") || !value(e.limit1High, "first high limit") ||
        !value(e.jointValues[0], "first joint value") || !value(e.jointValues[1], "second joint value"))
      return false;
    if (version > 0) e.limit2Enabled = s.ReadInt();
    if (!value(e.limit2Low, "second low limit") || !value(e.limit2High, "second high limit") ||
        !value(e.jointValues[2], "third joint value") || !value(e.jointValues[3], "fourth joint value"))
      return false;
    if (s.Overrun()) return false;
    entries.push_back(e);
  }
  // Only files from version 2 on carry a list of moves after the joints.
  if (version <= 1) return true;
  const int32_t moveCount = s.ReadInt();
  if (s.Overrun()) return false;
  // Even an empty name takes four bytes for its length, which bounds the count.
  if (moveCount < 0 || moveCount > s.Remaining() / 4)
    return s.Refuse("%d move files do not fit in the %d bytes left", moveCount, s.Remaining());
  for (int32_t i = 0; i < moveCount; ++i) {
    qzWideString file;
    s.ReadStringInto(file);
    if (s.Overrun()) return false;
    moveFiles.push_back(file);
  }
  return true;
}

// What the XML callback gets as its user pointer. Every LoadMove call makes its own, so a combo
// parsed in the middle of a move fills its own record.
struct qzPlayerBody::MoveParse {
  qzPlayerBody* body;
  qzMoveRecord* record;
};

// The element's name is ignored: attributes of all elements in the file go into the same record. A
// repeated attribute replaces the earlier value, except that key modifiers are ORed together and
// combos and damage bones are appended.
void qzPlayerBody::OnMoveElement(void* user, const char*, const char** attributes) {
  auto* parse = static_cast<MoveParse*>(user);
  qzMoveRecord& record = *parse->record;
  // Names and values alternate in the array, which ends with a null pointer.
  for (const char** a = attributes; a[0] && a[1]; a += 2) {
    const char* key = a[0];
    const char* value = a[1];
    if (SameIgnoringCase(key, "Key")) {
      record.key = qzActionKeyCode(value);
    } else if (SameIgnoringCase(key, "KeyModifier")) {
      record.keyModifier |= qzActionKeyCode(value);
    } else if (SameIgnoringCase(key, "Begin")) {
      record.begin = std::make_unique<qzAnimation>(Text(value), true);
    } else if (SameIgnoringCase(key, "End")) {
      record.end = std::make_unique<qzAnimation>(Text(value), true);
    } else if (SameIgnoringCase(key, "Combo")) {
      // Loads the other file completely before the next attribute is handled. The record stays
      // where it is meanwhile, since it is allocated on its own and not inside the table.
      parse->body->LoadMove(Text(value), record.combos);
    } else if (SameIgnoringCase(key, "Damage")) {
      // Text that does not start with a number gives 0 here and in the two values below.
      record.damage = std::strtof(value, nullptr);
    } else if (SameIgnoringCase(key, "Force")) {
      record.force = std::strtof(value, nullptr);
    } else if (SameIgnoringCase(key, "RagdollTime")) {
      record.ragdollTime = std::strtof(value, nullptr);
    } else if (SameIgnoringCase(key, "BeginSound")) {
      record.beginSound = Text(value);
    } else if (SameIgnoringCase(key, "HitSound")) {
      record.hitSound = Text(value);
    } else if (SameIgnoringCase(key, "EndSound")) {
      record.endSound = Text(value);
    } else if (SameIgnoringCase(key, "DamageBone")) {
      qzWideString bone = Text(value);
      // boneNames is upper-cased, so the name has to be too. A bone the skeleton does not have is
      // left out.
      qzWideUpper(bone);
      const int32_t index = parse->body->BoneIndex(bone);
      if (index >= 0) record.damageBones.push_back(index);
    }
  }
}

void qzPlayerBody::LoadMove(const qzWideString& fileName, std::vector<qzMoveRecord*>& list) {
  // A file is parsed once; later requests share its record.
  const auto known = moveTable.find(fileName);
  if (known != moveTable.end()) {
    list.push_back(known->second.get());
    return;
  }
  std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(fileName));
  if (stream->Size() < 0) return;
  // The table ends combos that loop, but not a long chain of different files, so this bounds the
  // recursion. It comes after the lookup, so a move already known is linked at any depth.
  if (comboDepth_ >= kMaxComboDepth) {
    LogWarning(g_logHub, "qzPlayerBody: %s is more than %d move files deep in combos and is not loaded", fileName,
               kMaxComboDepth);
    return;
  }
  auto owned = std::make_unique<qzMoveRecord>();
  qzMoveRecord* record = owned.get();
  list.push_back(record);
  // Registered before parsing, so that a combo leading back here finds the record instead of
  // loading the file again. If A names B and B names A, each lists the other: combos can form a
  // cycle, and code that follows them must allow for it.
  moveTable[fileName] = std::move(owned);

  std::string bytes(static_cast<size_t>(stream->Size()), '\0');
  // Trims the buffer to what was really read; a negative result counts as nothing.
  bytes.resize(static_cast<size_t>(std::max(0, stream->Read(bytes.data(), stream->Size()))));
  // Closes the file before parsing, so a chain of combos does not hold a file open at each level.
  stream.reset();
  MoveParse parse{this, record};
  qzRefusal why;
  ++comboDepth_;
  const bool ok = qzXmlParse(bytes.data(), bytes.size(), &parse, OnMoveElement, why);
  --comboDepth_;
  // The record stays in the list and the table with whatever was filled in before the error.
  if (!ok) LogWarning(g_logHub, "qzPlayerBody: %s contains errors%s", fileName, why.Tail());
}
