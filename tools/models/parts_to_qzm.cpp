// parts_to_qzm: joins OBJ parts into one ".QZM" mesh, one named node each,
// drawn with the given shader file and colour; a game model whose parts
// move apart (the minigun's turning barrels and muzzle flash).
//   parts_to_qzm Model.QZM Shader.QZS r g b a name=part.obj ...
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/models/obj_mesh.h"
#include "tools/models/qzm_writer.h"

namespace {

// Appends a one-node part: its buffers, materials, group and node.
void AddPart(qzMeshFile& model, const qzMeshFile& part, const qzWideString& name) {
  // The sizes before appending are the offsets for the part's own indices, which count from 0
  // within the part. They must be read before the inserts below, or the new batches would point
  // past their own records.
  const int32_t sets = static_cast<int32_t>(model.bufferSets.size());
  const int32_t materials = static_cast<int32_t>(model.materials.size());
  const int32_t groups = static_cast<int32_t>(model.groups.size());
  model.bufferSets.insert(model.bufferSets.end(), part.bufferSets.begin(), part.bufferSets.end());
  model.materials.insert(model.materials.end(), part.materials.begin(), part.materials.end());
  // Groups and nodes are copied because the part is const and their indices change.
  for (qzMeshFileGroup group : part.groups) {
    for (qzMeshBatchRecord& batch : group.batches) {
      // With one set already in the model, a batch using the part's set 0 now uses set 1.
      batch.bufferSet += sets;
      // A negative material refers to no entry in the list, so it stays as it is.
      if (batch.material >= 0) batch.material += materials;
    }
    model.groups.push_back(group);
  }
  for (qzMeshFileNode node : part.nodes) {
    node.group += groups;
    // Replaces the node name MeshFromObj gives every model, which would otherwise be the same for
    // all parts.
    node.name = name;
    model.nodes.push_back(node);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // At least one part must follow the six fixed arguments.
  if (argc < 8) {
    std::fprintf(stderr, "usage: parts_to_qzm Model.QZM Shader.QZS r g b a name=part.obj ...\n");
    return 2;
  }
  const float colour[4] = {std::strtof(argv[3], nullptr), std::strtof(argv[4], nullptr), std::strtof(argv[5], nullptr),
                           std::strtof(argv[6], nullptr)};
  qzMeshFile joined;
  for (int i = 7; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    // The first equals sign splits the argument, so a path may contain more of them but a name
    // cannot. An empty name is refused.
    if (eq == std::string::npos || eq == 0) {
      std::fprintf(stderr, "parts_to_qzm: %s is not name=part.obj\n", argv[i]);
      return 2;
    }
    const std::string path = arg.substr(eq + 1);
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    qzObjModel model;
    std::string error;
    if (!in.good() && text.empty()) error = "cannot be read";
    if (error.empty()) ReadObj(text, model, error);
    // One bad part ends the run before anything is written, so the output never holds only some of
    // the parts.
    if (!error.empty() || model.triangles.empty()) {
      std::fprintf(stderr, "parts_to_qzm: %s: %s\n", path.c_str(), error.empty() ? "no triangles" : error.c_str());
      return 1;
    }
    // Every part gets its own material entry, though shader and colour are the same for all.
    const qzMeshFile part = MeshFromObj(model, qzWideFromUtf8(argv[2]), colour);
    // AddPart leaves the version alone, so it is taken from the first part; Build gives each part
    // the same one.
    if (i == 7) joined.version = part.version;
    AddPart(joined, part, qzWideFromUtf8(arg.substr(0, eq)));
  }
  const std::vector<uint8_t> bytes = WriteMeshFile(joined);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "parts_to_qzm: %s cannot be written\n", argv[1]);
    return 1;
  }
  // Arguments from the eighth on are one part each, and a failed part has already returned.
  std::printf("%s: %d parts\n", argv[1], argc - 7);
  return 0;
}
