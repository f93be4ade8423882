#include "world/city/world_file.h"

#include <cmath>

#include "engine/files/read_stream.h"
#include "sys/video/device_values.h"

namespace {

constexpr int32_t kWorldFormat = 4;
constexpr int32_t kPoolVertexSize = 32;

bool InRange(int64_t value, int64_t size) { return value >= 0 && value < size; }

// first .. first + count inside a list of size entries.
bool RangeInside(int32_t first, int32_t count, int64_t size) {
  return first >= 0 && count >= 0 && static_cast<int64_t>(first) + count <= size;
}

bool SoundHalfExtents(const qzVector3& h) {
  for (float v : {h.x, h.y, h.z})
    if (!std::isfinite(v) || v < 0.0f) return false;
  return true;
}

}  // namespace

qzWorldHeader ReadWorldHeader(qzReadStream& s) {
  char magic[3] = {};
  if (s.Size() >= 10) s.Read(magic, 3);
  if (magic[0] != 'Q' || magic[1] != 'Z' || magic[2] != '2') return qzWorldHeader::NotValid;
  s.ReadInt();
  const int32_t format = s.ReadInt();
  s.ReadInt();
  return format == kWorldFormat ? qzWorldHeader::Valid : qzWorldHeader::NotWorld;
}

void qzWorldFileReader::Begin() { offset_ = s_.Tell(); }

bool qzWorldFileReader::Fail(const char* reason) {
  reason_ = reason;
  return false;
}

bool qzWorldFileReader::Ended() { return s_.Overrun() ? Fail("the file ends inside the record") : true; }

qzVector3 qzWorldFileReader::ReadVector() {
  qzVector3 v;
  v.x = s_.ReadFloat();
  v.y = s_.ReadFloat();
  v.z = s_.ReadFloat();
  return v;
}

qzQuaternion qzWorldFileReader::ReadQuaternion() {
  qzQuaternion q;
  q.x = s_.ReadFloat();
  q.y = s_.ReadFloat();
  q.z = s_.ReadFloat();
  q.w = s_.ReadFloat();
  return q;
}

bool qzWorldFileReader::ReadCount(int32_t& count, int64_t minBytes) {
  Begin();
  count = s_.ReadInt();
  if (!Ended()) return false;
  if (count < 0 || static_cast<int64_t>(count) * minBytes > s_.Remaining())
    return Fail("a count larger than the rest of the file");
  return true;
}

bool qzWorldFileReader::ReadVertices(std::vector<qzVector3>& out) {
  int32_t count = 0;
  if (!ReadCount(count, kWorldVertexBytes)) return false;
  out.resize(static_cast<size_t>(count));
  for (qzVector3& v : out) v = ReadVector();
  return Ended();
}

bool qzWorldFileReader::ReadTriangles(int32_t vertexCount, std::vector<qzPhysicsTriangle>& out) {
  int32_t count = 0;
  if (!ReadCount(count, kWorldTriangleBytes)) return false;
  out.resize(static_cast<size_t>(count));
  for (qzPhysicsTriangle& t : out) {
    Begin();
    for (uint32_t& index : t.index) {
      const int32_t value = s_.ReadInt();
      if (!InRange(value, vertexCount)) return Fail("a triangle names a vertex that is not there");
      index = static_cast<uint32_t>(value);
    }
    t.extra = static_cast<uint32_t>(s_.ReadInt());
  }
  return Ended();
}

bool qzWorldFileReader::ReadWorldBox(qzBox& box) {
  Begin();
  box.centre = ReadVector();
  box.halfExtents = ReadVector();
  if (!Ended()) return false;
  return SoundHalfExtents(box.halfExtents) ? true : Fail("a box size that is negative or not finite");
}

bool qzWorldFileReader::ReadLinks(int32_t nodeCount, std::vector<int32_t>& links) {
  const int32_t count = s_.ReadInt();
  if (!Ended()) return false;
  if (count < 0 || static_cast<int64_t>(count) * 4 > s_.Remaining())
    return Fail("a count larger than the rest of the file");
  links.resize(static_cast<size_t>(count));
  for (int32_t& link : links) {
    link = s_.ReadInt();
    if (nodeCount >= 0 && !InRange(link, nodeCount)) return Fail("a link names a node that is not there");
  }
  return Ended();
}

bool qzWorldFileReader::ReadRoadNode(int32_t nodeCount, qzWorldRoadNodeRecord& node) {
  Begin();
  node.id = s_.ReadInt();
  node.position = ReadVector();
  node.nodeFloat = s_.ReadFloat();
  if (!ReadLinks(nodeCount, node.links)) return false;
  node.value = s_.ReadInt();
  return Ended();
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
  return ReadLinks(-1, object.values);
}

