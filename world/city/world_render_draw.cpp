// The world render object's drawing: the streaming parts of the frame
// gathered into the streaming buffers, the passes over the render list and
// the texture search report.
#include <cstring>

#include "engine/log/log_hub.h"
#include "render/models/mesh.h"
#include "render/shaders/shader_instance.h"
#include "render/video/video.h"
#include "sys/video/device_values.h"
#include "world/city/world_model.h"
#include "world/city/world_object.h"
#include "world/city/world_render.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

bool qzWorldRender::overflowWarned = false;
int32_t qzTransformedPartCount = 0;

namespace {

// Leaves whose fall timer reached this have fallen: they are drawn no more.
constexpr float kLeavesFallen = 20.0f;

// A static inside the function is built at the first call, so names can be added even while other
// globals are still being initialised.
std::vector<qzWideString>& SearchNames() {
  static std::vector<qzWideString> names;
  return names;
}

// The draw range a reference names, or null for a reference to nothing.
const qzWorldModelPart* PartOf(const qzPartRef& ref) {
  // The pointer returned leads into the model's own part list and holds until that list changes.
  if (!ref.object || !ref.object->model || ref.part < 0) return nullptr;
  const std::vector<qzWorldModelPart>& parts = ref.object->model->parts;
  return static_cast<size_t>(ref.part) < parts.size() ? &parts[static_cast<size_t>(ref.part)] : nullptr;
}

// A null part counts as not streaming, so the result of PartOf can be passed in unchecked.
bool IsStreaming(const qzWorldModelPart* part) { return part && part->bufferSet == -1; }

}  // namespace

// The name is stored as given, but the report upper-cases the texture name before comparing, so a
// name with lower-case letters never matches.
void AddTextureSearchName(const qzWideString& name) { SearchNames().push_back(name); }
void ClearTextureSearchNames() { SearchNames().clear(); }
const std::vector<qzWideString>& TextureSearchNames() { return SearchNames(); }

// Works in two passes over the current list: the first counts what the streaming parts need, the
// second copies them. It has to run before Render, which draws from the ranges stored here in the
// entries.
void qzWorldRender::BuildDynamicGeometry() {
  if (!qzCurrentRenderList) return;
  qzRenderList& list = *qzCurrentRenderList;
  // The sums are 64 bits wide so that a large total cannot wrap round and slip past the limit
  // check below.
  int64_t indices = 0, vertices = 0;
  for (const qzRenderListEntry& entry : list)
    for (const qzPartRef& ref : entry.parts) {
      const qzWorldModelPart* part = PartOf(ref);
      if (!IsStreaming(part)) continue;
      indices += part->indices.count;
      vertices += part->vertices.count;
    }
  // With nothing to stream the ranges are zeroed, or Render would draw those of an earlier frame
  // again.
  if (indices == 0) {
    for (qzRenderListEntry& entry : list) entry.indices = entry.vertices = qzRange{};
    return;
  }
  // This check comes before the locks, so buffers and ranges both stay as they were and still fit
  // each other. ClearRenderList empties the parts but leaves the ranges. A total of exactly 131072
  // indices still fits.
  if (indices > kStreamingIndices || vertices > kStreamingVertices) {
    if (!overflowWarned)
      LogWarning(g_logHub,
                 "The visible streaming parts need %d indices and %d vertices, more than the %d and %d of the "
                 "streaming buffers: the previous frame's streaming geometry is drawn",
                 static_cast<int32_t>(indices), static_cast<int32_t>(vertices), kStreamingIndices, kStreamingVertices);
    overflowWarned = true;
    return;
  }
  if (!streamingVertices || !streamingIndices) return;
  vertexCounter_ = indexCounter_ = 0;
  lockedVertices_ =
      static_cast<uint8_t*>(streamingVertices->Lock(qzRange{0, static_cast<int32_t>(vertices)}, qzLockDiscard));
  lockedIndices_ =
      static_cast<uint8_t*>(streamingIndices->Lock(qzRange{0, static_cast<int32_t>(indices)}, qzLockDiscard));
  sixteenBitIndices_ = streamingIndices->Is16Bit();
  if (lockedVertices_ && lockedIndices_) {
    for (qzRenderListEntry& entry : list) {
      const int32_t firstVertex = vertexCounter_, firstIndex = indexCounter_;
      // Parts are copied from the last to the first, so within an entry the reference added last
      // is drawn first.
      for (size_t r = entry.parts.size(); r-- > 0;) {
        const qzPartRef& ref = entry.parts[r];
        if (IsStreaming(PartOf(ref))) AppendPart(*ref.object, ref.part);
      }
      // An entry's parts lie side by side, so one range covers them. If the first entry copies 24
      // vertices and 36 indices, it gets {0, 24} and {0, 36}, and the next starts at 24 and 36. An
      // entry without streaming parts gets a count of 0 and is skipped by Render.
      entry.vertices = {firstVertex, vertexCounter_ - firstVertex};
      entry.indices = {firstIndex, indexCounter_ - firstIndex};
    }
  }
  if (lockedVertices_) streamingVertices->Unlock();
  if (lockedIndices_) streamingIndices->Unlock();
  lockedVertices_ = lockedIndices_ = nullptr;
}

