// The skeleton's animation layers: registering animations, starting layers,
// stepping keys and fades, posing each layer bone by bone, blending the
// layers and turning the blend into skinning matrices and root motion.
#include <algorithm>
#include <cmath>
#include <functional>

#include "render/models/skeleton.h"

namespace {

// A degenerate clip (keys of almost no length) must not hold a frame for long.
constexpr int32_t kMaxKeySteps = 1 << 16;

float Weight01(const qzAnimationLayer& layer) { return Clamp(layer.weight, 0.0f, 1.0f); }

}  // namespace

void qzSkeleton::AddAnimation(qzAnimation* animation) {
  if (!animation) return;
  qzAnimationBinding binding;
  binding.animation = animation;
  binding.channelMap.assign(static_cast<size_t>(animation->ChannelCount()), nullptr);
  std::function<void(const qzBone&)> map = [&](const qzBone& bone) {
    const int32_t k = animation->FindChannel(bone.name);
    if (k >= 0) binding.channelMap[static_cast<size_t>(k)] = &bone;
    for (const qzBone& child : bone.children) map(child);
  };
  for (const qzBone& root : bones_->roots) map(root);
  bindings_.push_back(std::move(binding));
}

int32_t qzSkeleton::FindBinding(const qzAnimation* animation) const {
  for (size_t i = 0; i < bindings_.size(); ++i)
    if (bindings_[i].animation == animation) return static_cast<int32_t>(i);
  return -1;
}

int32_t qzSkeleton::ChannelOfBone(const qzAnimationBinding& binding, const qzBone* bone) const {
  for (size_t k = 0; k < binding.channelMap.size(); ++k)
    if (binding.channelMap[k] == bone) return static_cast<int32_t>(k);
  return -1;
}

void qzSkeleton::AddLayer(qzAnimationLayer layer, qzAnimation* animation, bool motionSetUp) {
  const int32_t b = FindBinding(animation);
  if (b < 0) return;
  layer.binding = b;
  layer.samples.assign(bones_->rest.size(), qzBoneSample());
  const qzBone* motionBone = bones_->motionBone;
  const int32_t k = motionBone ? ChannelOfBone(bindings_[static_cast<size_t>(b)], motionBone) : -1;
  if (motionSetUp && k >= 0) {
    qzVector3 first, last;
    animation->GetMotionRange(k, first, last);
    layer.passMotion = last - first;
    qzQuaternion unused;
    animation->Sample(k, 0, 0.0f, false, layer.motionStart, unused);
  }
  layers_.push_back(std::move(layer));
}

void qzSkeleton::PlayAnimation(qzAnimation* animation, float startTime, int32_t loops, float fadeIn, float speed) {
  qzAnimationLayer layer;
  layer.elapsed = layer.timeInKey = startTime;
  layer.loopsLeft = loops;
  layer.fadeInLeft = layer.fadeInTime = fadeIn;
  layer.speed = speed;
  AddLayer(std::move(layer), animation, true);
}

void qzSkeleton::PlayOnce(qzAnimation* animation, float fadeIn, float fadeOut, float speed) {
  qzAnimationLayer layer;
  layer.loopsLeft = 1;
  layer.fadeInLeft = layer.fadeInTime = fadeIn;
  layer.fadeOutLeft = layer.fadeOutTime = fadeOut;
  layer.fadeOutAtEnd = true;
  layer.speed = speed;
  AddLayer(std::move(layer), animation, false);
}

void qzSkeleton::SetBlend(const std::vector<qzBlendEntry>& entries) {
  layers_.clear();
  for (const qzBlendEntry& e : entries) {
    qzAnimationLayer layer;
    layer.elapsed = layer.timeInKey = e.time;
    layer.loopsLeft = 1;
    layer.fixedWeight = true;
    layer.weight = e.weight;
    AddLayer(std::move(layer), e.animation, true);
  }
}

void qzSkeleton::StepKeys(qzAnimationLayer& layer, const qzAnimation& animation) const {
  const int32_t last = animation.KeyCount() - 1;
  if (last < 0) return;
  for (int32_t steps = 0; layer.loopsLeft != 0 && steps < kMaxKeySteps; ++steps) {
    if (layer.key < 0 || layer.key > last) layer.key = 0;
    const float duration = animation.Key(layer.key).duration;
    // The last key is never stepped through: a layer on it holds it.
    if (layer.key == last || layer.timeInKey < duration) return;
    layer.timeInKey -= duration;
    if (++layer.key != last) continue;
    // A pass that takes no time would wrap forever: such a clip rests on its last key.
    if (animation.GetDuration(true) <= 0.0f) return;
    if (layer.loopsLeft != -1) --layer.loopsLeft;
    if (layer.loopsLeft == 0) return;
    layer.key = 0;
    layer.elapsed = 0.0f;
    layer.passesCompleted += 1.0f;
  }
}

