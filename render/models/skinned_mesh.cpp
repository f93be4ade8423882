// Skinned mesh data read with the vertices kept in memory, and drawing by
// posing them into the shared streaming buffers.
#include "render/models/skinned_mesh.h"

#include <algorithm>

#include "engine/files/file_system.h"
#include "engine/files/resource_factory.h"
#include "render/shaders/shader_instance.h"
#include "render/video/buffers.h"
#include "sys/video/device_values.h"

namespace {

// Loads skinned meshes once per resolved path and draws them by posing their vertices on the
// processor. A mesh's Load looks in the shared cache, builds the data on a miss and hands it to
// Attach, which counts the use and works out the pass masks. The data keeps the unposed vertices
// beside streaming buffers that all meshes of the file share, so each Draw has to pose them again
// with its own palette before it issues batches.
std::vector<qzSkinnedMeshData*>& SkinnedCache() {
  static std::vector<qzSkinnedMeshData*> cache;
  return cache;
}

// The graphics-card skinning shaders give way to their processor twins.
qzWideString SoftSkinShader(const qzWideString& upper, const qzWideString& asRead) {
  // The match is made on the upper-case name; a shader without a twin keeps the spelling it was
  // read with.
  if (upper == u"QZSKIN.QZS") return u"qzSoftSkin.QZS";
  if (upper == u"QZSKIN_ALPHA.QZS") return u"qzSoftSkin_Alpha.QZS";
  return asRead;
}

// The posed vertex every skinned buffer set draws: position, normal, uv.
std::vector<qzVertexElement> PosedVertexElements() {
  // The offsets must follow qzPosedVertex: position fills bytes 0 to 11, normal 12 to 23 and uv 24
  // to 31, which makes its 32 bytes.
  return {{0, 0, sysDeclTypeFloat3, 0, sysDeclUsagePosition, 0},
          {0, 12, sysDeclTypeFloat3, 0, sysDeclUsageNormal, 0},
          {0, 24, sysDeclTypeFloat2, 0, sysDeclUsageTexCoord, 0}};
}

}  // namespace

// Defaulted here and not in the header, where qzStreamingBuffer is only declared: destroying a
// unique_ptr needs the complete type.
qzSkinnedStream::qzSkinnedStream() = default;
qzSkinnedStream::~qzSkinnedStream() = default;
qzSkinnedStream::qzSkinnedStream(qzSkinnedStream&&) noexcept = default;
qzSkinnedStream& qzSkinnedStream::operator=(qzSkinnedStream&&) noexcept = default;
qzSkinnedBufferSet::qzSkinnedBufferSet() = default;
qzSkinnedBufferSet::~qzSkinnedBufferSet() = default;
qzSkinnedBufferSet::qzSkinnedBufferSet(qzSkinnedBufferSet&&) noexcept = default;
qzSkinnedBufferSet& qzSkinnedBufferSet::operator=(qzSkinnedBufferSet&&) noexcept = default;

qzSkinnedMeshData::qzSkinnedMeshData(qzVideo* video_, const qzWideString& path) {
  video = video_;
  key = path;
  qzMeshFile file;
  {
    std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(path));
    // The skinned reader refuses streams larger than a streaming buffer and
    // bone indices outside the palette.
    if (!ReadMeshFile(*stream, qzMeshReadMode::Skinned, file)) return;
  }
  // Without a video object the data stays empty: no buffer sets and no records are taken from the
  // file.
  if (!video) return;
  bufferSets.resize(file.bufferSets.size());
  for (size_t i = 0; i < file.bufferSets.size(); ++i) {
    const qzMeshFileBufferSet& in = file.bufferSets[i];
    qzSkinnedBufferSet& set = bufferSets[i];
    set.format.reset(video->CreateVertexFormat(PosedVertexElements()));
    set.streams.resize(in.streams.size());
    for (size_t s = 0; s < in.streams.size(); ++s) {
      qzSkinnedStream& stream = set.streams[s];
      SkinnedVerticesFromStream(in.streams[s], in.vertexCount, stream.vertices);
      stream.vertexCount = in.vertexCount;
      stream.buffer.reset(
          video->NewStreamingVertexBuffer(static_cast<int32_t>(sizeof(qzPosedVertex)), kSkinnedStreamVertices, true));
    }
    const int32_t indexCount = static_cast<int32_t>(in.indices.size());
    // A set without indices keeps a null index buffer.
    if (indexCount > 0) {
      set.indices.reset(video->CreateIndexBuffer(indexCount, in.vertexCount, false, true));
      if (set.indices && set.indices->Lock(qzRange{0, indexCount}, 0)) {
        for (int32_t k = 0; k < indexCount; ++k)
          *set.indices->Element(k) = static_cast<uint32_t>(in.indices[static_cast<size_t>(k)]);
        set.indices->Unlock();
      }
    }
  }
  TakeRecords(file, qzWideString(), SoftSkinShader);
}