// Copies one part to the counters' place in the locked buffers. It does not check for room: the
// caller has counted the whole list against the buffer sizes and has made sure that the object has
// a model with this part.
void qzWorldRender::AppendPart(qzWorldObject& object, int32_t partIndex) {
  const qzWorldModelPart& part = object.model->parts[static_cast<size_t>(partIndex)];
  const int32_t f = part.vertices.first, n = part.vertices.count;
  const int32_t g = part.indices.first, m = part.indices.count;
  // The loader bounds every range by the pools; one outside them is skipped.
  if (f < 0 || n < 0 || g < 0 || m < 0 || static_cast<size_t>(f) + static_cast<size_t>(n) > pool.size() ||
      static_cast<size_t>(g) + static_cast<size_t>(m) > poolIndices.size())
    return;
  auto* to = reinterpret_cast<qzWorldPoolVertex*>(lockedVertices_) + vertexCounter_;
  const qzWorldPoolVertex* from = pool.data() + f;
  if (object.model->spaceFlag == 1) {
    std::memcpy(static_cast<void*>(to), from, static_cast<size_t>(n) * sizeof(qzWorldPoolVertex));
  } else {
    ++qzTransformedPartCount;
    // The pose is built afresh because worldMatrix is stored transposed. The virtual getters give
    // a knocked-loose object the pose of its body.
    const qzMatrix pose = PoseMatrix(object.GetRotation(), object.GetPosition());
    // Straight into the buffer: a vertex gathered on the stack and copied
    // over whole stalls on reading back its own partial writes.
    for (int32_t i = 0; i < n; ++i) {
      to[i].position = from[i].position.Transform(pose);
      to[i].normal = from[i].normal.TransformNormal(pose);
      to[i].u = from[i].u;
      to[i].v = from[i].v;
    }
  }
  // Pool indices count from the start of the pool and must now count from the start of the
  // streaming buffer. For a part whose first vertex is 500, copied to place 24, the shift is -476
  // and index 503 becomes 27.
  const int32_t shift = vertexCounter_ - f;
  const int32_t* source = poolIndices.data() + g;
  if (sixteenBitIndices_) {
    auto* out = reinterpret_cast<uint16_t*>(lockedIndices_) + indexCounter_;
    // The limit of 65536 streaming vertices keeps the highest index at 65535, which still fits 16
    // bits.
    for (int32_t i = 0; i < m; ++i) out[i] = static_cast<uint16_t>(shift + (source[i] & 0xFFFF));
  } else {
    auto* out = reinterpret_cast<uint32_t*>(lockedIndices_) + indexCounter_;
    for (int32_t i = 0; i < m; ++i) out[i] = static_cast<uint32_t>(shift + (source[i] & 0xFFFF));
  }
  // The counters move on last, since the shift and both target addresses are worked out from their
  // old values.
  vertexCounter_ += n;
  indexCounter_ += m;
}

// Draws in two rounds. The streaming ranges come first because they share the buffers, format and
// matrix bound once here; DrawBufferedPart replaces all of these for its own parts.
void qzWorldRender::Render(const qzRender& pass, qzRenderList* other) {
  qzVideo* video = qzModelVideo();
  if (!video || !g_gameSession) return;
  qzRenderList& list = other ? *other : qzDefaultRenderList;
  qzWorldScene& world = g_gameSession->World();
  video->SetVertexBuffer(0, streamingVertices.get());
  video->SetIndexBuffer(streamingIndices.get());
  video->SetVertexFormat(streamingFormat.get());
  // Streaming vertices are in world space by now, copied or transformed, so they must not be moved
  // a second time.
  world.SetMatrix(qzWorldVariableId, &qzMatrix::Identity.m[0][0]);
  for (qzRenderListEntry& entry : list) {
    if (entry.indices.count == 0 || !entry.shader) continue;
    // An entry is drawn only if its shader has the bit of this pass set for the style in use.
    if (!(entry.shader->GetPassMask(pass.style) & pass.passBit)) continue;
    video->SetShader(entry.shader, pass.pass, pass.style);
    video->DrawIndexed(entry.indices, entry.vertices, sysPrimTriangleList);
  }
  for (qzRenderListEntry& entry : list) {
    if (entry.parts.empty() || !entry.shader) continue;
    if (!(entry.shader->GetPassMask(pass.style) & pass.passBit)) continue;
    for (const qzPartRef& ref : entry.parts) {
      const qzWorldModelPart* part = PartOf(ref);
      // Streaming parts are passed over here, as the first round has drawn them.
      if (part && part->bufferSet != -1) DrawBufferedPart(entry.shader, ref, pass);
    }
  }
  if (pass.pass == 3 && !SearchNames().empty()) ReportTextureSearch();
}