void qzSkeleton::Advance(float dt) {
  for (qzAnimationLayer& layer : layers_) {
    const qzAnimation& animation = *bindings_[static_cast<size_t>(layer.binding)].animation;
    StepKeys(layer, animation);
    layer.elapsed += dt * layer.speed;
    layer.timeInKey += dt * layer.speed;
    if (layer.fixedWeight) continue;
    // Fades run on the frame time, not on the layer's speed.
    if (!layer.fadeOutAtEnd || layer.fadeInLeft > 0.0f) {
      layer.fadeInLeft = std::max(layer.fadeInLeft - dt, 0.0f);
      layer.weight = layer.fadeInTime == 0.0f ? 1.0f : 1.0f - layer.fadeInLeft / layer.fadeInTime;
    } else if (animation.GetDuration(false) - layer.elapsed < layer.fadeOutTime) {
      layer.fadeOutLeft = std::max(layer.fadeOutLeft - dt, 0.0f);
      layer.weight = layer.fadeOutTime == 0.0f ? 1.0f : layer.fadeOutLeft / layer.fadeOutTime;
    } else {
      layer.weight = 1.0f;
    }
  }

  // A layer that has fully faded in hides everything below it.
  for (size_t i = layers_.size(); i-- > 1;) {
    const qzAnimationLayer& layer = layers_[i];
    if (!layer.fixedWeight && !layer.fadeOutAtEnd && layer.fadeInLeft <= 0.0f) {
      layers_.erase(layers_.begin(), layers_.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  if (layers_.empty() || !bones_->motionBone) return;

  const qzBoneSample origin;
  rootMotionSum_ = qzVector3::Zero;
  for (qzAnimationLayer& layer : layers_) {
    if (rootMotion_) PoseMotionBone(layer);
    else PoseUnder(layer, *bones_->motionBone, origin);
    rootMotionSum_ = rootMotionSum_ + (layer.motionPosition - layer.motionStart) * Weight01(layer);
  }
  Blend();
}

void qzSkeleton::PoseMotionBone(qzAnimationLayer& layer) {
  const qzAnimationBinding& binding = bindings_[static_cast<size_t>(layer.binding)];
  qzBoneSample& s = layer.samples[static_cast<size_t>(bones_->motionBone->index)];
  const int32_t k = ChannelOfBone(binding, bones_->motionBone);
  if (k >= 0) binding.animation->Sample(k, layer.key, layer.timeInKey, false, layer.motionPosition, s.orientation);
  else s.orientation = qzQuaternion::Identity;
  // The bone's travel leaves as root motion, so its pose keeps only the
  // rotation, about the model's origin. Posing it at the shape position this
  // sample kept from the last step would feed that step's result back in:
  // the bone, and the whole figure with it, would climb by its rest height
  // at every step.
  s.matrix.FromQuaternionTranslation(s.orientation, qzVector3::Zero);
  ShapeFrame(*bones_->motionBone, s.matrix, s.position, s.orientation);
  layer.motionPosition = layer.motionPosition + layer.passMotion * layer.passesCompleted;
  for (const qzBone& child : bones_->motionBone->children) PoseUnder(layer, child, s);
}

void qzSkeleton::PoseUnder(qzAnimationLayer& layer, const qzBone& bone, const qzBoneSample& parent) {
  const qzAnimationBinding& binding = bindings_[static_cast<size_t>(layer.binding)];
  qzBoneSample& s = layer.samples[static_cast<size_t>(bone.index)];
  const int32_t k = ChannelOfBone(binding, &bone);
  if (k >= 0) {
    binding.animation->Sample(k, layer.key, layer.timeInKey, layer.loopsLeft != 0, s.position, s.orientation);
  } else {
    s.position = qzVector3::Zero;
    s.orientation = qzQuaternion::Identity;
  }
  qzMatrix local;
  local.FromQuaternionTranslation(s.orientation, s.position);
  s.matrix = local * parent.matrix;
  ShapeFrame(bone, s.matrix, s.position, s.orientation);
  for (const qzBone& child : bone.children) PoseUnder(layer, child, s);
}

void qzSkeleton::Blend() {
  const std::function<void(const qzBone&)> skin = [&](const qzBone& bone) {
    qzMatrix& m = boneMatrices_[static_cast<size_t>(bone.index)];
    qzQuaternion q;
    q.FromMatrix(m);
    m = SkinningMatrix(bone, qzVector3(m.m[3][0], m.m[3][1], m.m[3][2]), q);
    for (const qzBone& child : bone.children) skin(child);
  };
  for (size_t i = 0; i < boneMatrices_.size(); ++i) {
    qzVector3 p = layers_[0].samples[i].position;
    qzQuaternion q = layers_[0].samples[i].orientation;
    // The bottom layer's own weight does not enter the pose.
    for (size_t l = 1; l < layers_.size(); ++l) {
      const float w = Weight01(layers_[l]);
      const qzBoneSample& s = layers_[l].samples[i];
      p = p + (s.position - p) * w;
      q.Slerp(s.orientation, w, q);
    }
    boneMatrices_[i].FromQuaternionTranslation(q, p);
  }
  skin(*bones_->motionBone);
}

qzVector3 qzSkeleton::TakeRootMotion() {
  for (qzAnimationLayer& layer : layers_) layer.motionStart = layer.motionPosition;
  return rootMotionSum_;
}

qzAnimation* qzSkeleton::GetCurrentAnimation() const {
  return layers_.empty() ? nullptr : bindings_[static_cast<size_t>(layers_.back().binding)].animation;
}

float qzSkeleton::GetCurrentAnimationTime() const { return layers_.empty() ? 0.0f : layers_.back().elapsed; }