qzSkinnedMeshData::~qzSkinnedMeshData() {
  // Shaders are let go here, ahead of the buffer sets, which are destroyed as members after this
  // body.
  for (qzMeshMaterial& m : materials) m.shader.reset();
}

const std::vector<qzSkinnedMeshData*>& qzSkinnedMeshCache() { return SkinnedCache(); }

qzSkinnedMesh::qzSkinnedMesh(const qzWideString& fileName) { Load(fileName); }

// The last instance of a file releases its data, buffers and all, so no
// device object outlives the meshes that drew with it.
qzSkinnedMesh::~qzSkinnedMesh() { ReleaseSharedMeshData(data_, this, SkinnedCache()); }

void qzSkinnedMesh::Load(const qzWideString& fileName) {
  const qzWideString path = qzSkinnedMeshFactory().FindFile(fileName, true);
  if (path.empty()) {
    // A file that is not found still gives the mesh an empty data object of its own, which is not
    // entered in the cache.
    Attach(new qzSkinnedMeshData);
    return;
  }
  qzSkinnedMeshData* data = FindSharedMeshData(SkinnedCache(), path);
  if (!data) {
    // The key is the resolved path, so two names that resolve to one file share the data.
    data = new qzSkinnedMeshData(qzModelVideo(), path);
    SkinnedCache().push_back(data);
  }
  Attach(data);
}

void qzSkinnedMesh::Attach(qzSkinnedMeshData* data) {
  ReleaseSharedMeshData(data_, this, SkinnedCache());
  cpuSkinning_ = true;
  data_ = data;
  ++data_->useCount;
  TakeInstanceRecords(*data);
  // Comes last because it reads data_ and the nodes, and Draw skips whatever these masks leave
  // out.
  UpdatePassMask(0);
}

uint32_t qzSkinnedMesh::UpdatePassMask(int32_t) {
  passMask_ = 0;
  if (!data_) return 0;
  // Hidden nodes are counted too, so hiding or showing one needs no new mask. Batches with masks 1
  // and 4 give their group 5.
  for (const qzMeshNode& node : nodes_) {
    const size_t g = static_cast<size_t>(node.group);
    uint32_t groupMask = 0;
    for (const qzMeshBatch& b : data_->groups[g].batches)
      if (b.shader) groupMask |= b.shader->GetPassMask(0);
    groupMasks_[g] = groupMask;
    passMask_ |= groupMask;
  }
  return passMask_;
}

void qzSkinnedMesh::Draw(const qzMatrix* palette, int32_t pass, int32_t) {
  const uint32_t bit = PassBit(pass);
  qzVideo* video = data_ ? data_->video : nullptr;
  if (!(passMask_ & bit) || !video) return;
  // Every stream is posed before the first batch is drawn, since several batches may draw from one
  // buffer set.
  for (qzSkinnedBufferSet& set : data_->bufferSets) {
    for (qzSkinnedStream& stream : set.streams) {
      if (!stream.buffer || stream.vertexCount <= 0) continue;
      auto* out = static_cast<qzPosedVertex*>(stream.buffer->Begin(stream.vertexCount));
      if (!out) continue;
      SkinVertices(stream.vertices.data(), stream.vertexCount, palette, out);
      stream.buffer->End();
    }
  }
  // The palette has already placed the vertices, so any other world matrix would transform them a
  // second time.
  SetMatrix(worldId_, &qzMatrix::Identity.m[0][0]);
  for (const qzMeshNode& node : nodes_) {
    const size_t g = static_cast<size_t>(node.group);
    if (node.hidden || !(groupMasks_[g] & bit)) continue;
    for (const qzMeshBatch& batch : data_->groups[g].batches) {
      // The group's mask joins those of all its batches, so each batch must still be tested: in a
      // group with mask 5, a batch with mask 1 sits out bit 4.
      if (!batch.shader || !(batch.shader->GetPassMask(0) & bit)) continue;
      qzSkinnedBufferSet& set = data_->bufferSets[static_cast<size_t>(batch.bufferSet)];
      for (size_t s = 0; s < set.streams.size(); ++s)
        video->SetVertexBuffer(static_cast<int32_t>(s),
                               set.streams[s].buffer ? set.streams[s].buffer->vertices : nullptr);
      video->SetIndexBuffer(set.indices.get());
      video->SetVertexFormat(set.format.get());
      batch.shader->SetParameterSource(this);
      video->SetShader(batch.shader.get(), pass, 0);
      video->DrawIndexed(batch.indices, batch.vertices, sysPrimTriangleList);
    }
  }
}
