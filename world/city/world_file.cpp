/*
 * Reads a binary world file record by record and checks counts, indices and ranges before they
 * size a list or address one. The header is read first; after it, each reader method takes one
 * list or record from where the stream stands, so calls must follow the file's order. A false
 * return means a failed check or a stream that ran out, and the output may then be half filled.
 * Model parts are checked against materials, buffer sets and pool indices the caller passes in, so
 * those must be known before the first model. Fields without a check are passed on as read.
 */
#include "world/city/world_file.h"

#include <cmath>

#include "sys/video/device_values.h"

namespace {

constexpr int32_t kWorldFormat = 4;
// Matches what ReadPool takes per vertex: position 12 bytes, normal 12, and two floats 8.
constexpr int32_t kPoolVertexSize = 32;
// The six four-byte integers ReadPart takes.
constexpr int32_t kPartBytes = 24;

bool InRange(int64_t value, int64_t size) { return value >= 0 && value < size; }

// first .. first + count inside a list of size entries.
bool RangeInside(int32_t first, int32_t count, int64_t size) {
  // Widened before adding, so first 2147483647 with count 1 gives 2147483648 and is refused
  // instead of wrapping. A count of zero may start right at the end of the list.
  return first >= 0 && count >= 0 && static_cast<int64_t>(first) + count <= size;
}

// Zero extents pass; NaN, infinity and negative values do not.
bool SoundHalfExtents(const qzVector3& h) {
  for (float v : {h.x, h.y, h.z})
    if (!std::isfinite(v) || v < 0.0f) return false;
  return true;
}

}  // namespace

// Tells two failures apart: NotValid for a wrong tag, NotWorld for the right tag with another
// format number.
qzWorldHeader ReadWorldHeader(qzReadStream& s) {
  if (!s.ReadTag("QZ2", 10)) return qzWorldHeader::NotValid;
  // The integers on either side of the format number are read only to step over them.
  s.ReadInt();
  const int32_t format = s.ReadInt();
  s.ReadInt();
  if (format == kWorldFormat) return qzWorldHeader::Valid;
  s.RefuseAt(7, "the format number is %d, a world's is %d", format, kWorldFormat);
  return qzWorldHeader::NotWorld;
}

// Must run before a record's first read, so that a refusal can be placed relative to the record's
// start.
void qzWorldFileReader::Begin() { offset_ = s_.Tell(); }

// Keep the reads as separate statements: as arguments of one call they could run in any order and
// swap the axes.
qzVector3 qzWorldFileReader::ReadVector() {
  qzVector3 v;
  v.x = s_.ReadFloat();
  v.y = s_.ReadFloat();
  v.z = s_.ReadFloat();
  return v;
}

// The scalar part w comes last in the file.
qzQuaternion qzWorldFileReader::ReadQuaternion() {
  qzQuaternion q;
  q.x = s_.ReadFloat();
  q.y = s_.ReadFloat();
  q.z = s_.ReadFloat();
  q.w = s_.ReadFloat();
  return q;
}

// The caller gives the least size a record can have, so the count is bounded before any list is
// sized by it.
bool qzWorldFileReader::ReadCount(int32_t& count, int64_t minBytes) {
  Begin();
  count = s_.ReadInt();
  // Tested before the count is judged, since a short read leaves no meaningful number.
  if (s_.Overrun()) return false;
  if (count < 0) return Fail("the count %d is negative", count);
  // The product is 64-bit and cannot wrap. With 20000 bytes left, 1000 records of 32 bytes need
  // 32000 and are refused before memory is taken.
  if (static_cast<int64_t>(count) * minBytes > s_.Remaining())
    return Fail("%d records cannot fit in the %d bytes left", count, s_.Remaining());
  return true;
}

bool qzWorldFileReader::ReadVertices(std::vector<qzVector3>& out) {
  int32_t count = 0;
  if (!ReadCount(count, kWorldVertexBytes)) return false;
  out.resize(static_cast<size_t>(count));
  for (qzVector3& v : out) v = ReadVector();
  return !s_.Overrun();
}

