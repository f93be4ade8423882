// qzSkeleton: the bone tree of an animated model read from a ".QZSK" file,
// the animations registered with it, the layers that play and blend them,
// and the skinning matrices they produce; also the sphere tests (qzSphere).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/maths/array.h"
#include "engine/maths/matrix.h"
#include "engine/maths/small_types.h"
#include "render/models/animation.h"

class qzReadStream;
class qzShaderParams;
class qzSkinnableMesh;

struct qzBone {
  qzWideString name;
  int32_t index = 0;  // slot in the bone matrices and in every layer's samples
  qzVector3 head;     // rest pose, model space
  qzVector3 tail;
  qzVector3 third;
  qzVector3 parentOffset;  // head - the parent's tail; zero for a root
  qzArray<qzBone> children;
  qzVector3 shapeCentre;
  qzVector3 shapeSize;
};

// Visits the bone, then each of its children with theirs, depth first.
void ForEachBone(const qzBone& bone, const std::function<void(const qzBone&)>& visit);

struct qzSphere {
  qzVector3 centre;
  float radius = 0.0f;

  // Points on the surface are inside; spheres that just touch intersect.
  bool Contains(const qzVector3& point) const;
  bool Intersects(const qzSphere& other) const;
};

struct qzBoneSample {
  qzVector3 position;  // the bone shape's posed centre
  qzQuaternion orientation;
  qzMatrix matrix;
};

struct qzAnimationBinding {
  qzAnimation* animation = nullptr;       // not owned
  std::vector<const qzBone*> channelMap;  // per channel, null without a bone of its name
};

struct qzAnimationLayer {
  int32_t key = 0;
  float elapsed = 0.0f;
  float timeInKey = 0.0f;
  float passesCompleted = 0.0f;
  qzVector3 passMotion;
  qzVector3 motionPosition;
  qzVector3 motionStart;
  int32_t loopsLeft = 0;              // -1 plays without end
  int32_t binding = 0;                // index into the skeleton's bindings
  std::vector<qzBoneSample> samples;  // by bone index
  bool fadeOutAtEnd = false;
  bool fixedWeight = false;
  float fadeInLeft = 0.0f;
  float fadeInTime = 0.0f;
  float fadeOutLeft = 0.0f;
  float fadeOutTime = 0.0f;
  float weight = 0.0f;
  float speed = 0.0f;
};

// One still pose of a blend list.
struct qzBlendEntry {
  qzAnimation* animation = nullptr;
  float time = 0.0f;
  float weight = 0.0f;
};

class qzSkeleton {
 public:
  // Binds the "WorldArray[%d]" variables when a mesh block is given, then
  // reads the file; a refused file leaves a skeleton without bones.
  qzSkeleton(const qzWideString& fileName, qzSkinnableMesh* mesh);
  // A skeleton over the bones another one read, which both share: its own
  // pose, clips and layers, no file read. Figures of one kind read their
  // file once this way.
  qzSkeleton(const qzSkeleton& sameBones, qzSkinnableMesh* mesh);
  qzSkeleton(const qzSkeleton&) = delete;
  qzSkeleton& operator=(const qzSkeleton&) = delete;
  ~qzSkeleton();

  // Adds "WorldArray[0]" to "[99]" to the block and keeps their IDs.
  void BindWorldArray(qzShaderParams* block);
  // Poses the palette (bone matrix x model matrix, transposed unless the mesh
  // skins on the processor), sets the WorldArray variables and draws the
  // mesh (the second mesh when asked and there is one); returns the mesh's
  // pass mask for the style.
  uint32_t Draw(const qzMatrix& model, int32_t pass, int32_t styleId, bool second = false);
  // A second body over the same bones (a pedestrian's other clothes): its
  // block gets the WorldArray variables too. Null forgets it.
  void SetSecondMesh(qzSkinnableMesh* mesh);
  qzSkinnableMesh* SecondMesh() const { return secondMesh_; }
  // The palette the last draw posed (kMaxBones matrices).
  static const qzMatrix* Palette();

  // Reads a skeleton from the stream, naming name in the log.
  bool Read(qzReadStream& stream, const qzWideString& name);

  const qzBone* FindBone(const qzWideString& name) const;
  void TransformByBone(const qzBone* bone, qzVector3& point, qzVector3& direction) const;
  void TransformPointByBone(const qzBone* bone, qzVector3& point) const;
  static int32_t CountBones(const qzBone& bone);

