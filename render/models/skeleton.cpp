// Reading ".QZSK" skeletons, bone look-up and transforms, the bone shape
// frames that layers blend on, and the sphere tests.
#include "render/models/skeleton.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "render/models/mesh.h"
#include "render/models/mesh_file.h"
#include "render/shaders/shader_params.h"

namespace {

// Builds a bone tree from a stream, fixes each bone's rest frame and draws meshes with the posed
// matrices. Read works on a private Bones record: ReadBone makes the tree, IndexBones fills the
// rest frames, MeasureRestBox spans heads and tails, and only a record that passed goes into
// bones_, which other skeletons may share. Posing code uses ShapeFrame to turn a matrix into a
// centre and orientation that can be blended, and SkinningMatrix to turn the blend back into a
// matrix. Draw combines those with the model matrix in one palette shared by the whole program.
constexpr int32_t kSkeletonFileType = 4;

// The skinning shaders' bone matrix names, formatted once: every figure
// binds all of them to each of its meshes.
const qzWideString& WorldArrayName(int32_t bone) {
  static const std::vector<qzWideString> names = [] {
    std::vector<qzWideString> all(kMaxBones);
    for (int32_t i = 0; i < kMaxBones; ++i) qzFormat(all[static_cast<size_t>(i)], "WorldArray[%d]", i);
    return all;
  }();
  return names[static_cast<size_t>(bone)];
}

// One palette for every skeleton: it holds the matrices of the skeleton
// being drawn, and drawing allocates nothing.
qzMatrix* PaletteStorage() {
  // The next Draw of another skeleton overwrites these matrices, so a pointer from Palette()
  // describes only the latest draw. Slots past that skeleton's bone count keep older values.
  static qzMatrix palette[kMaxBones];
  return palette;
}

}  // namespace

// Parents come before their children, the order in which ReadBone reads them; IndexBones relies on
// that to pair bones with indexAt. The visitor cannot stop the walk, so callers that are done
// early ignore the remaining visits.
void ForEachBone(const qzBone& bone, const std::function<void(const qzBone&)>& visit) {
  visit(bone);
  for (const qzBone& child : bone.children) ForEachBone(child, visit);
}

bool qzSphere::Contains(const qzVector3& point) const {
  const qzVector3 d = point - centre;
  // Comparing squares avoids a square root: with radius 2, a point 2 away gives 4 <= 4 and counts
  // as inside.
  return Dot(d, d) <= radius * radius;
}

bool qzSphere::Intersects(const qzSphere& other) const {
  const qzVector3 d = other.centre - centre;
  const float r = radius + other.radius;
  return Dot(d, d) <= r * r;
}

qzSkeleton::qzSkeleton(const qzWideString& fileName, qzSkinnableMesh* mesh) : mesh_(mesh) {
  if (mesh) BindWorldArray(mesh);
  std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(fileName));
  Read(*stream, fileName);
}

qzSkeleton::qzSkeleton(const qzSkeleton& sameBones, qzSkinnableMesh* mesh)
    : mesh_(mesh), bones_(sameBones.bones_), rootMotion_(sameBones.bones_->read) {
  if (mesh) BindWorldArray(mesh);
  // Identity matrices leave vertices at rest until the first Advance poses them. Bindings and
  // layers are not taken over, so animations have to be registered here again.
  boneMatrices_.assign(bones_->rest.size(), qzMatrix::Identity);
}

qzSkeleton::~qzSkeleton() = default;

// bones_ starts with this record and Read falls back to it, so the other methods dereference
// bones_ without a null test.
const std::shared_ptr<const qzSkeleton::Bones>& qzSkeleton::EmptyBones() {
  // Held to the end of the program: skeletons kept by statics outlive every
  // other static.
  static const auto* empty = new std::shared_ptr<const Bones>(std::make_shared<Bones>());
  return *empty;
}

void qzSkeleton::BindWorldArray(qzShaderParams* block) {
  worldArrayBlock_ = block;
  for (int32_t i = 0; i < kMaxBones; ++i)
    worldArray_[i] = block ? block->AddVariable(WorldArrayName(i), qzShaderMatrix, false) : -1;
}

