// qzPhysicsTriMesh, the triangle-mesh geom of the world's static collision:
// owners fill the vertex and triangle lists and call Build; every triangle a
// geom touches is offered to both owners as qzTriangleContact.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/physics_geom.h"

// Three vertex indices; the fourth field is not read by the physics.
struct qzPhysicsTriangle {
  uint32_t index[3] = {0, 0, 0};
  uint32_t extra = 0;
};

class qzPhysicsTriMesh : public qzPhysicsGeom {
 public:
  qzPhysicsTriMesh();
  ~qzPhysicsTriMesh() override;

  std::vector<qzVector3>& Vertices() { return vertices_; }
  std::vector<qzPhysicsTriangle>& Triangles() { return triangles_; }
  // Hands a copy of the two lists to ODE, so later edits wait for the next
  // Build. A triangle naming a vertex that does not exist is made degenerate
  // (it never touches anything, and the other indices keep their meaning).
  void Build();

 private:
  struct Shape;
  static std::unique_ptr<Shape> MakeShape(const std::vector<qzVector3>& vertices,
                                          const std::vector<qzPhysicsTriangle>& triangles, int& dropped);
  static void ReleaseShape(void* shape);
  static int OnTriangle(dxGeom* mesh, dxGeom* other, int index);
  static void OnTriangleArray(dxGeom* mesh, dxGeom* other, const int* indices, int count);
  static int OnRayTriangle(dxGeom* mesh, dxGeom* ray, int index, double u, double v);

  std::vector<qzVector3> vertices_;
  std::vector<qzPhysicsTriangle> triangles_;
  Shape* shape_ = nullptr;  // what ODE reads; outlives a deferred destruction
};
