// The ".QZM" reader on arbitrary bytes, as a static and as a skinned mesh;
// whatever it accepts must hold only in-range indices, and whatever it
// refuses must say why.
#include <cstddef>
#include <cstdint>

#include "engine/files/read_stream.h"
#include "render/models/mesh_file.h"
#include "render/models/skinning.h"

namespace {

// Follows each batch to its buffer set and each node to its group. A negative index becomes a huge
// size_t in the cast, so at() throws, and the uncaught exception ends the run just as a trap does.
void Check(const qzMeshFile& file) {
  for (const qzMeshFileGroup& g : file.groups)
    for (const qzMeshBatchRecord& b : g.batches) {
      const qzMeshFileBufferSet& set = file.bufferSets.at(static_cast<size_t>(b.bufferSet));
      // A range may end exactly at the count: first 10 with count 20 fits a set of 30 vertices.
      if (b.vertices.first + b.vertices.count > set.vertexCount) __builtin_trap();
      if (static_cast<size_t>(b.indices.first + b.indices.count) > set.indices.size()) __builtin_trap();
    }
  for (const qzMeshFileNode& n : file.nodes) (void)file.groups.at(static_cast<size_t>(n.group));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // Each mode gets its own stream, so the second read starts at the first byte again, and a
  // refusal as static does not skip the skinned attempt.
  for (qzMeshReadMode mode : {qzMeshReadMode::Static, qzMeshReadMode::Skinned}) {
    qzMemoryReadStream stream(u"Fuzz.QZM", data, static_cast<int32_t>(size));
    qzMeshFile file;
    if (!ReadMeshFile(stream, mode, file)) {
      if (!stream.Refusal().Refused()) __builtin_trap();
      continue;
    }
    Check(file);
    if (mode != qzMeshReadMode::Skinned) continue;
    static qzMatrix palette[kMaxBones];
    for (const qzMeshFileBufferSet& set : file.bufferSets)
      for (const qzMeshFileStream& s : set.streams) {
        std::vector<qzSkinnedVertex> vertices;
        SkinnedVerticesFromStream(s, set.vertexCount, vertices);
        // Sized to match the source vertices, because skinning writes its results straight into
        // this buffer.
        std::vector<qzPosedVertex> posed(vertices.size());
        SkinVertices(vertices.data(), static_cast<int32_t>(vertices.size()), palette, posed.data());
      }
  }
  return 0;
}
