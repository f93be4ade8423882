// The ".QZM" reader. Every count is checked against the bytes left before
// anything is sized from it, and every index a draw or a node uses is checked
// against what the file defines, so a lying file is refused whole.
#include "render/models/mesh_file.h"

#include <cmath>
#include <cstring>

#include "engine/files/read_stream.h"
#include "engine/log/log_hub.h"

namespace {

// Reads a mesh file into plain records, going from the header through buffer sets, materials,
// groups and nodes to tapes. That order carries the checks: groups are tested against the sets and
// materials before them, and nodes against the groups. A reader returns false at the first misfit
// and leaves the reason in the stream, and its callers pass the false up. ReadMeshFile then
// empties the result and logs the reason, so a caller gets a whole mesh or an empty one.
constexpr int32_t kMeshFileType = 3;
// Skinned vertices: position, bone index, normal, texture coordinates.
constexpr int32_t kSkinnedVertexSize = 36;

// The sum is made in 64 bits, since first 2147483647 with count 1 would overflow 32 bits. For size
// 10, first 8 with count 2 fits and count 3 does not; an empty range may start at 10.
bool RangeFits(const qzRange& r, int64_t size) {
  return r.first >= 0 && r.count >= 0 && static_cast<int64_t>(r.first) + r.count <= size;
}

// Every element before the end marker must lie inside a stream's stride;
// elementsAt is where the first element record starts.
bool ElementsFit(qzReadStream& s, const qzMeshFileBufferSet& set, int32_t elementsAt) {
  for (size_t i = 0; i < set.elements.size(); ++i) {
    const qzMeshElement& e = set.elements[i];
    // An element record takes 8 bytes: two shorts for stream and offset, then four single bytes.
    // With elementsAt 100, element 2 starts at 116, its offset at 118 and its type at 120. This
    // works because the kept elements are the first ones in the file, with no gaps.
    const int32_t at = elementsAt + static_cast<int32_t>(i) * 8;
    const int32_t size = static_cast<int32_t>(sysDeclTypeSize(e.type));
    if (size == 0) return s.RefuseAt(at + 4, "element %d has the unknown type %d", i, e.type);
    // Must come before the stride test, which uses the stream number as an index.
    if (e.stream >= set.streams.size())
      return s.RefuseAt(at, "element %d names stream %d of %d", i, e.stream, set.streams.size());
    // Ending exactly at the stride is allowed: 12 bytes at offset 24 fit a 36-byte vertex, but at
    // offset 28 they would end at 40.
    if (e.offset + size > set.streams[e.stream].stride)
      return s.RefuseAt(at + 2, "element %d ends at byte %d of a %d-byte vertex", i, e.offset + size,
                        set.streams[e.stream].stride);
  }
  return true;
}

// Every vertex's bone index, a float at offset in the stream (whose bytes
// start at dataAt in the file), selects a palette entry.
bool BonesFit(qzReadStream& s, const qzMeshFileStream& stream, int32_t vertexCount, int32_t offset, int32_t dataAt) {
  // Relies on the caller for offset plus 4 staying within the stride. A skinned vertex has a fixed
  // size that covers it, and for static meshes ElementsFit has run before.
  for (int32_t v = 0; v < vertexCount; ++v) {
    const size_t at = static_cast<size_t>(v) * stream.stride + offset;
    float bone;
    // Copied out because the offset need not be aligned for a float.
    std::memcpy(&bone, stream.bytes.data() + at, 4);
    // Written as a negated range so that a NaN, which fails both comparisons, is refused as well.
    if (!(bone >= 0.0f && bone < static_cast<float>(kMaxBones)))
      return s.RefuseAt(dataAt + static_cast<int32_t>(at), "vertex %d has the bone index %g, outside the %d bones", v,
                        bone, kMaxBones);
  }
  return true;
}

// Bone indices a vertex program looks up in the palette must stay inside it.
bool BoneIndicesFit(qzReadStream& s, const qzMeshFileBufferSet& set, const std::vector<int32_t>& dataAt) {
  for (const qzMeshElement& e : set.elements)
    if (e.usage == qzDeclUsageBlendIndices && e.type == qzDeclTypeFloat1 &&
        !BonesFit(s, set.streams[e.stream], set.vertexCount, e.offset, dataAt[e.stream]))
      return false;
  return true;
}

}  // namespace

