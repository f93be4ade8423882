// The ".QZM" reader. Every count is checked against the bytes left before
// anything is sized from it, and every index a draw or a node uses is checked
// against what the file defines, so a lying file is refused whole.
#include "render/models/mesh_file.h"

#include <cmath>
#include <cstring>

#include "engine/files/read_stream.h"
#include "engine/log/log_hub.h"

namespace {

constexpr int32_t kMeshFileType = 3;
// Skinned vertices: position, bone index, normal, texture coordinates.
constexpr int32_t kSkinnedVertexSize = 36;

// Refuses when count records of at least minBytes each cannot be in what is left.
bool CountFits(qzReadStream& s, int32_t count, int64_t minBytes) {
  return count >= 0 && static_cast<int64_t>(count) * minBytes <= s.Remaining();
}

bool RangeFits(const qzRange& r, int64_t size) {
  return r.first >= 0 && r.count >= 0 && static_cast<int64_t>(r.first) + r.count <= size;
}

qzVector3 ReadVector(qzReadStream& s) {
  qzVector3 v;
  v.x = s.ReadFloat();
  v.y = s.ReadFloat();
  v.z = s.ReadFloat();
  return v;
}

// Every element before the end marker must lie inside a stream's stride.
bool ElementsFit(const qzMeshFileBufferSet& set) {
  for (const qzMeshElement& e : set.elements) {
    const int32_t size = static_cast<int32_t>(sysDeclTypeSize(e.type));
    if (size == 0 || e.stream >= set.streams.size()) return false;
    if (e.offset + size > set.streams[e.stream].stride) return false;
  }
  return true;
}

// Every vertex's bone index, a float at offset in the stream, selects a palette entry.
bool BonesFit(const qzMeshFileStream& stream, int32_t vertexCount, int32_t offset) {
  for (int32_t v = 0; v < vertexCount; ++v) {
    float bone;
    std::memcpy(&bone, stream.bytes.data() + static_cast<size_t>(v) * stream.stride + offset, 4);
    if (!(bone >= 0.0f && bone < static_cast<float>(kMaxBones))) return false;
  }
  return true;
}

// Bone indices a vertex program looks up in the palette must stay inside it.
bool BoneIndicesFit(const qzMeshFileBufferSet& set) {
  for (const qzMeshElement& e : set.elements)
    if (e.usage == qzDeclUsageBlendIndices && e.type == qzDeclTypeFloat1 &&
        !BonesFit(set.streams[e.stream], set.vertexCount, e.offset))
      return false;
  return true;
}

}  // namespace

bool ReadVertexDeclaration(qzReadStream& s, std::vector<qzMeshElement>& elements) {
  elements.clear();
  const int32_t elementCount = s.ReadInt();
  if (!CountFits(s, elementCount, 8)) return false;
  bool ended = false;
  for (int32_t i = 0; i < elementCount; ++i) {
    qzMeshElement e;
    e.stream = static_cast<uint16_t>(s.ReadShort());
    e.offset = static_cast<uint16_t>(s.ReadShort());
    e.type = s.ReadByte();
    e.method = s.ReadByte();
    e.usage = s.ReadByte();
    e.usageIndex = s.ReadByte();
    // Direct3D reads a declaration up to its end marker; so do we.
    if (e.stream == qzDeclEndStream) ended = true;
    if (!ended) elements.push_back(e);
  }
  return !s.Overrun();
}

bool ReadMeshBufferSetRecord(qzReadStream& s, qzMeshReadMode mode, qzMeshFileBufferSet& set) {
  if (!ReadVertexDeclaration(s, set.elements)) return false;
  set.vertexCount = s.ReadInt();
  const int32_t streamCount = s.ReadInt();
  if (set.vertexCount < 0 || !CountFits(s, streamCount, 5)) return false;
  if (mode == qzMeshReadMode::Skinned && set.vertexCount > kSkinnedStreamVertices) return false;
  set.streams.resize(static_cast<size_t>(streamCount));
  for (qzMeshFileStream& stream : set.streams) {
    stream.dynamic = s.ReadByte() != 0;
    stream.stride = s.ReadInt();
    if (stream.stride < 0 || s.Overrun()) return false;
    if (mode == qzMeshReadMode::Skinned && stream.stride != kSkinnedVertexSize) return false;
    const int64_t bytes = static_cast<int64_t>(stream.stride) * set.vertexCount;
    if (bytes > s.Remaining()) return false;
    stream.bytes.resize(static_cast<size_t>(bytes));
    if (bytes > 0 && s.Read(stream.bytes.data(), static_cast<int32_t>(bytes)) != bytes) return false;
  }
  const int32_t indexCount = s.ReadInt();
  if (!CountFits(s, indexCount, 4)) return false;
  set.indices.resize(static_cast<size_t>(indexCount));
  for (int32_t& index : set.indices) {
    index = s.ReadInt();
    if (index < 0 || index >= set.vertexCount) return false;
  }
  if (s.Overrun()) return false;
  // Skinned vertices keep their bone index at byte 12, whatever the file declares.
  if (mode == qzMeshReadMode::Skinned) {
    for (const qzMeshFileStream& stream : set.streams)
      if (!BonesFit(stream, set.vertexCount, 12)) return false;
    return true;
  }
  return ElementsFit(set) && BoneIndicesFit(set);
}

