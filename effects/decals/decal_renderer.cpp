/*
 * Stores decals in a fixed ring and draws the ones queued during a frame. AllocDecal hands out the
 * next slot for the caller to fill, and queuing copies the decal into a shared frame list and puts
 * the copy's index on its material. In pass 1, Render walks the materials added to the renderer,
 * writes their quads into one streaming buffer, draws a range for each and empties the lists. The
 * ring, the counter and the frame list are shared by every renderer.
 */
#include "effects/decals/decal_renderer.h"

#include <algorithm>

#include "effects/particles/effect_vertex.h"
#include "engine/log/log_hub.h"
#include "render/models/mesh.h"
#include "render/video/buffers.h"
#include "render/video/video.h"
#include "sys/video/device_values.h"
#include "world/session/frame_messages.h"

qzDecal qzDecalArray[qzDecalCapacity];
int32_t qzDecalCount = 0;
std::vector<qzDecalFrameRecord> qzDecalFrame;

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
bool g_overflowWarned = false;
std::vector<qzDecalRenderer*> g_renderers;

// The second remainder keeps the slot between 0 and 4095 after the counter has wrapped below zero:
// -1 % 4096 is -1, and adding 4096 gives slot 4095.
int32_t SlotOf(int64_t id) {
  return static_cast<int32_t>(((id % qzDecalCapacity) + qzDecalCapacity) % qzDecalCapacity);
}

}  // namespace

void qzDecal::Queue() {
  // The index is the list's size before the push below, so it names the record about to be added.
  // Without a material the record is still stored, but nothing refers to it.
  if (material) material->indices.push_back(static_cast<int32_t>(qzDecalFrame.size()));
  qzDecalFrameRecord record;
  for (int k = 0; k < 4; ++k) {
    record.corners[k] = corners[k];
    record.uv[k][0] = uv[k][0];
    record.uv[k][1] = uv[k][1];
  }
  record.colour = colour;
  qzDecalFrame.push_back(record);
}

qzDecalRenderer::qzDecalRenderer() {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzDecalRenderer, &qzDecalRenderer::Reset>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzDecalRenderer, &qzDecalRenderer::Render>));
  textureId_ = AddVariable(u"Tex0", qzShaderTexture, false);
  worldId_ = AddVariable(u"World", qzShaderMatrix, false);
  g_renderers.push_back(this);
  video_ = qzModelVideo();
  // Without a video the buffers stay null: LoadShader then returns null and Render only empties
  // the lists.
  if (!video_) return;
  floatColour_ = video_->FloatVertexColours();
  vertices_.reset(video_->NewStreamingVertexBuffer(EffectVertexSize(floatColour_), 4 * kMaxQuads, true));
  indices_ = MakeQuadIndexBuffer(video_, kMaxQuads);
  format_ = video_->CreateVertexFormat(EffectVertexElements(floatColour_));
}

qzDecalRenderer::~qzDecalRenderer() {
  g_renderers.erase(std::remove(g_renderers.begin(), g_renderers.end(), this), g_renderers.end());
  delete format_;
  delete indices_;
}

qzDecal* qzDecalRenderer::AllocDecal(qzDecalMaterial* material) {
  // The slot is reused as it stands: corners, texture coordinates and colour are those of its
  // previous decal until the caller sets them.
  qzDecal* decal = &qzDecalArray[SlotOf(qzDecalCount)];
  decal->material = material;
  // Wraps rather than overflowing; IDs are only compared near the counter.
  qzDecalCount = static_cast<int32_t>(static_cast<uint32_t>(qzDecalCount) + 1u);
  return decal;
}

qzDecal* qzDecalRenderer::GetDecal(int32_t id) {
  // An ID below 0 or not issued yet would read a slot another decal holds.
  const int64_t counter = qzDecalCount;
  // With the counter at 5000, IDs 904 to 4999 pass; 903 fails because 4999 has taken its slot.
  if (id < 0 || id >= counter || id < counter - qzDecalCapacity) return nullptr;
  return &qzDecalArray[SlotOf(id)];
}

bool qzDecalRenderer::QueueDecal(int32_t id) {
  qzDecal* decal = GetDecal(id);
  if (!decal) return false;
  decal->Queue();
  return true;
}