const qzMatrix* qzSkeleton::Palette() { return PaletteStorage(); }

void qzSkeleton::SetSecondMesh(qzSkinnableMesh* mesh) {
  secondMesh_ = mesh;
  if (!mesh) return;
  // Variable names are interned program-wide: the second block's IDs are
  // the ones the first block got.
  for (int32_t i = 0; i < kMaxBones; ++i) worldArray_[i] = mesh->AddVariable(WorldArrayName(i), qzShaderMatrix, false);
}

uint32_t qzSkeleton::Draw(const qzMatrix& model, int32_t pass, int32_t styleId, bool second) {
  qzSkinnableMesh* mesh = second && secondMesh_ ? secondMesh_ : mesh_;
  if (!mesh) return 0;
  const uint32_t mask = mesh->SelectStyle(styleId);
  // A style without this pass returns before the palette is touched; the caller still gets the
  // mask to see which passes the style has.
  if (!(mask & PassBit(pass))) return mask;
  // The block of the mesh drawn takes the palette.
  qzShaderParams* block = mesh == secondMesh_ ? secondMesh_ : worldArrayBlock_;
  qzMatrix* palette = PaletteStorage();
  const int32_t count = std::min(BoneCount(), kMaxBones);
  for (int32_t i = 0; i < count; ++i) {
    // Vectors are rows here, so the left factor applies first: the bone moves the vertex in model
    // space, then the model matrix places it.
    palette[i] = boneMatrices_[static_cast<size_t>(i)] * model;
    if (!mesh->CpuSkinning()) palette[i].Transpose(palette[i]);
    if (block) block->SetMatrix(worldArray_[i], &palette[i].m[0][0]);
  }
  mesh->DrawWithMatrices(palette, pass, styleId);
  return mask;
}

bool qzSkeleton::ReadBone(qzReadStream& s, int32_t version, const qzBone* parent, qzBone& bone,
                          std::vector<int32_t>& indexAt) {
  // The palette holds kMaxBones matrices; a skeleton may not have more bones.
  const int32_t counter = static_cast<int32_t>(indexAt.size());
  const int32_t boneAt = s.Tell();
  if (counter >= kMaxBones) return s.RefuseAt(boneAt, "the skeleton has more than %d bones", kMaxBones);
  bone.name = s.ReadString();
  if (version >= 2) {
    bone.head = s.ReadVector();
    bone.tail = s.ReadVector();
    if (version >= 3) bone.third = s.ReadVector();
    indexAt.push_back(s.Tell());
    bone.index = s.ReadInt();
    if (version >= 4) {
      bone.shapeCentre = s.ReadVector();
      bone.shapeSize = s.ReadVector();
    }
  } else {
    indexAt.push_back(boneAt);  // numbered in reading order
    bone.index = counter;
  }
  const int lines = version < 2 ? 1 : version == 2 ? 2 : version == 3 ? 1 : 0;
  for (int i = 0; i < lines; ++i) ConsolePrintf(g_logHub, "Update your AM exporter");
  // The parent's tail is already known, because a bone's own fields are read before its children.
  if (parent) bone.parentOffset = bone.head - parent->tail;

  const int32_t childCount = s.ReadInt();
  if (s.Overrun()) return false;
  // The count is checked before anything is allocated for it. With 98 bones read, this one
  // included, at most 2 children pass. Siblings still to be read are not counted here; the check
  // at the top of ReadBone catches a total that grows past the limit.
  const int32_t room = kMaxBones - static_cast<int32_t>(indexAt.size());
  if (childCount < 0 || childCount > room)
    return s.Refuse("bone \"%s\" has %d children, outside 0 to the %d bones left", bone.name, childCount, room);
  // The array gets its full size before the recursion, so the bones stay where they are while
  // pointers to them are handed down.
  bone.children.Assign(childCount, qzBone());
  for (qzBone& child : bone.children)
    if (!ReadBone(s, version, &bone, child, indexAt)) return false;
  return true;
}