void qzWorldRender::DrawBufferedPart(qzShaderInstance* shader, const qzPartRef& ref, const qzRender& pass) {
  qzVideo* video = qzModelVideo();
  qzWorldScene& world = g_gameSession->World();
  const qzWorldModelPart& part = *PartOf(ref);
  world.SetMatrix(qzWorldVariableId, &ref.object->worldMatrix.m[0][0]);
  // A static object fails the cast and keeps a timer of 0, which leads to the ordinary draw below.
  const auto* dynamic = dynamic_cast<const qzDynamicObject*>(ref.object);
  const float t = dynamic ? dynamic->fallTimer : 0.0f;
  // A part with a leaf buffer has three states: at 0 the leaves still hang and the ordinary
  // buffers are drawn, at 5 the leaf buffer is drawn with the timer passed to the shader, and from
  // 20 on nothing is drawn.
  if (part.leafBuffer && t != 0.0f) {
    static const int32_t fallTimerId = InternShaderVariable(u"FallTimer");
    if (t >= kLeavesFallen) return;
    shader->SetStyleIndex(1);
    shader->SetValue(fallTimerId, t);
    video->SetVertexBuffer(0, part.leafBuffer.get());
    // The leaf buffer is drawn without indices, three vertices in a row to a triangle.
    video->SetIndexBuffer(nullptr);
    video->SetVertexFormat(part.leafFormat.get());
    video->SetShader(shader, pass.pass, pass.style);
    video->Draw(qzRange{0, part.leafBuffer->VertexCount()}, sysPrimTriangleList);
    return;
  }
  const std::vector<qzMeshBufferSet>& sets = world.contents.bufferSets;
  if (part.bufferSet < 0 || static_cast<size_t>(part.bufferSet) >= sets.size()) return;
  // The shader instance is shared by the parts of its material, so style index 1 may be left over
  // from falling leaves drawn just before.
  if (t == 0.0f) shader->SetStyleIndex(0);
  const qzMeshBufferSet& set = sets[static_cast<size_t>(part.bufferSet)];
  for (size_t s = 0; s < set.vertexBuffers.size(); ++s)
    video->SetVertexBuffer(static_cast<int32_t>(s), set.vertexBuffers[s].get());
  video->SetIndexBuffer(set.indices.get());
  video->SetVertexFormat(set.format.get());
  video->SetShader(shader, pass.pass, pass.style);
  video->DrawIndexed(part.indices, part.vertices, sysPrimTriangleList);
}

// Gathers the indices of the matching materials first, then looks for objects whose model uses one
// of them. It goes through the world's contents, not the render list, so objects out of view are
// reported too.
void qzWorldRender::ReportTextureSearch() {
  qzWorldContents& contents = g_gameSession->World().contents;
  std::vector<int32_t> found;
  for (const qzWideString& search : SearchNames())
    for (size_t m = 0; m < contents.materials.size(); ++m)
      for (qzWideString texture : contents.materials[m].textureNames) {
        // The texture name is a copy because it is upper-cased in place; the material keeps its
        // own spelling.
        qzWideUpper(texture);
        if (!qzWideStartsWith(texture, search)) continue;
        found.push_back(static_cast<int32_t>(m));
        // One matching texture is enough, so the material is not added again for this search name.
        break;
      }
  ConsolePrintf(g_logHub, "Found %d materials", static_cast<int32_t>(found.size()));
  // An object counts once however many of its parts match. A part without a material has -1, which
  // is never among the indices found.
  auto uses = [&](const qzWorldObject& object) {
    if (!object.model) return false;
    for (const qzWorldModelPart& part : object.model->parts)
      for (int32_t m : found)
        if (part.material == m) return true;
    return false;
  };
  qzVideo* video = qzModelVideo();
  const qzColour white{1.0f, 1.0f, 1.0f, 1.0f};
  int32_t statics = 0, dynamics = 0;
  for (const std::unique_ptr<qzWorldObject>& object : contents.worldObjects) {
    if (!object || !uses(*object)) continue;
    // The line runs from the object to the world's origin, so its far end leads to the object.
    if (video) video->DrawDebugLine(object->worldBox.centre, qzVector3::Zero, white);
    ++statics;
  }
  ConsolePrintf(g_logHub, "Found %d static objects", statics);
  for (const std::unique_ptr<qzDynamicObject>& object : contents.dynamicObjects) {
    if (!object || !uses(*object)) continue;
    // The current position is used here, so the line follows an object that has been knocked
    // loose.
    if (video) video->DrawDebugLine(object->GetPosition(), qzVector3::Zero, white);
    ++dynamics;
  }
  ConsolePrintf(g_logHub, "Found %d dynamic objects", dynamics);
}
