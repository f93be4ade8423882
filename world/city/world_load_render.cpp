// World-loading stages 4 to 6: the streaming pools and buffer sets, the
// materials with their shaders and textures, and the models with their
// falling-leaf copies.
#include <algorithm>
#include <cstring>

#include "engine/maths/random.h"
#include "render/models/mesh.h"
#include "render/shaders/shader_instance.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "world/city/world_contents.h"
#include "world/city/world_file.h"
#include "world/city/world_load.h"
#include "world/city/world_render.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

constexpr int32_t kMaterialBatch = 10;
constexpr int32_t kModelBatch = 1000;
// A leaf vertex: the source vertex, then two random values at bytes 32 and 36.
constexpr int32_t kLeafVertexSize = 40;

// Works without a video device or shader too: the name and parameters are still filled in, and the
// shader stays null. The upper-cased name is what LoadModels later passes to IsLeafShader.
qzMeshMaterial BuildMaterial(qzWorldScene& scene, const qzMeshFileMaterial& in) {
  qzMeshMaterial material;
  material.name = in.shader;
  qzWideUpper(material.name);
  qzVideo* video = qzModelVideo();
  qzShaderInstance* shader = video ? video->LoadShader(in.shader) : nullptr;
  // The material owns the shader; model parts borrow it through plain pointers.
  material.shader.reset(shader);
  if (shader) shader->SetParent(&scene);
  // Sized once: data variables point into the parameters.
  material.params.resize(in.params.size());
  for (size_t p = 0; p < in.params.size(); ++p) {
    const qzMeshFileParam& param = in.params[p];
    qzMaterialParam& out = material.params[p];
    out.name = param.name;
    out.kind = param.kind;
    if (param.kind == qzMaterialParamTexture) {
      // Every texture parameter adds a name, but a texture that fails to load adds nothing to
      // textures. The two lists can therefore differ in length and must not be matched by index.
      material.textureNames.push_back(param.texture);
      qzTexture* texture = video ? video->LoadTexture(param.texture) : nullptr;
      if (texture) material.textures.emplace_back(texture);
      if (shader) shader->SetTexture(shader->AddVariable(param.name, qzShaderTexture, false), texture);
    } else {
      // Copied before SetData, which receives the address of this copy. The record is local to one
      // batch callback and would be gone by the time of drawing.
      out.data = param.data;
      if (shader) {
        const int32_t id = shader->AddVariable(param.name, qzShaderData, false);
        shader->SetData(id, out.data.empty() ? nullptr : out.data.data(), static_cast<uint32_t>(out.data.size()));
      }
    }
  }
  return material;
}

// The shader's file name after its last '\', upper-cased.
bool IsLeafShader(const qzWideString& upperName) {
  // For "SHADERS\QZDYNAMIC_LEAF.FX" the last backslash is at index 7, so the comparison starts at
  // index 8. A folder name cannot make a shader count as a leaf shader.
  const int slash = qzWideFindLastChar(upperName, u'\\');
  return qzWideStartsWith(qzWideTail(upperName, slash + 1), u"QZDYNAMIC_LEAF");
}

// The offsets must agree with FillLeafBuffer: position in bytes 0 to 11, normal 12 to 23, texture
// coordinates 24 to 31, and the two random floats 32 to 39, which adds up to kLeafVertexSize.
std::vector<qzMeshElement> LeafElements() {
  auto element = [](uint16_t offset, uint8_t type, uint8_t usage, uint8_t index) {
    qzMeshElement e;
    e.offset = offset;
    e.type = type;
    e.usage = usage;
    e.usageIndex = index;
    return e;
  };
  return {element(0, qzDeclTypeFloat3, qzDeclUsagePosition, 0), element(12, qzDeclTypeFloat3, qzDeclUsageNormal, 0),
          element(24, qzDeclTypeFloat2, qzDeclUsageTexCoord, 0), element(32, qzDeclTypeFloat2, qzDeclUsageTexCoord, 1)};
}