// The old bones are dropped first, so any refusal below leaves a skeleton with no bones and no
// matrices.
bool qzSkeleton::Read(qzReadStream& s, const qzWideString& name) {
  // Skeletons that share the bones read before keep them; this one reads anew.
  bones_ = EmptyBones();
  boneMatrices_.clear();
  rootMotion_ = false;

  if (!s.ReadTag("QZ2", 10)) {
    LogWarning(g_logHub, "%s is not a valid skeleton%s", name, s.Why());
    return false;
  }
  s.ReadInt();
  const int32_t type = s.ReadInt();
  if (type != kSkeletonFileType) {
    s.Refuse("the file type is %d, a skeleton's is %d", type, kSkeletonFileType);
    LogWarning(g_logHub, "%s is not a skeleton%s", name, s.Why());
    return false;
  }
  const int32_t version = s.ReadInt();
  // Files from version 2 on hold one more integer here; it is read only to reach the root count.
  if (version >= 2) s.ReadInt();

  const int32_t rootCount = s.ReadInt();
  bool ok = !s.Overrun();
  if (ok && (rootCount < 0 || rootCount > kMaxBones))
    ok = s.Refuse("the root count %d is outside 0 to %d", rootCount, kMaxBones);
  // Where each bone's index is, in reading order, to say which one lies.
  std::vector<int32_t> indexAt;
  auto bones = std::make_shared<Bones>();
  if (ok) bones->roots.Assign(rootCount, qzBone());
  for (int32_t i = 0; ok && i < rootCount; ++i) {
    ok = ReadBone(s, version, nullptr, bones->roots[i], indexAt) && !s.Overrun();
    // The last root decides: its first child tops the animated subtree.
    if (ok) bones->motionBone = bones->roots[i].children.count > 0 ? &bones->roots[i].children[0] : nullptr;
  }
  // Needs the finished tree, since the rest frames keep pointers to its bones.
  ok = ok && IndexBones(s, indexAt, *bones);
  if (!ok) {
    LogWarning(g_logHub, "%s is not a valid skeleton%s", name, s.Why());
    return false;
  }
  MeasureRestBox(*bones);
  bones->read = true;
  boneMatrices_.assign(bones->rest.size(), qzMatrix::Identity);
  rootMotion_ = true;
  // Only the owning pointer moves; the record stays in place, so motionBone and the rest frames'
  // bone pointers remain valid.
  bones_ = std::move(bones);
  return true;
}

void qzSkeleton::MeasureRestBox(Bones& bones) {
  qzVector3 low, high;
  bool any = false;
  bool finite = true;
  const auto widen = [&](const qzVector3& p) {
    // Tracked apart from the box because std::min and std::max with the new value second keep the
    // old value when the new one is NaN, which would hide it.
    finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    if (!any) {
      low = high = p;
      any = true;
      return;
    }
    low = qzVector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
    high = qzVector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
  };
  for (const qzBone& root : bones.roots)
    ForEachBone(root, [&](const qzBone& bone) {
      widen(bone.head);
      widen(bone.tail);
    });
  // A point that is not a number makes the whole box none, for owners to refuse.
  const float none = finite ? 1.0f : std::numeric_limits<float>::quiet_NaN();
  // For heads and tails between y = 0 and y = 1.8 the centre's y is 0.9 and the half extent 0.9.
  bones.restBox.centre = (low + high) * 0.5f * none;
  bones.restBox.halfExtents = (high - low) * 0.5f * none;
}

