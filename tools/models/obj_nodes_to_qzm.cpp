// obj_nodes_to_qzm: joins OBJ models into one ".QZM" mesh with a named node
// for each, so a model's parts (a helicopter's rotors) can be turned apart
// from its body. Each node sits at the given place (engine coordinates) and
// holds its OBJ as drawn around that point.
//   obj_nodes_to_qzm Model.QZM Shader.QZS r g b a name part.obj x y z [name part.obj x y z ...]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/models/obj_mesh.h"
#include "tools/models/qzm_writer.h"

int main(int argc, char** argv) {
  if (argc < 12 || (argc - 7) % 5 != 0) {
    std::fprintf(
        stderr, "usage: obj_nodes_to_qzm Model.QZM Shader.QZS r g b a name part.obj x y z [name part.obj x y z ...]\n");
    return 2;
  }
  const float colour[4] = {std::strtof(argv[3], nullptr), std::strtof(argv[4], nullptr), std::strtof(argv[5], nullptr),
                           std::strtof(argv[6], nullptr)};
  qzMeshFile joined;
  for (int arg = 7; arg < argc; arg += 5) {
    std::ifstream in(argv[arg + 1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    qzObjModel model;
    std::string error;
    if (text.empty()) error = "cannot be read";
    if (error.empty()) ReadObj(text, model, error);
    if (!error.empty() || model.triangles.empty()) {
      std::fprintf(stderr, "obj_nodes_to_qzm: %s: %s\n", argv[arg + 1], error.empty() ? "no triangles" : error.c_str());
      return 1;
    }
    qzMeshFile part = MeshFromObj(model, qzWideFromUtf8(argv[2]), colour);
    const auto bufferBase = static_cast<int32_t>(joined.bufferSets.size());
    const auto materialBase = static_cast<int32_t>(joined.materials.size());
    const auto groupBase = static_cast<int32_t>(joined.groups.size());
    for (auto& set : part.bufferSets) joined.bufferSets.push_back(std::move(set));
    for (auto& material : part.materials) joined.materials.push_back(std::move(material));
    for (auto& group : part.groups) {
      for (qzMeshBatchRecord& batch : group.batches) {
        batch.bufferSet += bufferBase;
        if (batch.material >= 0) batch.material += materialBase;
      }
      joined.groups.push_back(std::move(group));
    }
    for (qzMeshFileNode node : part.nodes) {
      node.name = qzWideFromUtf8(argv[arg]);
      node.group += groupBase;
      node.position = qzVector3(std::strtof(argv[arg + 2], nullptr), std::strtof(argv[arg + 3], nullptr),
                                std::strtof(argv[arg + 4], nullptr));
      joined.nodes.push_back(node);
    }
  }
  const std::vector<uint8_t> bytes = WriteMeshFile(joined);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "obj_nodes_to_qzm: %s cannot be written\n", argv[1]);
    return 1;
  }
  std::printf("%s: %zu nodes\n", argv[1], joined.nodes.size());
  return 0;
}
