/*
 * Turns a particle list into world-space quads that face the camera and draws them in batches.
 * Fill marks what is visible, writes four vertices per quad and records runs of equal texture and
 * blend in batches_; Draw then replays those runs for one render pass. Each Fill replaces the
 * batches of the one before, so a group must be drawn before the next group is filled.
 */
#include "effects/particles/particle_renderer.h"

#include <algorithm>
#include <cmath>

#include "effects/ground/ground_vertex.h"
#include "effects/particles/effect_vertex.h"
#include "engine/log/log_hub.h"
#include "engine/maths/matrix.h"
#include "render/models/camera.h"
#include "render/shaders/shader_instance.h"
#include "render/video/buffers.h"
#include "render/video/video.h"
#include "sys/video/device_values.h"
#include "world/session/frame_messages.h"

namespace {

// Shared by all renderers, so the overflow warning is logged once per run of the program.
bool g_particleOverflowWarned = false;

}  // namespace

qzParticleRenderer::qzParticleRenderer(qzVideo* video) : video_(video) {
  textureId_ = AddVariable(u"Tex0", qzShaderTexture, false);
  worldId_ = AddVariable(u"World", qzShaderMatrix, false);
  AttachToRenderEnvironment(this);
  // Without a video the buffers stay null, and Fill and Draw test for that.
  if (!video_) return;
  floatColour_ = video_->FloatVertexColours();
  vertices_.reset(video_->NewStreamingVertexBuffer(EffectVertexSize(floatColour_), 4 * kMaxQuads, true));
  indices_ = MakeQuadIndexBuffer(video_, kMaxQuads);
  format_ = video_->CreateVertexFormat(EffectVertexElements(floatColour_));
  // The order matters: Draw takes entry 0 for blend 0 and entry 1 for every other blend.
  const char16_t* names[2] = {u"qzParticle_Mod.QZS", u"qzParticle_Add.QZS"};
  for (int i = 0; i < 2; ++i) {
    shaders_[i].reset(video_->LoadShader(names[i]));
    if (shaders_[i]) shaders_[i]->SetParameterSource(this);
  }
}

qzParticleRenderer::~qzParticleRenderer() {
  delete format_;
  delete indices_;
}

void qzParticleRenderer::CloseBatch(qzTexture* texture, uint16_t blend, int32_t quads) {
  // Runs without quads are dropped, so Fill can close a batch before the first particle without
  // leaving an empty entry.
  if (quads > 0) batches_.push_back({texture, blend, quads});
}

