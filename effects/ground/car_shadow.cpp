/*
 * Gathers the shadow quads of a frame in a ring of vertices and draws them with one call. The
 * update message sets the count back to zero, the first AddQuad locks a stretch of the ring, and
 * further quads are written straight into it. Render closes the lock before drawing. The lock
 * therefore stays open between calls, and quads_ is both the place of the next write and the
 * number to draw.
 */
#include "effects/ground/car_shadow.h"

#include "effects/ground/ground_vertex.h"
#include "effects/particles/effect_vertex.h"
#include "engine/log/log_hub.h"
#include "render/models/mesh.h"
#include "render/video/buffers.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "sys/video/device_values.h"
#include "world/session/frame_messages.h"

namespace {

constexpr int32_t kRingVertices = 3072;
// Room for kMaxQuads quads of four vertices, 64 * 4 = 256, so the two must change together. The
// ring holds twelve such stretches.
constexpr int32_t kFrameVertices = 256;
bool g_shadowOverflowWarned = false;

}  // namespace

qzCarShadow::qzCarShadow() {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzCarShadow, &qzCarShadow::BeginFrame>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzCarShadow, &qzCarShadow::Render>));
  AttachToRenderEnvironment(this);
  const int32_t textureId = AddVariable(u"Tex0", qzShaderTexture, false);
  worldId_ = AddVariable(u"World", qzShaderMatrix, false);
  video_ = qzModelVideo();
  // Without a video the buffers and the shader stay null; AddQuad and Render test for that and
  // return.
  if (!video_) return;
  vertices_.reset(video_->NewStreamingVertexBuffer(sizeof(qzGroundVertex), kRingVertices, true));
  indices_ = MakeQuadIndexBuffer(video_, kRingVertices / 4);
  format_ = video_->CreateVertexFormat(GroundVertexElements());
  texture_.reset(video_->LoadTexture(u"CarShadow.QZT"));
  SetTexture(textureId, texture_.get());
  shader_.reset(video_->LoadShader(u"qzCarShadow.QZS"));
  if (shader_) shader_->SetParameterSource(this);
}

qzCarShadow::~qzCarShadow() {
  // The lock has to be closed while the buffer still exists; the members are destroyed after this
  // body.
  if (locked_) vertices_->End();
  delete format_;
  delete indices_;
}

// Leaves an open lock alone: if the last frame was not rendered, new quads overwrite its stretch
// from the start.
int32_t qzCarShadow::BeginFrame(void*) {
  quads_ = 0;
  return 1;
}

// A device reset between a frame's visibility test and its render (the game
// left for a menu and came back) frees the locked memory and the buffer's
// lock with it: what was written there is gone, and writing on would land in
// freed memory.
bool qzCarShadow::LockLost() const { return locked_ && !(vertices_->vertices && vertices_->vertices->IsLocked()); }

void qzCarShadow::AddQuad(const qzVector3 corners[4]) {
  if (!vertices_) return;
  if (LockLost()) locked_ = nullptr;
  if (!locked_) {
    locked_ = static_cast<qzGroundVertex*>(vertices_->Begin(kFrameVertices));
    if (!locked_) return;
    // Render counts the ring's new position from here, where this lock began.
    lockBase_ = vertices_->position;
    quads_ = 0;
  }
  // Writing past this limit would run beyond the locked stretch. The warning flag is shared by the
  // whole program, so the log gets one line and not one a frame.
  if (quads_ >= kMaxQuads) {
    if (!g_shadowOverflowWarned) {
      LogWarning(g_logHub, "qzCarShadow: more than %d shadow quads in one frame; the rest are not drawn", kMaxQuads);
      g_shadowOverflowWarned = true;
    }
    return;
  }
  static const float kUv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  // Quad n fills vertices 4n to 4n + 3 of the lock, so the third quad takes 8 to 11.
  for (int k = 0; k < 4; ++k) locked_[4 * quads_ + k] = GroundVertex(corners[k], kUv[k][0], kUv[k][1]);
  ++quads_;
}

int32_t qzCarShadow::Render(void* data) {
  const qzRender& render = *static_cast<const qzRender*>(data);
  if (LockLost()) {
    locked_ = nullptr;
    quads_ = 0;
  }
  if (locked_) {
    vertices_->End();
    // The ring moves on by what was written, not by the whole frame's lock.
    vertices_->position = lockBase_ + 4 * quads_;
    locked_ = nullptr;
  }
  // Tested only after the lock is closed, so a pass that draws nothing still releases the buffer.
  // The count is kept, which lets later passes of the frame draw the same quads.
  if (quads_ == 0 || !shader_ || !(shader_->GetPassMask(0) & render.passBit)) return 1;
  video_->SetVertexBuffer(0, vertices_->vertices);
  video_->SetIndexBuffer(indices_);
  video_->SetVertexFormat(format_);
  // The corners were written in world space, so no further transform may apply.
  SetMatrix(worldId_, kIdentityMatrix);
  video_->SetShader(shader_.get(), render.pass, 0);
  video_->DrawIndexed(qzRange{0, 6 * quads_}, qzRange{0, 4 * quads_}, sysPrimTriangleList);
  return 1;
}
