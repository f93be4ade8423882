// One fixed step (Collide, then Step) of a street scene: 8 car-like bodies (a
// box and four offset wheel spheres each), 100 loose boxes and a ground mesh
// of 100,352 triangles. The full pipeline, messages to every owner
// included, is measured against the same scene stepped with bare ODE calls
// in the same run; the counter "vs_bare_ode" is the ratio of the two.
#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/entity.h"
#include "engine/physics/ode_bridge.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_trimesh.h"
#include "engine/physics/physics_world.h"

namespace {

constexpr int kGrid = 224;  // quads per side, two triangles each
constexpr float kCell = 1.0f;
constexpr int kCars = 8;
constexpr int kLooseBoxes = 100;
constexpr float kStep = 1.0f / 75.0f;
constexpr int kSettleSteps = 150;
const qzVector3 kCarHalf(1.0f, 0.5f, 2.0f);
const qzVector3 kWheelOffsets[4] = {
    {-0.9f, -0.5f, 1.4f}, {0.9f, -0.5f, 1.4f}, {-0.9f, -0.5f, -1.4f}, {0.9f, -0.5f, -1.4f}};
constexpr float kWheelRadius = 0.4f;

float GroundHeight(float x, float z) { return 0.5f * std::sin(x * 0.1f) * std::cos(z * 0.1f); }

void MakeGround(std::vector<qzVector3>& vertices, std::vector<qzPhysicsTriangle>& triangles) {
  const float origin = -0.5f * kGrid * kCell;
  for (int j = 0; j <= kGrid; ++j) {
    for (int i = 0; i <= kGrid; ++i) {
      const float x = origin + i * kCell, z = origin + j * kCell;
      vertices.emplace_back(x, GroundHeight(x, z), z);
    }
  }
  for (int j = 0; j < kGrid; ++j) {
    for (int i = 0; i < kGrid; ++i) {
      const uint32_t a = j * (kGrid + 1) + i, b = a + 1, c = a + kGrid + 1, d = c + 1;
      qzPhysicsTriangle t1, t2;  // counter-clockwise from above
      t1.index[0] = a, t1.index[1] = c, t1.index[2] = b;
      t2.index[0] = b, t2.index[1] = c, t2.index[2] = d;
      triangles.push_back(t1);
      triangles.push_back(t2);
    }
  }
}

qzVector3 CarPosition(int car) { return {-30.0f + 8.0f * car, 2.0f, 10.0f}; }
qzVector3 LoosePosition(int box) {
  return {-15.0f + 3.0f * (box % 10), 2.0f + 0.1f * (box % 3), -20.0f + 3.0f * (box / 10)};
}

// An owner that takes part in the whole dialogue, as a car or object would.
class Owner : public qzEntity {
 public:
  void GetTypeName(qzWideString& out) const override { out = u"BenchOwner"; }
  int32_t GetTypeId() const override { return 1; }
  bool CanHandle(int32_t id) override {
    return id == qzCollisionCullMessage.id || id == qzCollisionMessage.id || id == qzContactMessage.id ||
           id == qzTriangleContactMessage.id || id == qzPhysicsForceMessage.id;
  }
  int32_t HandleMessage(int32_t id, void* data, int32_t, int32_t) override {
    if (id == qzPhysicsForceMessage.id) impulse += static_cast<qzPhysicsForceInfo*>(data)->force1.y;
    ++messages;
    return 1;
  }
  int64_t messages = 0;
  float impulse = 0.0f;
};

struct PipelineScene {
  PipelineScene() {
    world.CreateSpace(qzBox{qzVector3::Zero, qzVector3(0.5f * kGrid * kCell, 50.0f, 0.5f * kGrid * kCell)}, 4);
    world.SetGravity(qzVector3(0.0f, -9.81f, 0.0f));
    MakeGround(ground.Vertices(), ground.Triangles());
    ground.Build();
    ground.owner = &owner;
    ground.AddToWorld(&world);
    for (int c = 0; c < kCars; ++c) {
      auto body = std::make_unique<qzPhysicsBody>(&world);
      body->SetMass(1200.0f);
      body->SetBoxInertia(kCarHalf);
      body->flags |= qzBodyTracked;
      auto box = std::make_unique<qzPhysicsBox>(kCarHalf);
      body->SetGeom(box.get());
      body->SetPosition(CarPosition(c));
      box->owner = &owner;
      box->AddToWorld(&world);
      geoms.push_back(std::move(box));
      for (const qzVector3& offset : kWheelOffsets) {
        auto wheel = std::make_unique<qzPhysicsSphere>(kWheelRadius);
        wheel->SetBody(body.get());
        wheel->owner = &owner;
        wheel->AddToWorld(&world);
        wheel->SetOffsetPosition(offset);
        geoms.push_back(std::move(wheel));
      }
      body->Enable();
      cars.push_back(body.get());
      bodies.push_back(std::move(body));
    }
    for (int b = 0; b < kLooseBoxes; ++b) {
      auto body = std::make_unique<qzPhysicsBody>(&world);
      body->SetMass(10.0f);
      body->SetBoxInertia(qzVector3(0.5f, 0.5f, 0.5f));
      auto box = std::make_unique<qzPhysicsBox>(qzVector3(0.5f, 0.5f, 0.5f));
      body->SetGeom(box.get());
      body->SetPosition(LoosePosition(b));
      body->Enable();
      box->owner = &owner;
      box->AddToWorld(&world);
      geoms.push_back(std::move(box));
      bodies.push_back(std::move(body));
    }
    for (int i = 0; i < kSettleSteps; ++i) Step();
  }
  ~PipelineScene() {
    geoms.clear();
    bodies.clear();
  }
  void Step() {
    // A driven car is woken by its driver every step; resting cars would
    // otherwise fall asleep and leave the comparison.
    for (qzPhysicsBody* car : cars) car->Enable();
    world.Collide();
    joints = world.GetContactCount();
    world.Step(kStep);
  }