void qzParticleRenderer::Fill(const qzCamera& camera, const qzParticleList& particles) {
  // Cleared before any early return, so a Fill that writes nothing leaves Draw nothing stale to
  // draw.
  batches_.clear();
  int64_t total = 0;
  for (const std::unique_ptr<qzParticle>& p : particles) {
    if (p->flags & qzParticleVisible) {
      // The drawn flag records this frame's decision for the writing loop below, because a
      // one-frame particle loses its visible flag right here. The next Fill then finds it
      // invisible and clears the drawn flag too.
      p->flags |= qzParticleDrawn;
      total += static_cast<int64_t>(p->quads.size());
      if (p->flags & qzParticleOneFrame) p->flags = static_cast<uint16_t>(p->flags & ~qzParticleVisible);
    } else {
      p->flags = static_cast<uint16_t>(p->flags & ~qzParticleDrawn);
    }
  }
  if (total == 0 || !vertices_) return;
  if (total > kMaxQuads) {
    if (!g_particleOverflowWarned) {
      LogWarning(g_logHub, "qzParticleRenderer: %d quads in one fill; only the first %d are drawn",
                 static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)), kMaxQuads);
      g_particleOverflowWarned = true;
    }
    // With 20000 quads asked for, the first 16384 in list order are written.
    total = kMaxQuads;
  }

  // The camera's rotation without the view's half turn, inverted: its rows
  // are the camera's right and up in the world.
  qzQuaternion q = camera.Orientation();
  q.RotateAboutFixedAxis(qzVector3(0.0f, 1.0f, 0.0f), kPi);
  // Negating x, y and z inverts a unit quaternion.
  q = qzQuaternion(-q.x, -q.y, -q.z, q.w);
  qzMatrix r;
  q.ToMatrix(r);
  const qzVector3 right(r.m[0][0], r.m[0][1], r.m[0][2]);
  const qzVector3 up(r.m[1][0], r.m[1][1], r.m[1][2]);

  const int32_t count = static_cast<int32_t>(total);
  auto* out = static_cast<uint8_t*>(vertices_->Begin(4 * count));
  if (!out) return;
  int32_t written = 0, batchQuads = 0;
  qzTexture* texture = nullptr;
  uint16_t blend = 0;
  bool first = true;
  for (const std::unique_ptr<qzParticle>& p : particles) {
    if (written == count) break;
    if (!(p->flags & qzParticleDrawn)) continue;
    // Only neighbours in the list share a batch, which keeps the list's drawing order: textures A,
    // A, B, A make three batches.
    if (first || p->texture != texture || p->blend != blend) {
      CloseBatch(texture, blend, batchQuads);
      batchQuads = 0;
      texture = p->texture;
      blend = p->blend;
      first = false;
    }
    const bool turned = p->angle != 0.0f;
    const float c = turned ? std::cos(p->angle) : 1.0f, s = turned ? std::sin(p->angle) : 0.0f;
    for (const qzParticleSubQuad& quad : p->quads) {
      // The limit can fall in the middle of a particle, so it is tested per quad as well.
      if (written == count) break;
      // Offsets and sizes are stored at half scale: x -5 with width 10 spans -10 to 10 here.
      const float x0 = 2.0f * quad.x, y0 = 2.0f * quad.y;
      const float x1 = x0 + 2.0f * quad.width, y1 = y0 + 2.0f * quad.height;
      // The texture coordinates below follow this same corner order, with the texture's bottom at
      // y0.
      const float corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y0}, {x1, y1}};
      const float uv[4][2] = {
          {quad.left, quad.bottom}, {quad.left, quad.top}, {quad.right, quad.bottom}, {quad.right, quad.top}};
      for (int k = 0; k < 4; ++k) {
        float cx = corners[k][0], cy = corners[k][1];
        if (turned) {
          // A quarter turn takes (1, 0) to (0, -1). The new x waits in tx because the next line
          // still needs the old one.
          const float tx = cx * c + cy * s;
          cy = -cx * s + cy * c;
          cx = tx;
        }
        out = WriteEffectVertex(out, floatColour_, p->position + right * cx + up * cy, p->colour, uv[k][0], uv[k][1]);
      }
      ++written;
      ++batchQuads;
    }
  }
  vertices_->End();
  // The loop closes a batch only when the next one starts, so the last is closed here.
  CloseBatch(texture, blend, batchQuads);
  // Quads left unwritten (none unless a sub-quad list changed in between)
  // are never drawn: the batches only count what was written.
}

void qzParticleRenderer::Draw(const qzRender& render) {
  if (!video_ || !vertices_ || !indices_ || batches_.empty()) return;
  video_->SetVertexBuffer(0, vertices_->vertices);
  video_->SetIndexBuffer(indices_);
  video_->SetVertexFormat(format_);
  // Counts the quads of earlier batches: after one of 10, a batch of 5 starts at index 60 and
  // vertex 40.
  int32_t before = 0;
  for (const qzParticleBatch& batch : batches_) {
    qzShaderInstance* shader = shaders_[batch.blend != 0 ? 1 : 0].get();
    if (shader && (shader->GetPassMask(0) & render.passBit)) {
      SetTexture(textureId_, batch.texture);
      // The vertices are already in world space.
      SetMatrix(worldId_, kIdentityMatrix);
      video_->SetShader(shader, render.pass, 0);
      video_->DrawIndexed(qzRange{6 * before, 6 * batch.quads}, qzRange{4 * before, 4 * batch.quads},
                          sysPrimTriangleList);
    }
    // Skipped batches count too, since their quads still occupy the buffer.
    before += batch.quads;
  }
}
