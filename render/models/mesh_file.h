// The contents of a ".QZM" mesh file as read, before any device object is
// made: static meshes and skinned meshes build their buffers from these
// records, and the content tools write them back out.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/maths/matrix.h"
#include "engine/maths/small_types.h"
#include "render/video/buffers.h"
#include "render/video/video.h"

class qzReadStream;

// The file's vertex element is the 8-byte Direct3D 9 element vertex formats take.
using qzMeshElement = qzVertexElement;

// Element types and usages the readers look at.
enum : uint8_t {
  qzDeclTypeFloat1 = 0,
  qzDeclTypeFloat2 = 1,
  qzDeclTypeFloat3 = 2,
  qzDeclTypeFloat4 = 3,
  qzDeclTypeColour = 4,
  qzDeclTypeUnused = 17,
  qzDeclUsagePosition = 0,
  qzDeclUsageBlendIndices = 2,
  qzDeclUsageNormal = 3,
  qzDeclUsageTexCoord = 5,
  qzDeclEndStream = 0xFF,
};

struct qzMeshFileStream {
  bool dynamic = false;
  int32_t stride = 0;
  std::vector<uint8_t> bytes;  // stride x vertex count
};

struct qzMeshFileBufferSet {
  // Up to the end marker, which is left out when the file wrote one.
  std::vector<qzMeshElement> elements;
  int32_t vertexCount = 0;
  std::vector<qzMeshFileStream> streams;
  std::vector<int32_t> indices;  // each below vertexCount
};

enum : int32_t { qzMaterialParamTexture = 1 };

struct qzMeshFileParam {
  qzWideString name;
  int32_t kind = 0;
  qzWideString texture;       // kind 1
  std::vector<uint8_t> data;  // every other kind
};

struct qzMeshFileMaterial {
  qzWideString shader;
  std::vector<qzMeshFileParam> params;
};

struct qzMeshBatchRecord {
  int32_t bufferSet = 0;
  int32_t material = -1;  // -1: no material, never drawn
  qzRange vertices;       // lowest vertex index, vertex count
  qzRange indices;        // start index, index count
};

struct qzMeshFileGroup {
  qzBox box;  // zero in files older than version 4
  qzWideString name;
  std::vector<qzMeshBatchRecord> batches;
};

struct qzMeshFileNode {
  qzWideString name;
  qzVector3 position;
  qzQuaternion orientation;
  qzVector3 scale;
  qzWideString secondName;
  int32_t group = 0;
};

// A named marker point of a model.
struct qzTape {
  qzWideString name;
  qzVector3 position;
  qzVector3 second;
};

struct qzMeshFile {
  int32_t version = 4;
  std::vector<qzMeshFileBufferSet> bufferSets;
  std::vector<qzMeshFileMaterial> materials;
  std::vector<qzMeshFileGroup> groups;
  std::vector<qzMeshFileNode> nodes;
  std::vector<qzTape> tapes;
};

// How ReadMeshFile treats vertex streams: static meshes take any declaration
// that fits its streams; skinned meshes need 36-byte skinned vertices and at
// most 65536 of them per stream (their streaming buffers' size).
enum class qzMeshReadMode { Static, Skinned };

// Reads a whole mesh file from the stream; the stream's name names the file
// in the log. A refused file logs "%s is not a valid mesh" or "%s is not a
// mesh" as a warning and leaves out empty. Every count, index and range is
// checked against what the file really holds.
bool ReadMeshFile(qzReadStream& stream, qzMeshReadMode mode, qzMeshFile& out);

// The records mesh files share with world files, one at a time: false at the
// first thing that does not fit what the stream holds (the caller names the
// file). A buffer set's indices lie below its vertex count and its elements
// inside its streams' strides.
// A declaration's elements up to the end marker, which is left out.
bool ReadVertexDeclaration(qzReadStream& stream, std::vector<qzMeshElement>& elements);
bool ReadMeshBufferSetRecord(qzReadStream& stream, qzMeshReadMode mode, qzMeshFileBufferSet& set);
bool ReadMeshMaterialRecord(qzReadStream& stream, qzMeshFileMaterial& material);
bool ReadTapeRecord(qzReadStream& stream, qzTape& tape);

// Bones of the palette that skins vertices ("WorldArray[0]" to "[99]").
constexpr int32_t kMaxBones = 100;
// Vertices of one skinned stream's streaming buffer.
constexpr int32_t kSkinnedStreamVertices = 65536;
