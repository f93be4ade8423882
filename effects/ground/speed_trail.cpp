#include "effects/ground/speed_trail.h"

#include <algorithm>

#include "effects/ground/ground_vertex.h"
#include "engine/maths/matrix.h"
#include "render/models/mesh.h"
#include "render/video/buffers.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "sys/video/device_values.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

constexpr float kTwoPi = 6.28318530717959f;
constexpr int32_t kIndexWrap = 7186;

std::vector<qzSpeedTrail*>& TrailQueue() {
  static std::vector<qzSpeedTrail*> queue;
  return queue;
}

void Forget(qzSpeedTrail* trail) {
  std::vector<qzSpeedTrail*>& queue = TrailQueue();
  queue.erase(std::remove(queue.begin(), queue.end(), trail), queue.end());
}

}  // namespace

qzSpeedTrail::qzSpeedTrail() {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzSpeedTrail, &qzSpeedTrail::Update>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzSpeedTrail, &qzSpeedTrail::Render>));
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzSpeedTrail, &qzSpeedTrail::Reset>));
  AttachToRenderEnvironment(this);
  const int32_t textureId = AddVariable(u"Tex0", qzShaderTexture, false);
  timerId_ = AddVariable(u"Timer", qzShaderScalar, false);
  video_ = qzModelVideo();
  if (!video_) return;
  vertices_ = video_->CreateVertexBuffer(sizeof(qzTrailVertex), kVertices, true, true);
  indices_ = video_->CreateIndexBuffer(kIndices, kVertices, true, true);
  format_ = video_->CreateVertexFormat({
      {0, 0, sysDeclTypeFloat3, 0, sysDeclUsagePosition, 0},
      {0, 12, sysDeclTypeFloat3, 0, sysDeclUsageNormal, 0},
      {0, 24, sysDeclTypeFloat3, 0, sysDeclUsageNormal, 1},
      {0, 36, sysDeclTypeFloat1, 0, sysDeclUsageTexCoord, 0},
      {0, 40, sysDeclTypeFloat1, 0, sysDeclUsageTexCoord, 1},
      {0, 44, sysDeclTypeFloat1, 0, sysDeclUsageTexCoord, 2},
  });
  texture_.reset(video_->LoadTexture(u"Trail.QZT"));
  SetTexture(textureId, texture_.get());
  shader_.reset(video_->LoadShader(u"qzSpeedTrail.QZS"));
  if (shader_) shader_->SetParameterSource(this);
}

qzSpeedTrail::~qzSpeedTrail() {
  Forget(this);
  delete format_;
  delete indices_;
  delete vertices_;
}

qzSpeedTrail* qzSpeedTrail::Acquire() {
  std::vector<qzSpeedTrail*>& queue = TrailQueue();
  if (!queue.empty()) {
    qzSpeedTrail* trail = queue.front();
    queue.erase(queue.begin());
    return trail;
  }
  auto* trail = new qzSpeedTrail;
  if (qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr) scene->AddEntity(trail);
  return trail;
}

void qzSpeedTrail::ReleasePool() {
  std::vector<qzSpeedTrail*> waiting = TrailQueue();
  for (qzSpeedTrail* trail : waiting)
    if (!trail->GetScene()) delete trail;
}

const std::vector<qzSpeedTrail*>& qzSpeedTrail::FreeQueue() { return TrailQueue(); }

void qzSpeedTrail::Recycle() {
  active_ = false;
  TrailQueue().push_back(this);
}

int32_t qzSpeedTrail::Reset(void*) {
  Forget(this);
  Destroy();
  return 1;
}

void qzSpeedTrail::Wrap() {
  vertexCursor_ = 0;
  indexCursor_ = 0;
  active_ = false;
}

void qzSpeedTrail::AddRing(const qzVector3& centre, const qzVector3& axis, float value1, float value2) {
  if (!shader_ || shader_->GetPassMask(0) == 0 || !vertices_ || !indices_) return;
  if (!Place(centre, axis, value1, value2)) Place(centre, axis, value1, value2);
}

