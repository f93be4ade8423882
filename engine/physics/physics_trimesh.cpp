// The triangle mesh: building ODE's mesh data from the owner's lists, and the
// per-triangle callback that asks both owners about each touched triangle.
#include "engine/physics/physics_trimesh.h"

#include "engine/core/entity.h"
#include "engine/log/log_hub.h"
#include "engine/physics/ode_bridge.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"

static_assert(sizeof(qzVector3) == 12, "ODE reads the vertices with a 12-byte stride");

struct qzPhysicsTriMesh::Shape {
  dTriMeshDataID data = dGeomTriMeshDataCreate();
  std::vector<qzVector3> vertices;
  std::vector<uint32_t> indices;  // three per triangle
  ~Shape() { dGeomTriMeshDataDestroy(data); }
};

qzPhysicsTriMesh::qzPhysicsTriMesh() {
  RegisterPhysicsMessageNames();
  int dropped = 0;
  shape_ = MakeShape({}, {}, dropped).release();
  Adopt(dCreateTriMesh(nullptr, shape_->data, &OnTriangle, &OnTriangleArray, &OnRayTriangle));
}

qzPhysicsTriMesh::~qzPhysicsTriMesh() {
  // The ODE geom may live on until the running collision ends; its data with it.
  ReleaseOdeGeom(&ReleaseShape, shape_);
  shape_ = nullptr;
}

void qzPhysicsTriMesh::ReleaseShape(void* shape) { delete static_cast<Shape*>(shape); }

// A copy of the lists as ODE reads them; out-of-range triangles become
// degenerate ones on vertex 0.
std::unique_ptr<qzPhysicsTriMesh::Shape> qzPhysicsTriMesh::MakeShape(const std::vector<qzVector3>& vertices,
                                                                     const std::vector<qzPhysicsTriangle>& triangles,
                                                                     int& dropped) {
  auto shape = std::make_unique<Shape>();
  const size_t vertexCount = vertices.size();
  dropped = 0;
  if (vertexCount > 0 && !triangles.empty()) {
    shape->vertices = vertices;
    shape->indices.reserve(triangles.size() * 3);
    for (const qzPhysicsTriangle& t : triangles) {
      const bool valid = t.index[0] < vertexCount && t.index[1] < vertexCount && t.index[2] < vertexCount;
      if (!valid) ++dropped;
      for (int i = 0; i < 3; ++i) shape->indices.push_back(valid ? t.index[i] : 0);
    }
  } else {
    // ODE refuses to build an empty mesh and misbehaves on unbuilt data once
    // it has seen a built one; one degenerate triangle touches nothing.
    shape->vertices.assign(1, qzVector3::Zero);
    shape->indices.assign(3, 0);
  }
  dGeomTriMeshDataBuildSingle(shape->data, shape->vertices.data(), sizeof(qzVector3),
                              static_cast<int>(shape->vertices.size()), shape->indices.data(),
                              static_cast<int>(shape->indices.size()), 3 * sizeof(uint32_t));
  return shape;
}

void qzPhysicsTriMesh::Build() {
  if (GetWorld() && GetWorld()->IsColliding()) {
    LogWarning(g_logHub, "Physics: a triangle mesh cannot be rebuilt during a collision");
    return;
  }
  int dropped = 0;
  std::unique_ptr<Shape> next = MakeShape(vertices_, triangles_, dropped);
  if (dropped > 0) {
    LogWarning(g_logHub, "Physics: %d of %d mesh triangles name missing vertices and are ignored", dropped,
               static_cast<int>(triangles_.size()));
  }
  dGeomTriMeshSetData(ShapeGeom(), next->data);
  delete shape_;
  shape_ = next.release();
  // ODE marks the mesh's bounds stale without telling its space, which would
  // then never refresh them; leaving and rejoining the space does.
  dxGeom* geom = GetOdeGeom();
  if (dSpaceID space = dGeomGetSpace(geom)) {
    dSpaceRemove(space, geom);
    dSpaceAdd(space, geom);
  }
  ShapeChanged();
}

int qzPhysicsTriMesh::OnTriangle(dxGeom* mesh, dxGeom* other, int index) {
  // Rays are decided by the ray callback alone, which takes every triangle.
  if (dGeomGetClass(other) == dRayClass) return 1;
  auto* self = static_cast<qzPhysicsGeom*>(dGeomGetData(mesh));
  if (!self) return 0;  // destroyed during this collision
  if (qzEntity* owner = self->GetOwner()) {
    qzTriangleContactInfo info;
    info.ownGeom = self;
    info.otherGeom = static_cast<qzPhysicsGeom*>(dGeomGetData(other));
    info.triangle = index;
    owner->HandleMessage(qzTriangleContactMessage.id, &info, sizeof(info), 0);
    if (!info.accept) return 0;
  }
  // Either side may have been destroyed by the first answer.
  auto* otherGeom = static_cast<qzPhysicsGeom*>(dGeomGetData(other));
  if (!otherGeom || dGeomGetData(mesh) != self) return 0;
  if (qzEntity* owner = otherGeom->GetOwner()) {
    qzTriangleContactInfo info;
    info.ownGeom = otherGeom;
    info.otherGeom = self;
    info.triangle = index;
    owner->HandleMessage(qzTriangleContactMessage.id, &info, sizeof(info), 0);
    if (!info.accept) return 0;
  }
  return 1;
}

void qzPhysicsTriMesh::OnTriangleArray(dxGeom*, dxGeom*, const int*, int) {}

int qzPhysicsTriMesh::OnRayTriangle(dxGeom*, dxGeom*, int, double, double) { return 1; }