qzShaderInstance* qzDecalRenderer::LoadShader(const qzWideString& fileName) {
  qzShaderInstance* shader = video_ ? video_->LoadShader(fileName) : nullptr;
  if (!shader) return nullptr;
  shader->SetParameterSource(this);
  shaders_.emplace_back();
  shaders_.back().reset(shader);
  return shader;
}

void qzDecalRenderer::AddMaterial(qzDecalMaterial* material) { materials.push_back(material); }

void qzDecalRenderer::RemoveMaterial(qzDecalMaterial* material) {
  materials.erase(std::remove(materials.begin(), materials.end(), material), materials.end());
}

void qzDecalRenderer::ForgetMaterial(qzDecalMaterial* material) {
  for (qzDecalRenderer* renderer : g_renderers) renderer->RemoveMaterial(material);
}

void qzDecalRenderer::ClearFrame() {
  qzDecalFrame.clear();
  for (qzDecalMaterial* m : materials) m->indices.clear();
}

int32_t qzDecalRenderer::Reset(void*) {
  // Skipping a whole ring puts earlier IDs below GetDecal's lower bound without touching the
  // slots: a counter of 10 becomes 4106, the bound becomes 10, and ID 9 is refused.
  qzDecalCount = static_cast<int32_t>(static_cast<uint32_t>(qzDecalCount) + qzDecalCapacity);
  return 1;
}

int32_t qzDecalRenderer::Render(void* data) {
  const qzRender& render = *static_cast<const qzRender*>(data);
  if (render.pass != 1) return 1;
  int64_t total = 0;
  for (const qzDecalMaterial* m : materials) total += static_cast<int64_t>(m->indices.size());
  // The lists are emptied even when nothing can be drawn, or indices and records would pile up
  // into the next frame.
  if (total == 0 || !vertices_ || !indices_) {
    ClearFrame();
    return 1;
  }
  if (total > kMaxQuads) {
    if (!g_overflowWarned) {
      LogWarning(g_logHub, "qzDecalRenderer: more than %d decals in one frame; the rest are not drawn", kMaxQuads);
      g_overflowWarned = true;
    }
    total = kMaxQuads;
  }
  const int32_t count = static_cast<int32_t>(total);
  auto* out = static_cast<uint8_t*>(vertices_->Begin(4 * count));
  if (!out) {
    ClearFrame();
    return 1;
  }
  // Holds one quad count per material, in the order of the materials list, for the draw loop to
  // pair up by position.
  std::vector<int32_t> drawn;
  drawn.reserve(materials.size());
  const qzDecalFrameRecord empty{};
  int32_t written = 0;
  for (const qzDecalMaterial* m : materials) {
    int32_t n = 0;
    for (int32_t index : m->indices) {
      // Leaves only the inner loop, so materials after the limit still get their entry in drawn, a
      // zero.
      if (written == count) break;
      // An index from before the frame list was emptied draws nothing.
      const bool known = index >= 0 && static_cast<size_t>(index) < qzDecalFrame.size();
      // An unknown index still takes up a quad, so the number written matches the space asked for
      // and the offsets of later materials hold.
      const qzDecalFrameRecord& r = known ? qzDecalFrame[static_cast<size_t>(index)] : empty;
      for (int k = 0; k < 4; ++k)
        out = WriteEffectVertex(out, floatColour_, r.corners[k], known ? r.colour : qzColour{}, r.uv[k][0], r.uv[k][1]);
      ++written;
      ++n;
    }
    drawn.push_back(n);
  }
  vertices_->End();

  int32_t before = 0;
  for (size_t i = 0; i < materials.size(); ++i) {
    const qzDecalMaterial* m = materials[i];
    const int32_t n = drawn[i];
    if (n == 0) continue;
    if (m->shader) {
      video_->SetVertexBuffer(0, vertices_->vertices);
      video_->SetIndexBuffer(indices_);
      video_->SetVertexFormat(format_);
      SetTexture(textureId_, m->texture);
      SetMatrix(worldId_, kIdentity);
      video_->SetShader(m->shader, 3, 0);
      // Each quad has six indices and four vertices: with 3 quads before and 2 here, the indices
      // start at 18 and number 12, the vertices start at 12 and number 8.
      video_->DrawIndexed(qzRange{6 * before, 6 * n}, qzRange{4 * before, 4 * n}, sysPrimTriangleList);
    }
    // Counted even for a material without a shader, because its quads are in the buffer all the
    // same.
    before += n;
  }
  ClearFrame();
  return 1;
}
