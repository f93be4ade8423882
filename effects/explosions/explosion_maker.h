// The explosion maker: the particle group of the fireball flashes. Each flash
// shows its own clone of an explosion animation, advanced every update and
// freed once the animation has shown its last frame.
#pragma once

#include <cstdint>
#include <memory>

#include "effects/explosions/animated_texture.h"
#include "effects/particles/particle.h"

// A flash owns the animation it shows; a new one frees the old.
struct qzFlashParticle : qzParticle {
  void Reset() override;
  void Show(qzExplosionAnimation* animation);
  qzExplosionAnimation* Animation() const { return animation_.get(); }

 private:
  std::unique_ptr<qzExplosionAnimation> animation_;
};

class qzExplosionMaker : public qzParticleGroup {
  QZ_DECLARE_TYPE(qzExplosionMaker)
  QZ_DECLARE_DISPATCH(qzExplosionMaker, qzParticleGroup)

 public:
  qzExplosionMaker();
  ~qzExplosionMaker() override;

  void Update(float dt) override;
  qzParticle* CreateParticle() override;
  virtual int32_t Render(void* data);

  // One size x size sub-quad moved by the animation's centre offsets,
  // additive, with its radius updated.
  static void SetFlashSize(qzParticle* particle, float size);
};