// An unindexed copy of the draw range's triangles in which the three vertices of
// each triangle carry the same two random values.
void FillLeafBuffer(qzWorldModelPart& part, qzMeshBufferSet& set) {
  qzVideo* video = qzModelVideo();
  const int32_t count = part.indices.count;
  // With any of these absent the part keeps a null leafBuffer, and the caller does not treat that
  // as a failure.
  if (!video || count <= 0 || !set.indices || set.vertexBuffers.empty() || !set.vertexBuffers[0]) return;
  // One vertex per index: a range of 6 indices gives 6 vertices, or 240 bytes, even if its two
  // triangles share corners in the source. Sharing has to go, because a shared corner could not
  // carry the random values of two triangles.
  part.leafBuffer.reset(video->CreateVertexBuffer(kLeafVertexSize, count, false, true));
  qzVertexBuffer* source = set.vertexBuffers[0].get();
  if (!part.leafBuffer) return;
  // The whole source is locked, since the indices may refer to vertices anywhere in it.
  const auto* from = static_cast<const uint8_t*>(source->Lock(qzRange{0, source->VertexCount()}, 0));
  auto* to = static_cast<uint8_t*>(part.leafBuffer->Lock(qzRange{0, count}, 0));
  const bool indices = set.indices->Lock(part.indices, qzLockReadIndices) != nullptr;
  if (from && to && indices) {
    const size_t stride = static_cast<size_t>(source->VertexSize());
    float r1 = 0.0f, r2 = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
      // A new pair is drawn at i = 0, 3, 6 and so on, so vertices 0 to 2 share one pair and 3 to 5
      // the next.
      if (i % 3 == 0) {
        r1 = RandomRange(0.0f, 1.0f);
        r2 = RandomRange(0.0f, 1.0f);
      }
      const uint32_t index = *set.indices->Element(i);
      uint8_t* vertex = to + static_cast<size_t>(i) * kLeafVertexSize;
      std::memcpy(vertex, from + index * stride, stride);
      // Written after the copy on purpose: a source vertex wider than 32 bytes would otherwise
      // overwrite the random values. With a stride of 40, its last 8 bytes are replaced.
      std::memcpy(vertex + 32, &r1, 4);
      std::memcpy(vertex + 36, &r2, 4);
    }
  }
  // Each lock is released only if it succeeded, so a partial failure leaves nothing locked; the
  // copy above needs all three.
  if (indices) set.indices->Unlock();
  if (to) part.leafBuffer->Unlock();
  if (from) source->Unlock();
}

// Adds "FallTimer" and the leaf format to a leaf part and fills its leaf
// buffer; false when the set's vertices are wider than a leaf vertex.
bool MakeLeafPart(qzWorldScene& scene, qzWorldModel& model, qzWorldModelPart& part, qzWorldFileReader& reader) {
  // Precondition: part.shader is not null. LoadModels checks this before calling.
  part.shader->AddVariable(u"FallTimer", qzShaderScalar, true);
  if (qzVideo* video = qzModelVideo()) part.leafFormat.reset(video->CreateVertexFormat(LeafElements()));
  // A part in the streaming pools has no buffer set to copy from. It is flagged on the model and
  // accepted, so the world still loads.
  if (part.bufferSet < 0) {
    model.noLeafGeometry = true;
    return true;
  }
  // The whole source vertex is copied into the leaf vertex.
  const int32_t stride = scene.contents.setSizes[static_cast<size_t>(part.bufferSet)].firstStride;
  if (stride > kLeafVertexSize)
    return reader.Fail("a leaf part of %d-byte vertices, wider than %d bytes", stride, kLeafVertexSize);
  FillLeafBuffer(part, scene.contents.bufferSets[static_cast<size_t>(part.bufferSet)]);
  return true;
}

}  // namespace

