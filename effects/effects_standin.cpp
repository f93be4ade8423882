// Temporary stand-in for the effects (see effects_standin.h).
#include "effects/effects_standin.h"

#include <algorithm>
#include <cmath>

#include "render/models/mesh.h"
#include "render/shaders/shader_instance.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "world/session/game_session.h"

int32_t qzDecalCount = 0;
int32_t qzDecalCapacity = 256;
float qzEffectCountdown = 0.0f;
std::vector<qzFireRecord> qzFire::created;

void qzDecal::Queue() {
  qzDecalRenderer* renderer = g_gameSession ? g_gameSession->DecalRenderer() : nullptr;
  if (!renderer) return;
  if (material) material->indices.push_back(static_cast<int32_t>(renderer->frameDecals.size()));
  renderer->frameDecals.push_back(*this);
}

qzDecalRenderer::qzDecalRenderer() = default;
qzDecalRenderer::~qzDecalRenderer() = default;

qzShaderInstance* qzDecalRenderer::LoadShader(const qzWideString& fileName) {
  qzVideo* video = qzModelVideo();
  qzShaderInstance* shader = video ? video->LoadShader(fileName) : nullptr;
  if (!shader) return nullptr;
  shader->SetParameterSource(this);
  shaders_.emplace_back(shader);
  return shader;
}

void qzDecalRenderer::AddMaterial(qzDecalMaterial* material) { materials.push_back(material); }

void qzDecalRenderer::ClearFrame() {
  ++frameClears;
  frameDecals.clear();
  for (qzDecalMaterial* m : materials) m->indices.clear();
}

void qzParticle::UpdateRadius() {
  float largest = 0.0f;
  for (const qzSubQuad& q : quads) {
    const float x = q.x + q.width;
    const float y = q.y + q.height;
    largest = std::max(largest, x * x + y * y);
  }
  radius = std::sqrt(largest);
}

qzParticleGroupImpl::qzParticleGroupImpl(qzTexture* t, int32_t blend) : texture(t), blendMode(blend) {}

qzParticleGroupImpl::~qzParticleGroupImpl() { delete texture; }

qzParticle* qzParticleGroupImpl::Allocate(int32_t) {
  particles.push_back(std::make_unique<qzParticle>());
  qzParticle* p = particles.back().get();
  p->texture = texture;
  p->blend = blendMode;
  return p;
}

void qzFire::Create(int32_t attacker, int32_t burning, const qzVector3& position, float lifetime, float damageRate) {
  created.push_back({attacker, burning, position, lifetime, damageRate});
}
