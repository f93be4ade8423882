// Builds the records of a one-node ".QZM" mesh from triangles: one vertex
// buffer (position, normal, texture coordinates, and a bone index for
// skinned meshes), one batch per material, the group's box from the vertices.
#pragma once

#include <cstdint>
#include <vector>

#include "render/models/mesh_file.h"

struct qzSourceVertex {
  qzVector3 position;
  qzVector3 normal;
  float u = 0.0f;
  float v = 0.0f;
  int32_t bone = 0;  // used by skinned meshes
};

class qzMeshBuilder {
 public:
  // Skinned meshes use the 36-byte vertex the skinning readers expect.
  explicit qzMeshBuilder(bool skinned) : skinned_(skinned) {}

  // A material naming a shader file; parameters are added to the last one.
  int32_t AddMaterial(const qzWideString& shader);
  void AddTexture(const qzWideString& name, const qzWideString& texture);
  void AddFloats(const qzWideString& name, std::vector<float> values);

  int32_t AddVertex(const qzSourceVertex& v);
  // Triangles go to the batch of the material given; batches are written in
  // the order their materials were first used.
  void AddTriangle(int32_t material, int32_t a, int32_t b, int32_t c);
  // A flat-shaded quad a-b-c-d (clockwise seen from outside, as Direct3D culls).
  void AddQuad(int32_t material, const qzVector3& a, const qzVector3& b, const qzVector3& c, const qzVector3& d,
               int32_t bone = 0);
  void AddTape(const qzWideString& name, const qzVector3& position);

  int32_t VertexCount() const { return static_cast<int32_t>(vertices_.size()); }
  qzMeshFile Build(const qzWideString& nodeName) const;

 private:
  bool skinned_;
  std::vector<qzMeshFileMaterial> materials_;
  std::vector<qzSourceVertex> vertices_;
  std::vector<std::vector<int32_t>> triangles_;  // per material
  std::vector<int32_t> batchOrder_;
  std::vector<qzTape> tapes_;
};