bool ReadVertexDeclaration(qzReadStream& s, std::vector<qzMeshElement>& elements) {
  elements.clear();
  const int32_t elementCount = s.ReadInt();
  if (!s.CountFits(elementCount, 8, "element")) return false;
  bool ended = false;
  // Reads all the records, even those after the end marker, so that the stream stands at the next
  // field. With 4 records and the marker third, two elements are kept and 32 bytes are read.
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
  // The element records follow the element count.
  const int32_t elementsAt = s.Tell() + 4;
  if (!ReadVertexDeclaration(s, set.elements)) return false;
  set.vertexCount = s.ReadInt();
  if (set.vertexCount < 0) return s.Refuse("the vertex count %d is negative", set.vertexCount);
  // Tested before the streams are read, so an oversized skinned set is refused without loading its
  // vertices.
  if (mode == qzMeshReadMode::Skinned && set.vertexCount > kSkinnedStreamVertices)
    return s.Refuse("%d skinned vertices are more than the %d a streaming buffer holds", set.vertexCount,
                    kSkinnedStreamVertices);
  const int32_t streamCount = s.ReadInt();
  // Five bytes are the least a stream takes: one for the dynamic flag and four for the stride.
  if (!s.CountFits(streamCount, 5, "stream")) return false;
  set.streams.resize(static_cast<size_t>(streamCount));
  std::vector<int32_t> dataAt;
  for (qzMeshFileStream& stream : set.streams) {
    stream.dynamic = s.ReadByte() != 0;
    stream.stride = s.ReadInt();
    if (s.Overrun()) return false;
    if (stream.stride < 0) return s.Refuse("the stride %d is negative", stream.stride);
    if (mode == qzMeshReadMode::Skinned && stream.stride != kSkinnedVertexSize)
      return s.Refuse("a skinned vertex takes %d bytes, not %d", kSkinnedVertexSize, stream.stride);
    // The product needs 64 bits: a stride of 65536 times 65536 vertices would wrap to 0 in 32 bits
    // and pass the test below.
    const int64_t bytes = static_cast<int64_t>(stream.stride) * set.vertexCount;
    // Remembered for each stream so that a bad bone index, found only after the indices are read,
    // can be reported at its place in the file.
    dataAt.push_back(s.Tell());
    if (bytes > s.Remaining())
      return s.RefuseAt(dataAt.back(), "%d vertices of %d bytes run past the end of the file", set.vertexCount,
                        stream.stride);
    stream.bytes.resize(static_cast<size_t>(bytes));
    if (bytes > 0 && s.Read(stream.bytes.data(), static_cast<int32_t>(bytes)) != bytes)
      return s.RefuseAt(dataAt.back(), "the vertices cannot be read");
  }
  const int32_t indexCount = s.ReadInt();
  if (!s.CountFits(indexCount, 4, "index")) return false;
  set.indices.resize(static_cast<size_t>(indexCount));
  for (int32_t& index : set.indices) {
    index = s.ReadInt();
    if (s.Overrun()) return false;
    // Collision building looks positions up by these numbers, so each must name a vertex. A set
    // without vertices can therefore have no indices.
    if (index < 0 || index >= set.vertexCount)
      return s.Refuse("the index %d is outside the %d vertices", index, set.vertexCount);
  }
  // Skinned vertices keep their bone index at byte 12, whatever the file declares.
  if (mode == qzMeshReadMode::Skinned) {
    // The declared elements are not consulted here. Each stream's stride was already held to 36,
    // so the four bytes at 12 lie inside every vertex.
    for (size_t i = 0; i < set.streams.size(); ++i)
      if (!BonesFit(s, set.streams[i], set.vertexCount, 12, dataAt[i])) return false;
    return true;
  }
  // The order matters: BoneIndicesFit uses stream numbers and offsets that ElementsFit has just
  // checked.
  return ElementsFit(s, set, elementsAt) && BoneIndicesFit(s, set, dataAt);
}