// The comparisons are strict: half extents (120, 40, 310) give 0, while a largest value of exactly
// 300 gives 1.
int32_t ModelSizeClass(const qzVector3& h) {
  const float largest = std::max({h.x, h.y, h.z});
  return largest > 300.0f ? 0 : largest > 200.0f ? 1 : largest > 100.0f ? 2 : 3;
}

qzWorldModelPart::qzWorldModelPart() = default;
qzWorldModelPart::~qzWorldModelPart() = default;
// A part owns its leaf format and buffer, so it can be moved but not copied; noexcept lets
// std::vector move parts when it reallocates.
qzWorldModelPart::qzWorldModelPart(qzWorldModelPart&&) noexcept = default;
qzWorldModelPart& qzWorldModelPart::operator=(qzWorldModelPart&&) noexcept = default;

// Step 0 reads the pools and the number of sets, each later step reads one set, and the step after
// the last set returns 1. With 2 sets the calls return 0.2, 0.2, 0.55 and 1.0.
float qzWorldScene::LoadRenderBuffers(qzWorldScene* scene, int32_t* step) {
  qzWorldContents& c = scene->contents;
  if (!c.stream) return 1.0f;
  qzWorldFileReader reader(*c.stream);
  qzWorldRender* render = scene->WorldRender();
  const int32_t k = (*step)++;
  if (k == 0) {
    std::vector<qzMeshElement> elements;
    if (!reader.ReadStreamingDeclaration(elements)) return RefuseWorld(*scene, "streaming declaration", 0, reader);
    std::vector<qzWorldPoolVertex> pool;
    std::vector<int32_t> indices;
    // The pools are read even when there is no renderer to keep them, because the stream must move
    // past them to reach the buffer sets.
    if (!reader.ReadPool(pool)) return RefuseWorld(*scene, "streaming vertices", 0, reader);
    if (!reader.ReadPoolIndices(indices)) return RefuseWorld(*scene, "streaming indices", 0, reader);
    int32_t sets = 0;
    if (!reader.ReadCount(sets, kBufferSetBytes)) return RefuseWorld(*scene, "buffer sets", 0, reader);
    if (render) {
      if (qzVideo* video = qzModelVideo()) render->streamingFormat.reset(video->CreateVertexFormat(elements));
      render->pool = std::move(pool);
      render->poolIndices = std::move(indices);
    }
    c.bufferSets.resize(static_cast<size_t>(sets));
    // Runs parallel to bufferSets: one index addresses a set and its sizes.
    c.setSizes.resize(static_cast<size_t>(sets));
    return 0.2f;
  }
  const int32_t sets = static_cast<int32_t>(c.bufferSets.size());
  // Also covers a world with no sets: k is 1 on the second call, so the division by sets below is
  // never reached with 0.
  if (k > sets) return 1.0f;
  const int32_t s = k - 1;
  qzMeshFileBufferSet record;
  if (!reader.ReadBufferSet(record)) return RefuseWorld(*scene, "buffer sets", s, reader);
  // Recorded whether or not a video device exists; LoadModels passes these sizes to ReadModel as
  // limits, and MakeLeafPart reads the stride. A set without streams has stride 0.
  c.setSizes[static_cast<size_t>(s)] = {record.vertexCount, static_cast<int32_t>(record.indices.size()),
                                        record.streams.empty() ? 0 : record.streams[0].stride};
  if (qzVideo* video = qzModelVideo()) BuildMeshBufferSet(video, record, c.bufferSets[static_cast<size_t>(s)]);
  return 0.2f + 0.7f * static_cast<float>(s) / static_cast<float>(sets);
}

