/*
 * Runs the fireball flashes as a group of particles. CreateParticle makes a flash with a default
 * additive quad, Show hands it the animation it will own, and SetFlashSize swaps the quad for one
 * of the wanted size. Update then advances the animations and frees flashes that are done, and
 * Render draws what is left in the live list.
 */
#include "effects/explosions/explosion_maker.h"

#include "world/session/frame_messages.h"

void qzFlashParticle::Reset() {
  qzParticle::Reset();
  quads.push_back({0.0f, 0.0f, 1.0f, 1.0f, -50.0f, -50.0f, 100.0f, 100.0f});
  blend = qzParticleBlendAdd;
  UpdateRadius();
}

// The particle's texture is a plain pointer to the animation owned here, so both must change
// together or it would point at a freed animation.
void qzFlashParticle::Show(qzExplosionAnimation* animation) {
  animation_.reset(animation);
  texture = animation;
}

qzExplosionMaker::qzExplosionMaker() {
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzExplosionMaker, &qzExplosionMaker::Render>));
}

qzExplosionMaker::~qzExplosionMaker() = default;

qzParticle* qzExplosionMaker::CreateParticle() {
  auto* p = new qzFlashParticle;
  p->Reset();
  return p;
}

// A flash without an animation is freed here too, so Show has to be called before the next update.
void qzExplosionMaker::Update(float dt) {
  qzParticleGroup::Update(dt);
  for (size_t i = 0; i < live_.size();) {
    auto* flash = static_cast<qzFlashParticle*>(live_[i].get());
    qzExplosionAnimation* animation = flash->Animation();
    if (animation) animation->Advance(dt);
    // Freeing moves the next particle into this place; it is still advanced.
    if (!animation || animation->finished) {
      FreeAt(static_cast<int32_t>(i));
      continue;
    }
    ++i;
  }
}

int32_t qzExplosionMaker::Render(void* data) {
  RenderParticleList(data, live_);
  return 1;
}

void qzExplosionMaker::SetFlashSize(qzParticle* particle, float size) {
  if (!particle) return;
  float offsetX = 0.0f, offsetY = 0.0f;
  if (auto* animation = dynamic_cast<qzExplosionAnimation*>(particle->texture)) {
    offsetX = animation->offsetX;
    offsetY = animation->offsetY;
  }
  // The qualified call skips the flash's own Reset, which would add its 100 x 100 quad beside this
  // one. With size 100 and offsets 0.078125 and -0.1796875 the quad starts at -42.1875, -67.96875.
  particle->qzParticle::Reset();
  particle->quads.push_back(
      {0.0f, 0.0f, 1.0f, 1.0f, -size * 0.5f + size * offsetX, -size * 0.5f + size * offsetY, size, size});
  particle->blend = qzParticleBlendAdd;
  particle->UpdateRadius();
}