bool qzSpeedTrail::Place(const qzVector3& centre, const qzVector3& axis, float value1, float value2) {
  // Both cursors start over together when either buffer would overflow.
  if (vertexCursor_ + kRingVertices > kVertices || indexCursor_ + kRingIndices > kIndices) {
    Wrap();
    return false;
  }
  if (!active_ || segments_.empty()) {
    qzTrailSegment segment;
    segment.vertexStart = vertexCursor_;
    segment.indexStart = indexCursor_;
    segments_.push_back(std::move(segment));
  }
  qzTrailSegment& newest = segments_.back();
  auto* out = static_cast<qzTrailVertex*>(vertices_->Lock(qzRange{vertexCursor_, kRingVertices}, qzLockNoOverwrite));
  for (int32_t i = 0; i < kRingVertices; ++i) {
    qzMatrix turn;
    turn.RotateAxis(axis, kTwoPi * 0.06666667f * static_cast<float>(i));
    if (out) {
      out[i] = {{centre.x, centre.y, centre.z},
                {turn.m[1][0], turn.m[1][1], turn.m[1][2]},
                {axis.x, axis.y, axis.z},
                newest.timer + 0.1f,
                value1,
                value2};
    }
  }
  if (out) vertices_->Unlock();
  vertexCursor_ += kRingVertices;
  if (!active_) {
    active_ = true;
    return true;
  }
  auto* index = static_cast<uint16_t*>(indices_->Lock(qzRange{indexCursor_, kRingIndices}, qzLockNoOverwrite));
  if (index) {
    const int32_t a = vertexCursor_;
    for (int32_t n = 0; n < kRingVertices; ++n) {
      const int32_t c = (n + 1) % kRingVertices;
      const int32_t six[6] = {c + a - 30, n + a - 30, n + a - 15, n + a - 15, c + a - 15, c + a - 30};
      for (int k = 0; k < 6; ++k) index[6 * n + k] = static_cast<uint16_t>(six[k]);
    }
    indices_->Unlock();
  }
  indexCursor_ += kRingIndices;
  newest.vertexCount = vertexCursor_ - newest.vertexStart;
  newest.indexCount = indexCursor_ - newest.indexStart;
  newest.expiry.push_back(newest.timer + 3.1f);
  if (indexCursor_ >= kIndexWrap) {
    Wrap();
    return false;
  }
  return true;
}

int32_t qzSpeedTrail::Update(void* data) {
  const float dt = static_cast<const qzUpdate*>(data)->time;
  for (qzTrailSegment& s : segments_) {
    s.timer += 7.0f * dt;
    size_t expired = 0;
    while (expired < s.expiry.size() && s.expiry[expired] < s.timer) {
      ++expired;
      s.vertexStart += kRingVertices;
      s.vertexCount -= kRingVertices;
      s.indexStart += kRingIndices;
      s.indexCount -= kRingIndices;
    }
    s.expiry.erase(s.expiry.begin(), s.expiry.begin() + static_cast<std::ptrdiff_t>(expired));
  }
  segments_.erase(std::remove_if(segments_.begin(), segments_.end(),
                                 [](const qzTrailSegment& s) { return s.expiry.empty() && s.timer > 1.0f; }),
                  segments_.end());
  return 1;
}

int32_t qzSpeedTrail::Render(void* data) {
  const qzRender& render = *static_cast<const qzRender*>(data);
  if (!shader_ || !(shader_->GetPassMask(0) & render.passBit)) return 1;
  for (const qzTrailSegment& s : segments_) {
    video_->SetVertexBuffer(0, vertices_);
    video_->SetIndexBuffer(indices_);
    video_->SetVertexFormat(format_);
    SetValue(timerId_, s.timer);
    video_->SetShader(shader_.get(), render.pass, 0);
    video_->DrawIndexed(qzRange{s.indexStart, s.indexCount}, qzRange{s.vertexStart, s.vertexCount},
                        sysPrimTriangleList);
  }
  return 1;
}