  qzPhysicsWorld world;
  Owner owner;
  qzPhysicsTriMesh ground;
  std::vector<std::unique_ptr<qzPhysicsGeom>> geoms;
  std::vector<std::unique_ptr<qzPhysicsBody>> bodies;
  std::vector<qzPhysicsBody*> cars;
  int joints = 0;
};

// The same scene in plain ODE: the same masses (worked out in floats as the
// wrappers do), wheels in transform geoms as the wrappers place them, and
// one contact joint per point with the surface two silent owners give.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

void SetBoxMass(dBodyID body, float m, const qzVector3& half) {
  const float lx2 = 4.0f * half.x * half.x, ly2 = 4.0f * half.y * half.y, lz2 = 4.0f * half.z * half.z;
  dMass mass;
  dMassSetZero(&mass);
  mass.mass = m;
  mass.I[0] = m / 12.0f * (ly2 + lz2);
  mass.I[5] = m / 12.0f * (lx2 + lz2);
  mass.I[10] = m / 12.0f * (lx2 + ly2);
  dBodySetMass(body, &mass);
}

struct BareScene {
  BareScene() {
    qzStartOde();
    world = dWorldCreate();
    dWorldSetGravity(world, 0.0, -9.81, 0.0);
    dWorldSetCFM(world, 1e-8);
    dWorldSetERP(world, 0.1);
    dWorldSetQuickStepNumIterations(world, 3);
    group = dJointGroupCreate(0);
    const dVector3 centre = {0.0, 0.0, 0.0, 0.0};
    const dVector3 extents = {0.5 * kGrid * kCell, 50.0, 0.5 * kGrid * kCell, 0.0};
    space = dQuadTreeSpaceCreate(nullptr, centre, extents, 4);
    std::vector<qzVector3> v;
    std::vector<qzPhysicsTriangle> t;
    MakeGround(v, t);
    vertices = v;
    for (const qzPhysicsTriangle& tri : t) indices.insert(indices.end(), tri.index, tri.index + 3);
    meshData = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildSingle(meshData, vertices.data(), sizeof(qzVector3), static_cast<int>(vertices.size()),
                                indices.data(), static_cast<int>(indices.size()), 3 * sizeof(uint32_t));
    dCreateTriMesh(space, meshData, nullptr, nullptr, nullptr);
    for (int c = 0; c < kCars; ++c) {
      dBodyID body = dBodyCreate(world);
      SetBoxMass(body, 1200.0f, kCarHalf);
      const qzVector3 p = CarPosition(c);
      dBodySetPosition(body, p.x, p.y, p.z);
      dGeomSetBody(dCreateBox(space, 2 * kCarHalf.x, 2 * kCarHalf.y, 2 * kCarHalf.z), body);
      for (const qzVector3& offset : kWheelOffsets) {
        dGeomID wheel = dCreateSphere(nullptr, kWheelRadius);
        dGeomSetPosition(wheel, offset.x, offset.y, offset.z);
        dGeomID transform = dCreateGeomTransform(space);
        dGeomTransformSetInfo(transform, 1);
        dGeomTransformSetGeom(transform, wheel);
        dGeomTransformSetCleanup(transform, 1);
        dGeomSetBody(transform, body);
      }
    }
    for (int b = 0; b < kLooseBoxes; ++b) {
      dBodyID body = dBodyCreate(world);
      SetBoxMass(body, 10.0f, qzVector3(0.5f, 0.5f, 0.5f));
      const qzVector3 p = LoosePosition(b);
      dBodySetPosition(body, p.x, p.y, p.z);
      dGeomSetBody(dCreateBox(space, 1.0, 1.0, 1.0), body);
    }
    for (int i = 0; i < kSettleSteps; ++i) Step();
  }
  ~BareScene() {
    dSpaceDestroy(space);
    dGeomTriMeshDataDestroy(meshData);
    dJointGroupDestroy(group);
    dWorldDestroy(world);
  }
  static void Near(void* data, dGeomID a, dGeomID b) {
    auto* scene = static_cast<BareScene*>(data);
    dBodyID ba = dGeomGetBody(a), bb = dGeomGetBody(b);
    if (ba == bb) return;
    if (!(ba && dBodyIsEnabled(ba)) && !(bb && dBodyIsEnabled(bb))) return;
    const int n = dCollide(a, b, 50, &scene->contacts[0].geom, sizeof(dContact));
    for (int i = 0; i < n; ++i) {
      dContact& c = scene->contacts[i];
      c.surface.mode = dContactFDir1;
      c.surface.mu = 10000.0;
      c.fdir1[0] = c.fdir1[1] = c.fdir1[2] = 0.0;
      dJointID joint = dJointCreateContact(scene->world, scene->group, &c);
      dJointAttach(joint, ba, bb);
    }
    scene->joints += n;
  }
  void Step() {
    joints = 0;
    dSpaceCollide(space, this, &Near);
    dWorldQuickStep(world, kStep);
    dJointGroupEmpty(group);
  }