bool ReadMeshMaterialRecord(qzReadStream& s, qzMeshFileMaterial& material) {
  material.shader = s.ReadString();
  const int32_t paramCount = s.ReadInt();
  // The least a parameter takes is 12 bytes: 4 for an empty name, 4 for the kind, and 4 for an
  // empty texture name or a byte count.
  if (!s.CountFits(paramCount, 12, "parameter")) return false;
  material.params.resize(static_cast<size_t>(paramCount));
  for (qzMeshFileParam& p : material.params) {
    p.name = s.ReadString();
    p.kind = s.ReadInt();
    // The kind decides the layout that follows, a string for a texture or a counted block of bytes
    // for the rest.
    if (p.kind == qzMaterialParamTexture) {
      p.texture = s.ReadString();
    } else {
      const int32_t size = s.ReadInt();
      if (!s.CountFits(size, 1, "parameter byte")) return false;
      p.data.resize(static_cast<size_t>(size));
      if (size > 0 && s.Read(p.data.data(), size) != size) return s.Refuse("the parameter cannot be read");
    }
    if (s.Overrun()) return false;
  }
  return !s.Overrun();
}

bool ReadTapeRecord(qzReadStream& s, qzTape& tape) {
  tape.name = s.ReadString();
  tape.position = s.ReadVector();
  tape.second = s.ReadVector();
  return !s.Overrun();
}