bool ReadMeshMaterialRecord(qzReadStream& s, qzMeshFileMaterial& material) {
  material.shader = s.ReadString();
  const int32_t paramCount = s.ReadInt();
  if (!CountFits(s, paramCount, 12)) return false;
  material.params.resize(static_cast<size_t>(paramCount));
  for (qzMeshFileParam& p : material.params) {
    p.name = s.ReadString();
    p.kind = s.ReadInt();
    if (p.kind == qzMaterialParamTexture) {
      p.texture = s.ReadString();
    } else {
      const int32_t size = s.ReadInt();
      if (!CountFits(s, size, 1)) return false;
      p.data.resize(static_cast<size_t>(size));
      if (size > 0 && s.Read(p.data.data(), size) != size) return false;
    }
    if (s.Overrun()) return false;
  }
  return !s.Overrun();
}

bool ReadTapeRecord(qzReadStream& s, qzTape& tape) {
  tape.name = s.ReadString();
  tape.position = ReadVector(s);
  tape.second = ReadVector(s);
  return !s.Overrun();
}

namespace {

bool ReadGroup(qzReadStream& s, int32_t version, const qzMeshFile& file, qzMeshFileGroup& group) {
  if (version >= 4) {
    group.box.centre = ReadVector(s);
    group.box.halfExtents = ReadVector(s);
  }
  if (version >= 3) group.name = s.ReadString();
  else ConsolePrintf(g_logHub, "Please re-export %s", s.Name());
  const int32_t batchCount = s.ReadInt();
  if (!CountFits(s, batchCount, 24)) return false;
  group.batches.resize(static_cast<size_t>(batchCount));
  for (qzMeshBatchRecord& b : group.batches) {
    b.bufferSet = s.ReadInt();
    b.material = s.ReadInt();
    b.vertices.first = s.ReadInt();
    b.vertices.count = s.ReadInt();
    b.indices.first = s.ReadInt();
    b.indices.count = s.ReadInt();
    if (b.bufferSet < 0 || b.bufferSet >= static_cast<int32_t>(file.bufferSets.size())) return false;
    if (b.material < -1 || b.material >= static_cast<int32_t>(file.materials.size())) return false;
    const qzMeshFileBufferSet& set = file.bufferSets[static_cast<size_t>(b.bufferSet)];
    if (!RangeFits(b.vertices, set.vertexCount) || !RangeFits(b.indices, static_cast<int64_t>(set.indices.size())))
      return false;
  }
  return !s.Overrun();
}

bool ReadNode(qzReadStream& s, const qzMeshFile& file, qzMeshFileNode& node) {
  node.name = s.ReadString();
  node.position = ReadVector(s);
  node.orientation.x = s.ReadFloat();
  node.orientation.y = s.ReadFloat();
  node.orientation.z = s.ReadFloat();
  node.orientation.w = s.ReadFloat();
  node.scale = ReadVector(s);
  s.ReadInt();
  node.secondName = s.ReadString();
  node.group = s.ReadInt();
  s.ReadInt();
  return !s.Overrun() && node.group >= 0 && node.group < static_cast<int32_t>(file.groups.size());
}

// The body after the header; false at the first thing that does not fit.
bool ReadBody(qzReadStream& s, qzMeshReadMode mode, qzMeshFile& file) {
  int32_t count = s.ReadInt();
  if (!CountFits(s, count, 16)) return false;
  file.bufferSets.resize(static_cast<size_t>(count));
  for (qzMeshFileBufferSet& set : file.bufferSets)
    if (!ReadMeshBufferSetRecord(s, mode, set)) return false;

  count = s.ReadInt();
  if (!CountFits(s, count, 8)) return false;
  file.materials.resize(static_cast<size_t>(count));
  for (qzMeshFileMaterial& m : file.materials)
    if (!ReadMeshMaterialRecord(s, m)) return false;

  count = s.ReadInt();
  if (!CountFits(s, count, 4)) return false;
  file.groups.resize(static_cast<size_t>(count));
  for (qzMeshFileGroup& g : file.groups)
    if (!ReadGroup(s, file.version, file, g)) return false;

  count = s.ReadInt();
  if (!CountFits(s, count, 60)) return false;
  file.nodes.resize(static_cast<size_t>(count));
  for (qzMeshFileNode& n : file.nodes)
    if (!ReadNode(s, file, n)) return false;

  count = s.ReadInt();
  if (!CountFits(s, count, 28)) return false;
  file.tapes.resize(static_cast<size_t>(count));
  for (qzTape& t : file.tapes)
    if (!ReadTapeRecord(s, t)) return false;
  return !s.Overrun();
}

}  // namespace

bool ReadMeshFile(qzReadStream& s, qzMeshReadMode mode, qzMeshFile& out) {
  out = qzMeshFile();
  char magic[3] = {};
  if (s.Size() >= 10) s.Read(magic, 3);
  if (magic[0] != 'Q' || magic[1] != 'Z' || magic[2] != '2') {
    LogWarning(g_logHub, "%s is not a valid mesh", s.Name());
    return false;
  }
  s.ReadInt();
  const int32_t type = s.ReadInt();
  if (type != kMeshFileType) {
    LogWarning(g_logHub, "%s is not a mesh", s.Name());
    return false;
  }
  out.version = s.ReadInt();
  s.ReadInt();
  s.ReadString();
  if (s.Overrun() || !ReadBody(s, mode, out)) {
    out = qzMeshFile();
    LogWarning(g_logHub, "%s is not a valid mesh", s.Name());
    return false;
  }
  return true;
}
