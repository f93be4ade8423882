#include "effects/particles/particle.h"

#include <algorithm>
#include <cmath>

#include "effects/particles/particle_renderer.h"
#include "render/video/texture.h"
#include "world/session/frame_messages.h"
#include "world/session/session_shared.h"

void qzParticle::Reset() {
  position = qzVector3();
  velocity = qzVector3();
  angle = 0.0f;
  radius = 0.0f;
  colour = qzColour{1.0f, 1.0f, 1.0f, 1.0f};
  blend = qzParticleBlendModulate;
  flags = static_cast<uint16_t>((flags | qzParticleMoving | qzParticleVisible | qzParticleFresh) &
                                ~(qzParticleStop | qzParticleOneFrame));
  quads.clear();
}

void qzParticle::UpdateRadius() {
  float largest = 0.0f;
  for (const qzParticleSubQuad& q : quads) {
    const float x = q.x + q.width, y = q.y + q.height;
    largest = std::max(largest, x * x + y * y);
  }
  radius = std::sqrt(largest);
}

void qzParticle::SetQuadSize(float size) {
  for (qzParticleSubQuad& q : quads) {
    q.x = q.y = -size * 0.5f;
    q.width = q.height = size;
  }
}

qzParticleGroup::qzParticleGroup() {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzParticleGroup, &qzParticleGroup::OnUpdate>));
}

qzParticleGroup::~qzParticleGroup() = default;

int32_t qzParticleGroup::OnUpdate(void* data) {
  Update(static_cast<const qzUpdate*>(data)->time);
  return 1;
}

void qzParticleGroup::Update(float dt) {
  const bool falling = gravity.x != 0.0f || gravity.y != 0.0f || gravity.z != 0.0f;
  const qzVector3 dv = gravity * dt;
  for (const std::unique_ptr<qzParticle>& p : live_) {
    if (!(p->flags & qzParticleMoving)) continue;
    if (falling) p->velocity = p->velocity + dv;
    p->position = p->position + p->velocity * dt;
    if (p->flags & qzParticleStop) p->flags = static_cast<uint16_t>(p->flags & ~qzParticleMoving);
  }
}

qzParticle* qzParticleGroup::CreateParticle() {
  auto* p = new qzParticle;
  p->Reset();
  return p;
}

qzParticle* qzParticleGroup::Allocate(int32_t mode) {
  if (!free_.empty()) {
    live_.push_back(std::move(free_.back()));
    free_.pop_back();
    live_.back()->Reset();
    return live_.back().get();
  }
  if (mode == 2 || static_cast<int64_t>(live_.size()) < capacity) {
    live_.emplace_back(CreateParticle());
    return live_.back().get();
  }
  if (mode == 1 && !live_.empty()) {
    std::unique_ptr<qzParticle> oldest = std::move(live_.front());
    live_.erase(live_.begin());
    oldest->Reset();
    live_.push_back(std::move(oldest));
    return live_.back().get();
  }
  return nullptr;
}

void qzParticleGroup::Free(qzParticle* particle) {
  for (size_t i = 0; i < live_.size(); ++i) {
    if (live_[i].get() == particle) {
      FreeAt(static_cast<int32_t>(i));
      return;
    }
  }
}

void qzParticleGroup::FreeAt(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= live_.size()) return;
  free_.push_back(std::move(live_[static_cast<size_t>(index)]));
  live_.erase(live_.begin() + index);
}

void qzParticleGroup::FreeAll() {
  for (std::unique_ptr<qzParticle>& p : live_) free_.push_back(std::move(p));
  live_.clear();
}

qzParticleGroupImpl::qzParticleGroupImpl(qzTexture* t, uint16_t blendMode) : texture(t), blendMode(blendMode) {
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzParticleGroupImpl, &qzParticleGroupImpl::Render>));
}

qzParticleGroupImpl::~qzParticleGroupImpl() { delete texture; }

qzParticle* qzParticleGroupImpl::CreateParticle() {
  qzParticle* p = qzParticleGroup::CreateParticle();
  p->texture = texture;
  p->blend = blendMode;
  return p;
}

qzParticle* qzParticleGroupImpl::Allocate(int32_t mode) {
  qzParticle* p = qzParticleGroup::Allocate(mode);
  if (p) {
    p->texture = texture;
    p->blend = blendMode;
  }
  return p;
}

int32_t qzParticleGroupImpl::Render(void* data) {
  RenderParticleList(data, live_);
  return 1;
}

void RenderParticleList(void* data, const qzParticleList& live) {
  const qzRender& render = *static_cast<const qzRender*>(data);
  if (render.pass != 4 || !render.camera || !qzShared.particleRenderer) return;
  qzShared.particleRenderer->Fill(*render.camera, live);
  qzShared.particleRenderer->Draw(render);
}