bool qzWorldFileReader::ReadStreamingDeclaration(std::vector<qzMeshElement>& elements) {
  Begin();
  if (!ReadVertexDeclaration(s_, elements)) return Fail("a declaration that does not fit the file");
  for (const qzMeshElement& e : elements) {
    const uint32_t size = sysDeclTypeSize(e.type);
    if (e.stream != 0 || size == 0 || e.offset + size > kPoolVertexSize)
      return Fail("a streaming element outside the 32-byte pool vertex");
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
  return Ended();
}

bool qzWorldFileReader::ReadPoolIndices(std::vector<int32_t>& indices) {
  int32_t count = 0;
  if (!ReadCount(count, kPoolIndexBytes)) return false;
  indices.resize(static_cast<size_t>(count));
  for (int32_t& index : indices) index = s_.ReadInt();
  return Ended();
}

bool qzWorldFileReader::ReadBufferSet(qzMeshFileBufferSet& set) {
  Begin();
  return ReadMeshBufferSetRecord(s_, qzMeshReadMode::Static, set) ? true
                                                                  : Fail("a buffer set that does not fit the file");
}

bool qzWorldFileReader::ReadMaterial(qzMeshFileMaterial& material) {
  Begin();
  if (!ReadMeshMaterialRecord(s_, material)) return Fail("a material that does not fit the file");
  // A string and a byte block are laid out alike, so a texture parameter
  // over constant bytes reads in step; its name then holds bytes no file
  // name has.
  for (const qzMeshFileParam& p : material.params)
    if (p.kind == qzMaterialParamTexture)
      for (char16_t c : p.texture)
        if (c < 0x20) return Fail("a texture parameter whose name holds no file name");
  return true;
}

bool qzWorldFileReader::ReadPart(const qzWorldModelLimits& limits, qzWorldPartRecord& part) {
  part.bufferSet = s_.ReadInt();
  part.material = s_.ReadInt();
  part.firstVertex = s_.ReadInt();
  part.vertexCount = s_.ReadInt();
  part.firstIndex = s_.ReadInt();
  part.indexCount = s_.ReadInt();
  if (!Ended()) return false;
  if (part.material != -1 && !InRange(part.material, limits.materialCount))
    return Fail("a part names a material that is not there");
  if (part.bufferSet != -1) {
    if (!InRange(part.bufferSet, static_cast<int64_t>(limits.setSizes->size())))
      return Fail("a part names a buffer set that is not there");
    const qzWorldSetSize& set = (*limits.setSizes)[static_cast<size_t>(part.bufferSet)];
    if (!RangeInside(part.firstVertex, part.vertexCount, set.vertices) ||
        !RangeInside(part.firstIndex, part.indexCount, set.indices))
      return Fail("a part reaches past its buffer set");
    return true;
  }
  const std::vector<int32_t>& pool = *limits.poolIndices;
  if (!RangeInside(part.firstVertex, part.vertexCount, limits.poolVertexCount) ||
      !RangeInside(part.firstIndex, part.indexCount, static_cast<int64_t>(pool.size())))
    return Fail("a part reaches past the streaming pools");
  // Drawing keeps the low 16 bits of each pool index and counts from the
  // part's first vertex, modulo 65536: each must land on the part's own vertices.
  for (int32_t i = 0; i < part.indexCount; ++i) {
    const uint32_t low = static_cast<uint32_t>(pool[static_cast<size_t>(part.firstIndex + i)]) & 0xFFFFu;
    const uint32_t offset = (low - static_cast<uint32_t>(part.firstVertex)) & 0xFFFFu;
    if (offset >= static_cast<uint32_t>(part.vertexCount)) return Fail("a streaming index outside its part");
  }
  return true;
}

bool qzWorldFileReader::ReadModel(const qzWorldModelLimits& limits, qzWorldModelRecord& model) {
  Begin();
  model.box.centre = ReadVector();
  model.box.halfExtents = ReadVector();
  model.spaceFlag = s_.ReadInt();
  const int32_t partCount = s_.ReadInt();
  if (!Ended()) return false;
  if (partCount < 0 || static_cast<int64_t>(partCount) * 24 > s_.Remaining())
    return Fail("a count larger than the rest of the file");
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
  object.values[0] = s_.ReadInt();
  object.values[1] = s_.ReadInt();
  if (!Ended()) return false;
  return InRange(object.model, modelCount) ? true : Fail("an object names a model that is not there");
}

bool qzWorldFileReader::ReadDynamicObject(int32_t modelCount, qzDynamicObjectRecord& object) {
  Begin();
  object.name = s_.ReadString();
  object.tags = s_.ReadString();
  object.position = ReadVector();
  object.rotation = ReadQuaternion();
  object.third = ReadVector();
  object.model = s_.ReadInt();
  object.collisionKind = s_.ReadInt();
  object.collisionBox = qzBox();
  object.behaviour = 0;
  if (object.collisionKind != 0) {
    object.collisionBox.centre = ReadVector();
    object.collisionBox.halfExtents = ReadVector();
    object.behaviour = s_.ReadInt();
  }
  if (!Ended()) return false;
  if (!InRange(object.model, modelCount)) return Fail("an object names a model that is not there");
  // The physics aborts on such a box; the geom is made 1.01 times as large.
  if (!SoundHalfExtents(object.collisionBox.halfExtents * 1.01f))
    return Fail("a box size that is negative or not finite");
  return true;
}

bool qzWorldFileReader::ReadMarker(qzTape& marker) {
  Begin();
  return ReadTapeRecord(s_, marker) ? true : Fail("the file ends inside the record");
}