  // Animations must be registered before they play; unregistered ones are ignored.
  void AddAnimation(qzAnimation* animation);
  void PlayAnimation(qzAnimation* animation, float startTime, int32_t loops, float fadeIn, float speed);
  void PlayOnce(qzAnimation* animation, float fadeIn, float fadeOut, float speed);
  void SetBlend(const std::vector<qzBlendEntry>& entries);
  void Advance(float dt);
  // The motion of the last Advance; later calls return the same until the next Advance.
  qzVector3 TakeRootMotion();
  qzAnimation* GetCurrentAnimation() const;
  float GetCurrentAnimationTime() const;

  int32_t BoneCount() const { return static_cast<int32_t>(boneMatrices_.size()); }
  const qzMatrix& BoneMatrix(int32_t index) const { return boneMatrices_[static_cast<size_t>(index)]; }
  // Poses one bone from outside (a rag doll's body); the next Advance poses it again.
  void SetBoneMatrix(int32_t index, const qzMatrix& m) { boneMatrices_[static_cast<size_t>(index)] = m; }
  const qzArray<qzBone>& Roots() const { return bones_->roots; }
  const qzBone* MotionBone() const { return bones_->motionBone; }
  const std::vector<qzAnimationLayer>& Layers() const { return layers_; }
  bool RootMotionEnabled() const { return rootMotion_; }
  // The box round every bone's head and tail at rest: its centre's height
  // and its half sizes (0 without bones). Owners stand and size figures by it.
  float BaseHeight() const { return bones_->restBox.centre.y; }
  qzVector3 BoundingHalfExtents() const { return bones_->restBox.halfExtents; }
  void SetRootMotionEnabled(bool on) { rootMotion_ = on; }

 private:
  // What posing needs of a bone's rest pose, fixed at load.
  struct RestFrame {
    qzMatrix shapeBasis;        // B: rows built from the bone's direction
    qzQuaternion inverseBasis;  // conjugate of B's rotation
    qzVector3 centre;           // the shape's rest centre
    const qzBone* bone = nullptr;
  };
  // What a read file gives, never changed after: the bone tree, each bone's
  // rest frame (by bone index), the top of the animated subtree and the rest
  // box. Shared by the skeletons made over it; the pointers point inside.
  struct Bones {
    qzArray<qzBone> roots;
    std::vector<RestFrame> rest;
    const qzBone* motionBone = nullptr;
    qzBox restBox;
    bool read = false;  // a whole file was read
  };

  // The bones of a skeleton that read none.
  static const std::shared_ptr<const Bones>& EmptyBones();
  static bool ReadBone(qzReadStream& s, int32_t version, const qzBone* parent, qzBone& bone,
                       std::vector<int32_t>& indexAt);
  static bool IndexBones(qzReadStream& s, const std::vector<int32_t>& indexAt, Bones& bones);
  static void MeasureRestBox(Bones& bones);
  void ShapeFrame(const qzBone& bone, const qzMatrix& m, qzVector3& position, qzQuaternion& orientation) const;
  qzMatrix SkinningMatrix(const qzBone& bone, const qzVector3& p, const qzQuaternion& q) const;
  void AddLayer(qzAnimationLayer layer, qzAnimation* animation, bool motionSetUp);
  int32_t FindBinding(const qzAnimation* animation) const;
  int32_t ChannelOfBone(const qzAnimationBinding& binding, const qzBone* bone) const;
  void StepKeys(qzAnimationLayer& layer, const qzAnimation& animation) const;
  void PoseMotionBone(qzAnimationLayer& layer);
  void PoseUnder(qzAnimationLayer& layer, const qzBone& bone, const qzBoneSample& parent);
  void Blend();

  qzSkinnableMesh* mesh_ = nullptr;
  qzSkinnableMesh* secondMesh_ = nullptr;
  qzShaderParams* worldArrayBlock_ = nullptr;
  int32_t worldArray_[100] = {};
  std::shared_ptr<const Bones> bones_ = EmptyBones();
  std::vector<qzMatrix> boneMatrices_;
  std::vector<qzAnimationBinding> bindings_;
  std::vector<qzAnimationLayer> layers_;
  qzVector3 rootMotionSum_;
  bool rootMotion_ = false;
};