bool qzWorldFileReader::ReadTriangles(int32_t vertexCount, std::vector<qzPhysicsTriangle>& out) {
  int32_t count = 0;
  if (!ReadCount(count, kWorldTriangleBytes)) return false;
  out.resize(static_cast<size_t>(count));
  for (size_t i = 0; i < out.size(); ++i) {
    qzPhysicsTriangle& t = out[i];
    Begin();
    for (uint32_t& index : t.index) {
      const int32_t value = s_.ReadInt();
      // Checked while still signed; once cast, -1 would be vertex 4294967295. The vertex count
      // must belong to the list these triangles index.
      if (!InRange(value, vertexCount))
        return s_.Refuse("triangle %d names vertex %d of %d", static_cast<int32_t>(i), value, vertexCount);
      index = static_cast<uint32_t>(value);
    }
    t.extra = static_cast<uint32_t>(s_.ReadInt());
  }
  return !s_.Overrun();
}

bool qzWorldFileReader::ReadWorldBox(qzBox& box) {
  Begin();
  box.centre = ReadVector();
  box.halfExtents = ReadVector();
  // Comes first, so a truncated file is not reported as a bad box.
  if (s_.Overrun()) return false;
  // The physics builds its quadtrees over this box and aborts on one that
  // is not a box.
  if (!std::isfinite(box.centre.x) || !std::isfinite(box.centre.y) || !std::isfinite(box.centre.z))
    return Fail("a box centre that is not finite (%g, %g, %g)", box.centre.x, box.centre.y, box.centre.z);
  if (!SoundHalfExtents(box.halfExtents))
    return Fail("a box size that is negative or not finite (%g, %g, %g)", box.halfExtents.x, box.halfExtents.y,
                box.halfExtents.z);
  return true;
}

// Leaves out Begin, because links sit inside a larger record whose start mark must stay. A
// negative nodeCount switches off the range check, for lists that do not name nodes.
bool qzWorldFileReader::ReadLinks(int32_t nodeCount, std::vector<int32_t>& links) {
  const int32_t count = s_.ReadInt();
  if (s_.Overrun()) return false;
  if (count < 0 || static_cast<int64_t>(count) * 4 > s_.Remaining())
    return s_.Refuse("%d links cannot fit in the %d bytes left", count, s_.Remaining());
  links.resize(static_cast<size_t>(count));
  for (int32_t& link : links) {
    link = s_.ReadInt();
    if (nodeCount >= 0 && !InRange(link, nodeCount)) return s_.Refuse("a link names node %d of %d", link, nodeCount);
  }
  return !s_.Overrun();
}

bool qzWorldFileReader::ReadRoadNode(int32_t nodeCount, qzWorldRoadNodeRecord& node) {
  Begin();
  node.id = s_.ReadInt();
  node.position = ReadVector();
  node.nodeFloat = s_.ReadFloat();
  if (!ReadLinks(nodeCount, node.links)) return false;
  // Lies behind the variable-length links, so it can be read only after them.
  node.value = s_.ReadInt();
  return !s_.Overrun();
}

bool qzWorldFileReader::ReadPathNode(int32_t nodeCount, qzWorldPathNodeRecord& node) {
  Begin();
  node.position = ReadVector();
  return ReadLinks(nodeCount, node.links);
}

bool qzWorldFileReader::ReadDecoNode(int32_t nodeCount, qzWorldDecoNodeRecord& node) {
  Begin();
  node.position = ReadVector();
  node.nodeFloat = s_.ReadFloat();
  return ReadLinks(nodeCount, node.links);
}

bool qzWorldFileReader::ReadDecoObject(qzWorldDecoObjectRecord& object) {
  Begin();
  object.letter = s_.ReadInt();
  // These integers are not node numbers, so -1 turns the node check off; the count is still held
  // against the bytes left.
  return ReadLinks(-1, object.values);
}

bool qzWorldFileReader::ReadStreamingDeclaration(std::vector<qzMeshElement>& elements) {
  Begin();
  if (!ReadVertexDeclaration(s_, elements)) return false;
  for (size_t i = 0; i < elements.size(); ++i) {
    const qzMeshElement& e = elements[i];
    const uint32_t size = sysDeclTypeSize(e.type);
    // An element must end within the vertex: 8 bytes at offset 24 end at 32 and pass, 12 bytes
    // there end at 36 and do not. Size 0 is refused as well. The reported position skips a
    // four-byte count and eight bytes per element, so element 2 is placed 20 bytes into the
    // record.
    if (e.stream != 0 || size == 0 || e.offset + size > kPoolVertexSize)
      return s_.RefuseAt(offset_ + 4 + 8 * static_cast<int32_t>(i),
                         "streaming element %d (stream %d, %d bytes at %d) outside the 32-byte pool vertex",
                         static_cast<int32_t>(i), e.stream, size, e.offset);
  }
  return true;
}

