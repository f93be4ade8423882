/*
 * Makes a list of frames behave as one texture: queries are passed to the current frame, and
 * Advance picks that frame from the elapsed time. Clones share ownership of the frames but keep
 * their own time and position.
 */
#include "effects/explosions/animated_texture.h"

qzAnimatedTexture::qzAnimatedTexture() : qzTexture(qzTextureKind2D) {}

qzAnimatedTexture::~qzAnimatedTexture() = default;

qzTexture* qzAnimatedTexture::Current() const {
  if (frames.empty()) return nullptr;
  // An index out of range is clamped: a negative one shows the first frame, one too large the
  // last.
  const size_t index = frame < 0 ? 0 : static_cast<size_t>(frame);
  return frames[index < frames.size() ? index : frames.size() - 1];
}

qzTexture* qzAnimatedTexture::Resolve() {
  qzTexture* current = Current();
  return current ? current->Resolve() : this;
}

float qzAnimatedTexture::GetWidth() const { return Current() ? Current()->GetWidth() : 0.0f; }
float qzAnimatedTexture::GetHeight() const { return Current() ? Current()->GetHeight() : 0.0f; }
float qzAnimatedTexture::GetImageWidth() const { return Current() ? Current()->GetImageWidth() : 0.0f; }
float qzAnimatedTexture::GetImageHeight() const { return Current() ? Current()->GetImageHeight() : 0.0f; }
int32_t qzAnimatedTexture::GetLevelCount() const { return Current() ? Current()->GetLevelCount() : 1; }
int32_t qzAnimatedTexture::GetFormat() const { return Current() ? Current()->GetFormat() : 13; }
sysVideoTexture* qzAnimatedTexture::DeviceTexture() const { return Current() ? Current()->DeviceTexture() : nullptr; }

qzAnimationFrames::~qzAnimationFrames() {
  for (qzTexture* texture : textures) delete texture;
}

qzExplosionAnimation::qzExplosionAnimation(std::shared_ptr<qzAnimationFrames> shared) : shared_(std::move(shared)) {
  // These are plain pointers; shared_ is what keeps the textures alive behind them.
  if (shared_) frames = shared_->textures;
  rate = 20.0f;
  // Ten frames at 20 per second last 0.5 seconds.
  duration = static_cast<float>(frames.size()) / rate;
}

qzTexture* qzExplosionAnimation::Clone() {
  auto* copy = new qzExplosionAnimation(shared_);
  copy->rate = rate;
  copy->duration = duration;
  copy->offsetX = offsetX;
  copy->offsetY = offsetY;
  return copy;
}

void qzExplosionAnimation::Advance(float dt) {
  time += dt;
  const int32_t count = static_cast<int32_t>(frames.size());
  const float at = time * rate;
  // Far past the end (or not a number) counts as past the end.
  int32_t next = at < 1e9f ? (at > 0.0f ? static_cast<int32_t>(at) : 0) : count + 1;
  if (next >= count) {
    // With ten frames, the last one is held from 0.5 seconds, and finished is set only once time *
    // rate reaches 11, at 0.55 seconds.
    if (next > count) finished = 1;
    next = count - 1;
  }
  // An empty list makes next -1, which becomes 0 here.
  frame = next < 0 ? 0 : next;
}
