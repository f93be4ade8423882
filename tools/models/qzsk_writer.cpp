/*
 * Writes a forest of bones depth first, with the version fixing which fields every bone carries.
 */
#include "tools/models/qzsk_writer.h"

#include "tools/models/byte_writer.h"

namespace {

// Recurses parent first; the child count is what lets a reader rebuild the tree. The version
// checks build on each other, so version 3 has three vectors and an index but no shape.
void WriteBone(qzByteWriter& w, const qzBone& bone, int32_t version) {
  w.String(bone.name);
  if (version >= 2) {
    w.Vector(bone.head);
    w.Vector(bone.tail);
    if (version >= 3) w.Vector(bone.third);
    w.Int(bone.index);
    if (version >= 4) {
      w.Vector(bone.shapeCentre);
      w.Vector(bone.shapeSize);
    }
  }
  w.Int(bone.children.count);
  for (const qzBone& child : bone.children) WriteBone(w, child, version);
}

}  // namespace

std::vector<uint8_t> WriteSkeletonFile(const std::vector<qzBone>& roots, int32_t version) {
  qzByteWriter w;
  w.Magic();
  w.Int(0);
  w.Int(4);  // a skeleton
  w.Int(version);
  if (version >= 2) w.Int(0);
  w.Int(static_cast<int32_t>(roots.size()));
  for (const qzBone& root : roots) WriteBone(w, root, version);
  return w.Bytes();
}
