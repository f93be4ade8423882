// Reading a ".QZW" world file one record at a time over the loading stages'
// open stream. The file comes from outside: every count is checked against
// the bytes left before anything is sized from it, every index against the
// list it names, and box sizes against what the physics accepts. A record
// that does not fit is refused on the stream, with the reason and offset.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/files/read_stream.h"
#include "engine/physics/physics_trimesh.h"
#include "world/city/world_records.h"

enum class qzWorldHeader { Valid, NotValid, NotWorld };

// At least 10 bytes, "QZ2", then three int32 of which the second must be 4;
// anything else is refused on the stream.
qzWorldHeader ReadWorldHeader(qzReadStream& stream);

// A buffer set's vertex and index counts and its first stream's vertex
// size, which model parts are checked against.
struct qzWorldSetSize {
  int32_t vertices = 0;
  int32_t indices = 0;
  int32_t firstStride = 0;
};

// What the model records are checked against: the lists read before them.
struct qzWorldModelLimits {
  const std::vector<qzWorldSetSize>* setSizes = nullptr;
  int32_t materialCount = 0;
  int32_t poolVertexCount = 0;
  const std::vector<int32_t>* poolIndices = nullptr;
};

// Record sizes in the file, the least each can take.
constexpr int64_t kWorldVertexBytes = 12;
constexpr int64_t kWorldTriangleBytes = 16;
constexpr int64_t kRoadNodeBytes = 28;
constexpr int64_t kPathNodeBytes = 16;
constexpr int64_t kDecoNodeBytes = 20;
constexpr int64_t kDecoObjectBytes = 8;
constexpr int64_t kPoolVertexBytes = 32;
constexpr int64_t kPoolIndexBytes = 4;
constexpr int64_t kBufferSetBytes = 16;
constexpr int64_t kMaterialBytes = 8;
constexpr int64_t kModelBytes = 32;
constexpr int64_t kWorldObjectBytes = 60;
constexpr int64_t kDynamicObjectBytes = 56;
constexpr int64_t kMarkerBytes = 28;

class qzWorldFileReader {
 public:
  explicit qzWorldFileReader(qzReadStream& stream) : s_(stream) {}

  // A count of records of at least minBytes each that the rest can hold.
  bool ReadCount(int32_t& count, int64_t minBytes);
  // A count, then that many.
  bool ReadVertices(std::vector<qzVector3>& out);
  // Vertex indices below vertexCount; the fourth field is kept as it is.
  bool ReadTriangles(int32_t vertexCount, std::vector<qzPhysicsTriangle>& out);
  // Centre and half extents, which must be finite and not negative.
  bool ReadWorldBox(qzBox& box);
  // Links name nodes of a graph of nodeCount nodes.
  bool ReadRoadNode(int32_t nodeCount, qzWorldRoadNodeRecord& node);
  bool ReadPathNode(int32_t nodeCount, qzWorldPathNodeRecord& node);
  bool ReadDecoNode(int32_t nodeCount, qzWorldDecoNodeRecord& node);
  bool ReadDecoObject(qzWorldDecoObjectRecord& object);
  // Every element in stream 0 and inside the 32-byte pool vertex.
  bool ReadStreamingDeclaration(std::vector<qzMeshElement>& elements);
  bool ReadPool(std::vector<qzWorldPoolVertex>& pool);
  bool ReadPoolIndices(std::vector<int32_t>& indices);
  bool ReadBufferSet(qzMeshFileBufferSet& set);
  bool ReadMaterial(qzMeshFileMaterial& material);
  // Buffer sets, materials and ranges inside what the limits list; a
  // streaming draw range's pool indices name vertices of that range itself.
  bool ReadModel(const qzWorldModelLimits& limits, qzWorldModelRecord& model);
  bool ReadWorldObject(int32_t modelCount, qzWorldObjectRecord& object);
  bool ReadDynamicObject(int32_t modelCount, qzDynamicObjectRecord& object);
  bool ReadMarker(qzTape& marker);

  // Refuses the record the last read began, for a reason of the caller's
  // (a format as for qzFormat); always false.
  template <class... A>
  bool Fail(const char* format, const A&... a) {
    return s_.RefuseAt(offset_, format, a...);
  }
  qzReadStream& Stream() { return s_; }

 private:
  void Begin();
  bool ReadLinks(int32_t nodeCount, std::vector<int32_t>& links);
  bool ReadPart(const qzWorldModelLimits& limits, qzWorldPartRecord& part);
  qzVector3 ReadVector();
  qzQuaternion ReadQuaternion();

  qzReadStream& s_;
  int32_t offset_ = 0;
};