bool qzWorldFileReader::ReadPool(std::vector<qzWorldPoolVertex>& pool) {
  int32_t count = 0;
  if (!ReadCount(count, kPoolVertexBytes)) return false;
  pool.resize(static_cast<size_t>(count));
  for (qzWorldPoolVertex& v : pool) {
    v.position = ReadVector();
    v.normal = ReadVector();
    v.u = s_.ReadFloat();
    v.v = s_.ReadFloat();
  }
  return !s_.Overrun();
}

bool qzWorldFileReader::ReadPoolIndices(std::vector<int32_t>& indices) {
  int32_t count = 0;
  if (!ReadCount(count, kPoolIndexBytes)) return false;
  indices.resize(static_cast<size_t>(count));
  // Not judged here, because whether an index is good depends on the draw range using it. ReadPart
  // does that and needs the whole list.
  for (int32_t& index : indices) index = s_.ReadInt();
  return !s_.Overrun();
}

bool qzWorldFileReader::ReadBufferSet(qzMeshFileBufferSet& set) {
  Begin();
  return ReadMeshBufferSetRecord(s_, qzMeshReadMode::Static, set);
}

// A character below 0x20 is what gives away bytes that are not a name; an empty texture name has
// none and passes.
bool qzWorldFileReader::ReadMaterial(qzMeshFileMaterial& material) {
  Begin();
  if (!ReadMeshMaterialRecord(s_, material)) return false;
  // A string and a byte block are laid out alike, so a texture parameter
  // over constant bytes reads in step; its name then holds bytes no file
  // name has.
  for (const qzMeshFileParam& p : material.params)
    if (p.kind == qzMaterialParamTexture)
      for (char16_t c : p.texture)
        if (c < 0x20) return Fail("the texture parameter \"%s\" holds no file name", p.name);
  return true;
}

bool qzWorldFileReader::ReadPart(const qzWorldModelLimits& limits, qzWorldPartRecord& part) {
  // Kept locally instead of through Begin, so the model's own mark survives. Refusals add the
  // field's place to it: material at 4, first vertex at 8, first index at 16.
  const int32_t at = s_.Tell();
  part.bufferSet = s_.ReadInt();
  part.material = s_.ReadInt();
  part.firstVertex = s_.ReadInt();
  part.vertexCount = s_.ReadInt();
  part.firstIndex = s_.ReadInt();
  part.indexCount = s_.ReadInt();
  if (s_.Overrun()) return false;
  // A material of -1 is let through without a lookup; other negatives are refused.
  if (part.material != -1 && !InRange(part.material, limits.materialCount))
    return s_.RefuseAt(at + 4, "a draw range names material %d of %d", part.material, limits.materialCount);
  // Here -1 selects the streaming pools, handled below. For a real buffer set only the extents are
  // checked, not the index values inside it.
  if (part.bufferSet != -1) {
    const int64_t sets = static_cast<int64_t>(limits.setSizes->size());
    if (!InRange(part.bufferSet, sets))
      return s_.RefuseAt(at, "a draw range names buffer set %d of %d", part.bufferSet, static_cast<int32_t>(sets));
    const qzWorldSetSize& set = (*limits.setSizes)[static_cast<size_t>(part.bufferSet)];
    if (!RangeInside(part.firstVertex, part.vertexCount, set.vertices))
      return s_.RefuseAt(at + 8, "a draw range takes %d vertices from %d, past the %d of its buffer set",
                         part.vertexCount, part.firstVertex, set.vertices);
    if (!RangeInside(part.firstIndex, part.indexCount, set.indices))
      return s_.RefuseAt(at + 16, "a draw range takes %d indices from %d, past the %d of its buffer set",
                         part.indexCount, part.firstIndex, set.indices);
    return true;
  }
  const std::vector<int32_t>& pool = *limits.poolIndices;
  if (!RangeInside(part.firstVertex, part.vertexCount, limits.poolVertexCount))
    return s_.RefuseAt(at + 8, "a draw range takes %d vertices from %d, past the %d of the streaming pools",
                       part.vertexCount, part.firstVertex, limits.poolVertexCount);
  if (!RangeInside(part.firstIndex, part.indexCount, static_cast<int64_t>(pool.size())))
    return s_.RefuseAt(at + 16, "a draw range takes %d indices from %d, past the %d of the streaming pools",
                       part.indexCount, part.firstIndex, static_cast<int32_t>(pool.size()));
  // Drawing keeps the low 16 bits of each pool index and counts from the
  // draw range's first vertex, modulo 65536: each must land on the range's own vertices.
  for (int32_t i = 0; i < part.indexCount; ++i) {
    // Cannot leave the pool, since the range was checked just above.
    const int32_t index = pool[static_cast<size_t>(part.firstIndex + i)];
    const uint32_t low = static_cast<uint32_t>(index) & 0xFFFFu;
    // Example: first vertex 65530 with 10 vertices. Index 65538 keeps low bits 2, and 2 - 65530
    // wraps to 8, inside the range. Index 4 wraps to 10 and is refused.
    const uint32_t offset = (low - static_cast<uint32_t>(part.firstVertex)) & 0xFFFFu;
    // The count is known not to be negative, so the cast keeps its value. A range with no vertices
    // refuses any index.
    if (offset >= static_cast<uint32_t>(part.vertexCount))
      return s_.RefuseAt(at + 16, "a streaming index outside its draw range: %d, for %d vertices from %d", index,
                         part.vertexCount, part.firstVertex);
  }
  return true;
}