// Every bone index must name its own slot, 0 to bone count - 1, once.
// Bones are visited in reading order, which indexAt follows.
bool qzSkeleton::IndexBones(qzReadStream& s, const std::vector<int32_t>& indexAt, Bones& bones) {
  std::vector<RestFrame>& rest = bones.rest;
  int32_t total = 0;
  for (const qzBone& root : bones.roots) total += CountBones(root);
  rest.assign(static_cast<size_t>(total), RestFrame());
  bool ok = true;
  size_t visited = 0;
  for (const qzBone& root : bones.roots) {
    ForEachBone(root, [&](const qzBone& bone) {
      const int32_t at = visited < indexAt.size() ? indexAt[visited] : -1;
      ++visited;
      // Keeps the first refusal as the reported one, as the walk goes on to the end.
      if (!ok) return;
      if (bone.index < 0 || bone.index >= total) {
        ok = s.RefuseAt(at, "bone \"%s\" has the index %d, outside 0 to %d", bone.name, bone.index, total - 1);
        return;
      }
      // A filled bone pointer marks the slot as taken. With three bones indexed 0, 2, 2 the third
      // is refused; if none is, distinct indices within range leave no slot empty.
      if (const qzBone* other = rest[static_cast<size_t>(bone.index)].bone) {
        ok = s.RefuseAt(at, "bone \"%s\" has the index %d of bone \"%s\"", bone.name, bone.index, other->name);
        return;
      }
      RestFrame& r = rest[static_cast<size_t>(bone.index)];
      r.bone = &bone;
      qzVector3 d = bone.tail - bone.head;
      d.Normalize();
      qzMatrix::FromForward(d, r.shapeBasis);
      qzQuaternion q;
      q.FromMatrix(r.shapeBasis);
      q.Conjugate(r.inverseBasis);
      // A shape centre is given along the bone's axes, so it is only rotated into model space,
      // with no head or tail added. Without a shape size the midpoint serves: head (0, 1, 0) and
      // tail (0, 2, 0) give (0, 1.5, 0).
      r.centre = bone.shapeSize != qzVector3::Zero ? bone.shapeCentre.TransformNormal(r.shapeBasis)
                                                   : (bone.head + bone.tail) * 0.5f;
    });
  }
  return ok;
}

int32_t qzSkeleton::CountBones(const qzBone& bone) {
  int32_t n = 1;
  for (const qzBone& child : bone.children) n += CountBones(child);
  return n;
}

// Searches from the motion bone down, so the roots themselves are not found. Case is ignored, and
// of equal names the first in depth-first order wins.
const qzBone* qzSkeleton::FindBone(const qzWideString& name) const {
  const qzBone* motionBone = bones_->motionBone;
  if (!motionBone) return nullptr;
  qzWideString wanted = name;
  qzWideUpper(wanted);
  const qzBone* found = nullptr;
  ForEachBone(*motionBone, [&](const qzBone& bone) {
    if (found) return;
    qzWideString upper = bone.name;
    qzWideUpper(upper);
    if (upper == wanted) found = &bone;
  });
  return found;
}

void qzSkeleton::TransformByBone(const qzBone* bone, qzVector3& point, qzVector3& direction) const {
  if (!bone) return;
  const qzMatrix& m = BoneMatrix(bone->index);
  point = point.Transform(m);
  // Directions take the rotation without the translation.
  direction = direction.TransformNormal(m);
}

void qzSkeleton::TransformPointByBone(const qzBone* bone, qzVector3& point) const {
  if (bone) point = point.Transform(BoneMatrix(bone->index));
}

// Gives the bone's shape centre and orientation after m has moved the rest pose. Layers are
// blended in this form, bone by bone.
void qzSkeleton::ShapeFrame(const qzBone& bone, const qzMatrix& m, qzVector3& position,
                            qzQuaternion& orientation) const {
  const RestFrame& r = bones_->rest[static_cast<size_t>(bone.index)];
  position = r.centre.Transform(m);
  qzMatrix rotation;
  r.shapeBasis.MultiplyRotation(m, rotation);
  orientation.FromMatrix(rotation);
}

// Reverses ShapeFrame: given the centre and orientation that a rigid m produced, it returns m.
qzMatrix qzSkeleton::SkinningMatrix(const qzBone& bone, const qzVector3& p, const qzQuaternion& q) const {
  const RestFrame& r = bones_->rest[static_cast<size_t>(bone.index)];
  qzQuaternion delta;
  r.inverseBasis.Multiply(q, delta);  // undo the rest basis, then the posed one
  qzMatrix m;
  delta.ToMatrix(m);
  // The rotation turns about the model's origin and carries the rest centre along, so the
  // translation makes up the difference to p. With rest centre (0, 1, 0), p = (0, 3, 0) and a half
  // turn about z, the centre turns to (0, -1, 0) and t is (0, 4, 0), which lands it on p.
  const qzVector3 t = p - r.centre.TransformNormal(m);
  m.m[3][0] = t.x;
  m.m[3][1] = t.y;
  m.m[3][2] = t.z;
  m.m[3][3] = 1.0f;
  return m;
}