// Has to finish before LoadModels, which uses the material count as a limit and takes shader
// pointers out of contents.materials.
float qzWorldScene::LoadMaterials(qzWorldScene* scene, int32_t* step) {
  qzWorldContents& c = scene->contents;
  if (!c.stream) return 1.0f;
  qzWorldFileReader reader(*c.stream);
  if (*step == 0) {
    int32_t count = 0;
    if (!reader.ReadCount(count, kMaterialBytes)) return RefuseWorld(*scene, "materials", 0, reader);
    c.materials.resize(static_cast<size_t>(count));
    ++*step;
    return 0.0f;
  }
  const int32_t count = static_cast<int32_t>(c.materials.size());
  return LoadBatch(
      step, count, kMaterialBatch,
      [&](int32_t i) {
        qzMeshFileMaterial record;
        if (!reader.ReadMaterial(record)) return RefuseWorld(*scene, "materials", i, reader), false;
        c.materials[static_cast<size_t>(i)] = BuildMaterial(*scene, record);
        return true;
      },
      [&] { return BatchProgress(*step, count); },
      [&] {
        InitRenderList(*scene, qzDefaultRenderList);
        // World objects add nothing to a render list while this pointer is null, and they index
        // the list by material number.
        qzCurrentRenderList = &qzDefaultRenderList;
      });
}

float qzWorldScene::LoadModels(qzWorldScene* scene, int32_t* step) {
  qzWorldContents& c = scene->contents;
  if (!c.stream) return 1.0f;
  qzWorldFileReader reader(*c.stream);
  if (*step == 0) {
    int32_t count = 0;
    if (!reader.ReadCount(count, kModelBytes)) return RefuseWorld(*scene, "models", 0, reader);
    c.models.resize(static_cast<size_t>(count));
    ++*step;
    return 0.0f;
  }
  // Without a renderer the pools were dropped in LoadRenderBuffers, so the limits describe them as
  // empty.
  const qzWorldRender* render = scene->WorldRender();
  qzWorldModelLimits limits;
  limits.setSizes = &c.setSizes;
  limits.materialCount = static_cast<int32_t>(c.materials.size());
  static const std::vector<int32_t> kNoIndices;
  limits.poolVertexCount = render ? static_cast<int32_t>(render->pool.size()) : 0;
  limits.poolIndices = render ? &render->poolIndices : &kNoIndices;
  const int32_t count = static_cast<int32_t>(c.models.size());
  return LoadBatch(
      step, count, kModelBatch,
      [&](int32_t i) {
        qzWorldModelRecord record;
        if (!reader.ReadModel(limits, record)) return RefuseWorld(*scene, "models", i, reader), false;
        qzWorldModel& model = c.models[static_cast<size_t>(i)];
        model.box = record.box;
        model.spaceFlag = record.spaceFlag;
        model.parts.resize(record.parts.size());
        for (size_t p = 0; p < record.parts.size(); ++p) {
          const qzWorldPartRecord& in = record.parts[p];
          qzWorldModelPart& part = model.parts[p];
          part.bufferSet = in.bufferSet;
          part.material = in.material;
          // Borrowed from the material, so contents.materials must not be resized or replaced
          // while parts are in use.
          part.shader = in.material < 0 ? nullptr : c.materials[static_cast<size_t>(in.material)].shader.get();
          part.vertices = {in.firstVertex, in.vertexCount};
          part.indices = {in.firstIndex, in.indexCount};
          // The order of the tests matters: a part with material -1 has a null shader, so the
          // lookup by material number is not reached for it.
          if (!part.shader || !IsLeafShader(c.materials[static_cast<size_t>(in.material)].name)) continue;
          if (!MakeLeafPart(*scene, model, part, reader)) return RefuseWorld(*scene, "models", i, reader), false;
        }
        const qzVector3& h = model.box.halfExtents;
        // The squared distance from the box centre to a corner: half extents (3, 4, 12) give 9 +
        // 16 + 144 = 169, a radius of 13.
        model.radiusSq = h.x * h.x + h.y * h.y + h.z * h.z;
        model.sizeClass = ModelSizeClass(h);
        return true;
      },
      [&] { return BatchProgress(*step, count); }, [] {});
}