bool qzWorldFileReader::ReadModel(const qzWorldModelLimits& limits, qzWorldModelRecord& model) {
  Begin();
  model.box.centre = ReadVector();
  model.box.halfExtents = ReadVector();
  model.spaceFlag = s_.ReadInt();
  const int32_t partCount = s_.ReadInt();
  if (s_.Overrun()) return false;
  // Parts have a fixed size, so ten of them need 240 bytes; a larger claim is stopped before the
  // resize.
  if (partCount < 0 || static_cast<int64_t>(partCount) * kPartBytes > s_.Remaining())
    return s_.Refuse("%d parts cannot fit in the %d bytes left", partCount, s_.Remaining());
  model.parts.resize(static_cast<size_t>(partCount));
  for (qzWorldPartRecord& part : model.parts)
    if (!ReadPart(limits, part)) return false;
  return true;
}

bool qzWorldFileReader::ReadWorldObject(int32_t modelCount, qzWorldObjectRecord& object) {
  Begin();
  object.name = s_.ReadString();
  object.secondName = s_.ReadString();
  object.position = ReadVector();
  object.rotation = ReadQuaternion();
  object.third = ReadVector();
  object.model = s_.ReadInt();
  // Unlike a part's material, -1 is not accepted: an object must name a model already counted.
  if (!InRange(object.model, modelCount)) return s_.Refuse("the object names model %d of %d", object.model, modelCount);
  object.values[0] = s_.ReadInt();
  object.values[1] = s_.ReadInt();
  return !s_.Overrun();
}

bool qzWorldFileReader::ReadDynamicObject(int32_t modelCount, qzDynamicObjectRecord& object) {
  Begin();
  object.name = s_.ReadString();
  object.tags = s_.ReadString();
  object.position = ReadVector();
  object.rotation = ReadQuaternion();
  object.third = ReadVector();
  object.model = s_.ReadInt();
  if (!InRange(object.model, modelCount)) return s_.Refuse("the object names model %d of %d", object.model, modelCount);
  object.collisionKind = s_.ReadInt();
  // Cleared first, so a record the caller reuses does not keep the box or behaviour of the object
  // before it.
  object.collisionBox = qzBox();
  object.behaviour = 0;
  // With kind 0 the file holds neither box nor behaviour; reading them anyway would eat into the
  // next record and shift everything after it.
  if (object.collisionKind != 0) {
    object.collisionBox.centre = ReadVector();
    // Marks the extents, not the centre, so the refusal points at the numbers at fault.
    const int32_t boxAt = s_.Tell();
    object.collisionBox.halfExtents = ReadVector();
    object.behaviour = s_.ReadInt();
    // The physics aborts on such a box; the geom is made 1.01 times as large.
    if (!s_.Overrun() && !SoundHalfExtents(object.collisionBox.halfExtents * 1.01f)) {
      // The test ran on the scaled size: 3.4e38 is finite, but 1.01 times that overflows to
      // infinity and is refused. The message shows the size as the file gives it.
      const qzVector3& h = object.collisionBox.halfExtents;
      return s_.RefuseAt(boxAt, "a box size that is negative or not finite (%g, %g, %g)", h.x, h.y, h.z);
    }
  }
  return !s_.Overrun();
}

// Adds no check of its own; the result is that of the shared tape reader.
bool qzWorldFileReader::ReadMarker(qzTape& marker) {
  Begin();
  return ReadTapeRecord(s_, marker);
}
