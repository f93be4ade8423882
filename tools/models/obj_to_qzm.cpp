// obj_to_qzm: converts an OBJ model into a one-node ".QZM" mesh drawn with
// the given shader file and colour.
//   obj_to_qzm model.obj Model.QZM Shader.QZS r g b a
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/models/obj_mesh.h"
#include "tools/models/qzm_writer.h"

int main(int argc, char** argv) {
  // The program's name and seven arguments.
  if (argc != 8) {
    std::fprintf(stderr, "usage: obj_to_qzm model.obj Model.QZM Shader.QZS r g b a\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  qzObjModel model;
  std::string error;
  // An unopened file gives this message; one that opens but is empty goes on to fail as having no
  // triangles.
  if (!in.good() && text.empty()) error = "cannot be read";
  // The result can be ignored because ReadObj fills error whenever it returns false.
  if (error.empty()) ReadObj(text, model, error);
  if (!error.empty() || model.triangles.empty()) {
    std::fprintf(stderr, "obj_to_qzm: %s: %s\n", argv[1], error.empty() ? "no triangles" : error.c_str());
    return 1;
  }
  const float colour[4] = {std::strtof(argv[4], nullptr), std::strtof(argv[5], nullptr), std::strtof(argv[6], nullptr),
                           std::strtof(argv[7], nullptr)};
  // The mesh is complete in memory before the output is opened, so a bad model leaves an existing
  // output file as it was.
  const std::vector<uint8_t> bytes = WriteMeshFile(MeshFromObj(model, qzWideFromUtf8(argv[3]), colour));
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "obj_to_qzm: %s cannot be written\n", argv[2]);
    return 1;
  }
  // The mesh has these same counts, as MeshFromObj makes one vertex per position and keeps each
  // triangle; a four-cornered face counts as two triangles.
  std::printf("%s: %zu vertices, %zu triangles\n", argv[2], model.positions.size(), model.triangles.size());
  return 0;
}
