/*
 * Creates, ages and frees the blood, fire, smoke and spark particles. CreateParticle makes a
 * record of the maker's own kind, and Adopt stamps the texture on it and runs that kind's Reset
 * for size, blend and starting values. Each Update lets the group take its step first, then fades
 * the live records by their own rule and frees those that have faded out. The makers cope without
 * a video or a session: the texture is then null, or the gravity zero.
 */
#include "effects/particles/particle_makers.h"

#include <algorithm>
#include <cmath>

#include "engine/maths/random.h"
#include "render/models/mesh.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

qzTexture* LoadEffectTexture(const qzWideString& name) {
  qzVideo* video = qzModelVideo();
  return video ? video->LoadTexture(name) : nullptr;
}

// The physics world's gravity, or none without a session.
qzVector3 WorldGravity() { return g_gameSession ? g_gameSession->World().Physics().GetGravity() : qzVector3(); }

// One sub-quad over the whole texture, square about the origin.
void AddWholeQuad(qzParticle& p, float half) {
  // The particle renderer doubles these offsets, so the drawn side is four times half: 0.625 gives
  // 2.5 units, 5 gives 20.
  p.quads.push_back({0.0f, 0.0f, 1.0f, 1.0f, -half, -half, 2.0f * half, 2.0f * half});
  p.UpdateRadius();
}

}  // namespace

qzParticleMaker::qzParticleMaker(const qzWideString& textureName) : texture_(LoadEffectTexture(textureName)) {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzParticleMaker, &qzParticleMaker::OnGameReset>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzParticleMaker, &qzParticleMaker::Render>));
}

qzParticleMaker::~qzParticleMaker() = default;

int32_t qzParticleMaker::OnGameReset(void*) {
  FreeAll();
  return 1;
}

int32_t qzParticleMaker::Render(void* data) {
  RenderParticleList(data, live_);
  return 1;
}

qzParticle* qzParticleMaker::Adopt(qzParticle* particle) {
  particle->texture = texture_.get();
  particle->Reset();
  return particle;
}

void qzBloodParticle::Reset() {
  qzParticle::Reset();
  AddWholeQuad(*this, 0.625f);
  life = 1.0f;
}

void qzFireParticle::Reset() {
  qzParticle::Reset();
  AddWholeQuad(*this, 5.0f);
  // The divisor is 2, 3 or 4, so alpha falls by 0.75, 0.5 or 0.375 per second.
  fadeRate = 1.5f / static_cast<float>(2 + qzRand() % 3);
  spin = static_cast<int8_t>(qzRand() % 20 - 10);
  blend = qzParticleBlendAdd;
}

void qzSmokeParticle::Reset() {
  qzParticle::Reset();
  AddWholeQuad(*this, 5.0f);
  growth = 0.0f;
}

void qzSparkParticle::Reset() {
  qzParticle::Reset();
  // s lies between 0.25 and 0.75, which draws a spark 0.5 to 1.5 units wide.
  const float s = 0.25f + 0.5f * RandomRange(0.0f, 1.0f);
  AddWholeQuad(*this, s * 0.5f);
  life = 1.0f;
  blend = qzParticleBlendAdd;
}

BloodMaker::BloodMaker() : qzParticleMaker(u"Blood.QZT") {
  SetGravity(WorldGravity() * 0.16666667f);
  qzDecalRenderer* decals = g_gameSession ? g_gameSession->DecalRenderer() : nullptr;
  splatTexture_.reset(LoadEffectTexture(u"BloodSplat.QZT"));
  splat_.texture = splatTexture_.get();
  if (decals) {
    splat_.shader = decals->LoadShader(u"qzDecal_Mod.QZS");
    decals->AddMaterial(&splat_);
  }
}

// The renderer was given the address of splat_, so it must drop it before the members are
// destroyed.
BloodMaker::~BloodMaker() { qzDecalRenderer::ForgetMaterial(&splat_); }

qzParticle* BloodMaker::CreateParticle() { return Adopt(new qzBloodParticle); }

void BloodMaker::Update(float dt) {
  qzParticleGroup::Update(dt);
  for (size_t i = 0; i < live_.size();) {
    // The cast holds because CreateParticle makes only this kind; the other makers rely on the
    // same pairing.
    auto& p = static_cast<qzBloodParticle&>(*live_[i]);
    p.life -= dt;
    // The root keeps blood dense until late: a life of 0.25 still shows alpha 0.5. The clamp keeps
    // a negative life out of sqrt.
    p.colour.a = std::sqrt(std::max(p.life, 0.0f));
    // The index advances only past a record that stays, because freeing one changes what sits at
    // i.
    if (p.life <= 0.0f) FreeAt(static_cast<int32_t>(i));
    else ++i;
  }
}

FireMaker::FireMaker() : qzParticleMaker(u"Fire.QZT") {}

qzParticle* FireMaker::CreateParticle() { return Adopt(new qzFireParticle); }

void FireMaker::Update(float dt) {
  qzParticleGroup::Update(dt);
  for (size_t i = 0; i < live_.size();) {
    auto& p = static_cast<qzFireParticle&>(*live_[i]);
    const float alpha = p.colour.a - p.fadeRate * dt;
    // Clamping to exactly zero is what lets the equality test below find a finished particle.
    p.colour.a = alpha > 0.0f ? alpha : 0.0f;
    p.angle += static_cast<float>(p.spin) * dt;
    if (p.colour.a == 0.0f) FreeAt(static_cast<int32_t>(i));
    else ++i;
  }
}

SmokeMaker::SmokeMaker(const qzWideString& textureName) : qzParticleMaker(textureName) {}

qzParticle* SmokeMaker::CreateParticle() {
  auto* p = new qzSmokeParticle;
  // Drawn once for the record's whole life, in this order.
  p->lifeScale = static_cast<uint8_t>(2 + qzRand() % 3);
  p->spin = static_cast<int8_t>(qzRand() % 20 - 10);
  return Adopt(p);
}

void SmokeMaker::Update(float dt) {
  qzParticleGroup::Update(dt);
  for (size_t i = 0; i < live_.size();) {
    auto& p = static_cast<qzSmokeParticle&>(*live_[i]);
    // A lifeScale of 2 loses 1.5 alpha per second, one of 4 only 0.75.
    p.colour.a -= dt * 3.0f / static_cast<float>(p.lifeScale);
    p.angle += static_cast<float>(p.spin) * dt;
    if (p.growth != 0.0f) {
      // Offsets and sizes scale by the same factor, so a quad centred on the origin stays centred.
      const float f = 1.0f + p.growth * dt;
      for (qzParticleSubQuad& q : p.quads) {
        q.x *= f;
        q.y *= f;
        q.width *= f;
        q.height *= f;
      }
    }
    if (p.colour.a <= 0.01f) FreeAt(static_cast<int32_t>(i));
    else ++i;
  }
}

SparkMaker::SparkMaker(const qzWideString& textureName) : qzParticleMaker(textureName) { SetGravity(WorldGravity()); }

qzParticle* SparkMaker::CreateParticle() { return Adopt(new qzSparkParticle); }

void SparkMaker::Update(float dt) {
  qzParticleGroup::Update(dt);
  for (size_t i = 0; i < live_.size();) {
    auto& p = static_cast<qzSparkParticle&>(*live_[i]);
    p.life -= dt;
    // The square of a life just below zero is positive again, so the test below goes by life, not
    // alpha.
    p.colour.a = p.life * p.life;
    if (p.life <= 0.0f) FreeAt(static_cast<int32_t>(i));
    else ++i;
  }
}
