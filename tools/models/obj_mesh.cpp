// OBJ reading and conversion to mesh records.
#include "tools/models/obj_mesh.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/models/mesh_builder.h"

namespace {

bool CornerIndex(const std::string& corner, int32_t count, int32_t& out) {
  const long n = std::strtol(corner.c_str(), nullptr, 10);
  const long index = n < 0 ? count + n : n - 1;
  if (n == 0 || index < 0 || index >= count) return false;
  out = static_cast<int32_t>(index);
  return true;
}

}  // namespace

bool ReadObj(const std::string& text, qzObjModel& out, std::string& error) {
  out = qzObjModel();
  std::istringstream lines(text);
  std::string line;
  int32_t lineNumber = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "v") {
      qzVector3 p;
      words >> p.x >> p.y >> p.z;
      out.positions.push_back(p);
    } else if (tag == "f") {
      std::vector<int32_t> corners;
      std::string corner;
      while (words >> corner) {
        int32_t index = 0;
        if (!CornerIndex(corner, static_cast<int32_t>(out.positions.size()), index)) {
          error = "line " + std::to_string(lineNumber) + ": no vertex " + corner;
          return false;
        }
        corners.push_back(index);
      }
      for (size_t i = 2; i < corners.size(); ++i) out.triangles.push_back({corners[0], corners[i - 1], corners[i]});
    }
  }
  return true;
}

qzMeshFile MeshFromObj(const qzObjModel& model, const qzWideString& shader, const float colour[4]) {
  std::vector<qzVector3> p;
  for (const qzVector3& v : model.positions) p.push_back(qzVector3(v.x, v.y, -v.z));
  // Mirroring z keeps how a triangle turns on the screen (the picture is the
  // same), so the file's counter-clockwise faces stay counter-clockwise:
  // their corners are reversed to become clockwise, as Direct3D draws fronts.
  std::vector<std::array<int32_t, 3>> triangles;
  for (const auto& t : model.triangles) triangles.push_back({t[0], t[2], t[1]});
  std::vector<qzVector3> normals(p.size());
  for (const auto& t : triangles) {
    // Area-weighted face normals; (b - a) x (c - a) points out of a clockwise face.
    qzVector3 n;
    (p[t[1]] - p[t[0]]).Cross(p[t[2]] - p[t[0]], n);
    for (int32_t i : t) normals[static_cast<size_t>(i)] = normals[static_cast<size_t>(i)] + n;
  }
  qzMeshBuilder builder(false);
  const int32_t material = builder.AddMaterial(shader);
  builder.AddFloats(u"Colour", {colour[0], colour[1], colour[2], colour[3]});
  for (size_t i = 0; i < p.size(); ++i) {
    qzSourceVertex v;
    v.position = p[i];
    const qzVector3 n = normals[i];
    const float length = std::sqrt(Dot(n, n));
    v.normal = length > 0.0f ? n * (1.0f / length) : qzVector3(0, 1, 0);
    builder.AddVertex(v);
  }
  for (const auto& t : triangles) builder.AddTriangle(material, t[0], t[1], t[2]);
  return builder.Build(u"Model");
}
