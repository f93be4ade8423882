// Multi-frame textures: qzAnimatedTexture answers every texture query with
// its current frame, and qzExplosionAnimation, the fireball flash of the
// explosion types, steps through its frames at a frame rate and can be
// cloned so that each flash runs its own copy over shared frames.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/video/texture.h"

class qzAnimatedTexture : public qzTexture {
 public:
  qzAnimatedTexture();
  // Frees the list, not the frames.
  ~qzAnimatedTexture() override;

  qzTexture* Resolve() override;
  float GetWidth() const override;
  float GetHeight() const override;
  float GetImageWidth() const override;
  float GetImageHeight() const override;
  int32_t GetLevelCount() const override;
  int32_t GetFormat() const override;
  sysVideoTexture* DeviceTexture() const override;

  // The frame shown, or null without frames.
  qzTexture* Current() const;

  std::vector<qzTexture*> frames;
  int32_t frame = 0;
  float rate = 30.0f;  // frames per second
};

// The frames an animation and its clones show; freed with the last of them.
struct qzAnimationFrames {
  qzAnimationFrames() = default;
  qzAnimationFrames(const qzAnimationFrames&) = delete;
  qzAnimationFrames& operator=(const qzAnimationFrames&) = delete;
  ~qzAnimationFrames();
  std::vector<qzTexture*> textures;
};

class qzExplosionAnimation : public qzAnimatedTexture {
 public:
  // Over the frames, which stay alive while any clone shows them.
  explicit qzExplosionAnimation(std::shared_ptr<qzAnimationFrames> frames);

  // A new animation over the same frames from its start.
  qzTexture* Clone() override;
  // Time moves on; past the last frame it stays there one update more and
  // then reports itself finished.
  virtual void Advance(float dt);

  float time = 0.0f;
  float duration = 0.0f;
  uint8_t finished = 0;
  float offsetX = 0.0f;  // centre offset, in units of the quad size
  float offsetY = 0.0f;

 private:
  std::shared_ptr<qzAnimationFrames> shared_;
};