  dWorldID world;
  dJointGroupID group;
  dSpaceID space;
  dTriMeshDataID meshData;
  std::vector<qzVector3> vertices;
  std::vector<uint32_t> indices;
  dContact contacts[50];
  int joints = 0;
};

// The quickest of several short runs, so other work on the machine weighs
// on neither side of the ratio.
template <class Scene>
double SecondsPerStep(Scene& scene) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) scene.Step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 20;
}

void BM_BareOdeStep(benchmark::State& state) {
  BareScene scene;
  for (auto _ : state) scene.Step();
  state.counters["joints_per_step"] = scene.joints;
}
BENCHMARK(BM_BareOdeStep)->Unit(benchmark::kMillisecond);

void BM_PipelineStep(benchmark::State& state) {
  PipelineScene scene;
  // The baseline scene runs in turns with the pipeline's, in the same
  // process and through the same number of steps, so both hold alike piles
  // of contacts when they are timed.
  BareScene bare;
  double pipelineBest = 1e9, bareBest = 1e9;
  for (int round = 0; round < 30; ++round) {
    bareBest = std::min(bareBest, SecondsPerStep(bare));
    pipelineBest = std::min(pipelineBest, SecondsPerStep(scene));
  }
  state.counters["vs_bare_ode"] = pipelineBest / bareBest;
  state.counters["bare_joints_per_step"] = bare.joints;
  state.counters["joints_per_step"] = scene.joints;
  const int64_t messagesBefore = scene.owner.messages;
  for (auto _ : state) scene.Step();
  state.counters["messages_per_step"] =
      static_cast<double>(scene.owner.messages - messagesBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PipelineStep)->Unit(benchmark::kMillisecond);

}  // namespace