namespace {

bool ReadGroup(qzReadStream& s, int32_t version, const qzMeshFile& file, qzMeshFileGroup& group) {
  // The layout grew with the version: 4 has box and name, 3 only the name, and older files
  // neither. Without a stored box the group keeps the one it was created with, and node boxes are
  // derived from that.
  if (version >= 4) {
    group.box.centre = s.ReadVector();
    group.box.halfExtents = s.ReadVector();
  }
  if (version >= 3) group.name = s.ReadString();
  else ConsolePrintf(g_logHub, "Please re-export %s", s.Name());
  const int32_t batchCount = s.ReadInt();
  if (!s.CountFits(batchCount, 24, "batch")) return false;
  group.batches.resize(static_cast<size_t>(batchCount));
  for (size_t i = 0; i < group.batches.size(); ++i) {
    qzMeshBatchRecord& b = group.batches[i];
    // Start of the six-integer record, used for refusal positions: the material is at 4, the
    // vertex range at 8 and the index range at 16.
    const int32_t at = s.Tell();
    b.bufferSet = s.ReadInt();
    b.material = s.ReadInt();
    b.vertices.first = s.ReadInt();
    b.vertices.count = s.ReadInt();
    b.indices.first = s.ReadInt();
    b.indices.count = s.ReadInt();
    if (s.Overrun()) return false;
    // Comes first because the range tests below look the buffer set up by this number.
    if (b.bufferSet < 0 || b.bufferSet >= static_cast<int32_t>(file.bufferSets.size()))
      return s.RefuseAt(at, "batch %d names buffer set %d of %d", i, b.bufferSet, file.bufferSets.size());
    // -1 is allowed and means no material; such a batch is kept but gets no shader.
    if (b.material < -1 || b.material >= static_cast<int32_t>(file.materials.size()))
      return s.RefuseAt(at + 4, "batch %d names material %d of %d", i, b.material, file.materials.size());
    const qzMeshFileBufferSet& set = file.bufferSets[static_cast<size_t>(b.bufferSet)];
    if (!RangeFits(b.vertices, set.vertexCount))
      return s.RefuseAt(at + 8, "batch %d takes %d vertices from %d, outside the %d there are", i, b.vertices.count,
                        b.vertices.first, set.vertexCount);
    if (!RangeFits(b.indices, static_cast<int64_t>(set.indices.size())))
      return s.RefuseAt(at + 16, "batch %d takes %d indices from %d, outside the %d there are", i, b.indices.count,
                        b.indices.first, set.indices.size());
  }
  return !s.Overrun();
}

bool ReadNode(qzReadStream& s, const qzMeshFile& file, qzMeshFileNode& node) {
  node.name = s.ReadString();
  node.position = s.ReadVector();
  node.orientation.x = s.ReadFloat();
  node.orientation.y = s.ReadFloat();
  node.orientation.z = s.ReadFloat();
  node.orientation.w = s.ReadFloat();
  node.scale = s.ReadVector();
  // This integer and the one after the group number are read and dropped, to keep the stream in
  // step with the record.
  s.ReadInt();
  node.secondName = s.ReadString();
  const int32_t groupAt = s.Tell();
  node.group = s.ReadInt();
  s.ReadInt();
  if (s.Overrun()) return false;
  // Loading and drawing index the groups with this number directly, so a bad one has to stop here.
  if (node.group < 0 || node.group >= static_cast<int32_t>(file.groups.size()))
    return s.RefuseAt(groupAt, "node \"%s\" names group %d of %d", node.name, node.group, file.groups.size());
  return true;
}

// The body after the header; false, with the stream's reason, at the first
// thing that does not fit.
bool ReadBody(qzReadStream& s, qzMeshReadMode mode, qzMeshFile& file) {
  int32_t count = s.ReadInt();
  // The smallest sizes passed to CountFits count empty lists and strings as 4 bytes each. A buffer
  // set is then four integers, 16 bytes.
  if (!s.CountFits(count, 16, "buffer set")) return false;
  file.bufferSets.resize(static_cast<size_t>(count));
  for (qzMeshFileBufferSet& set : file.bufferSets)
    if (!ReadMeshBufferSetRecord(s, mode, set)) return false;

  count = s.ReadInt();
  if (!s.CountFits(count, 8, "material")) return false;
  file.materials.resize(static_cast<size_t>(count));
  for (qzMeshFileMaterial& m : file.materials)
    if (!ReadMeshMaterialRecord(s, m)) return false;

  count = s.ReadInt();
  // Only 4 bytes, because a group from before version 3 with no batches is nothing but its batch
  // count.
  if (!s.CountFits(count, 4, "group")) return false;
  file.groups.resize(static_cast<size_t>(count));
  for (qzMeshFileGroup& g : file.groups)
    if (!ReadGroup(s, file.version, file, g)) return false;

  count = s.ReadInt();
  // The 60 bytes are two strings of at least 4, two vectors of 12, a quaternion of 16 and three
  // integers of 4.
  if (!s.CountFits(count, 60, "node")) return false;
  file.nodes.resize(static_cast<size_t>(count));
  for (qzMeshFileNode& n : file.nodes)
    if (!ReadNode(s, file, n)) return false;

  count = s.ReadInt();
  if (!s.CountFits(count, 28, "tape")) return false;
  file.tapes.resize(static_cast<size_t>(count));
  for (qzTape& t : file.tapes)
    if (!ReadTapeRecord(s, t)) return false;
  return !s.Overrun();
}

}  // namespace

bool ReadMeshFile(qzReadStream& s, qzMeshReadMode mode, qzMeshFile& out) {
  // Cleared first, so the early returns below leave no records from an earlier read.
  out = qzMeshFile();
  if (!s.ReadTag("QZ2", 10)) {
    LogWarning(g_logHub, "%s is not a valid mesh%s", s.Name(), s.Why());
    return false;
  }
  s.ReadInt();
  const int32_t type = s.ReadInt();
  if (type != kMeshFileType) {
    // Called to record the reason that Why() adds to the warning; its result is not needed.
    s.Refuse("the file type is %d, a mesh's is %d", type, kMeshFileType);
    LogWarning(g_logHub, "%s is not a mesh%s", s.Name(), s.Why());
    return false;
  }
  // Kept before the body is read, because ReadGroup chooses the group layout by it.
  out.version = s.ReadInt();
  s.ReadInt();
  s.ReadString();
  if (s.Overrun() || !ReadBody(s, mode, out)) {
    // Records read before the failure are dropped too, so no caller sees half a mesh.
    out = qzMeshFile();
    LogWarning(g_logHub, "%s is not a valid mesh%s", s.Name(), s.Why());
    return false;
  }
  return true;
}
