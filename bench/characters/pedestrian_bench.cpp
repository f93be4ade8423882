// 64 walkers on the sample city's pavements for one simulated second, half
// of them in the start view ("walkers"), against the work they stand for done
// in a plain loop over the same steps of the same world ("plain_work", the
// baseline): the skeleton advances of the walkers in view, 64 boxes of the
// walkers' bits in the collision world and the same path steps. The counter
// "vs_plain_work" is the median ratio of alternating rounds (goal within
// 1.5x); "out_vs_in_view" weighs 64 walkers all out of view against 64 all in
// view (goal at most a third); "walk_ms" is a second of 64 walkers, half in
// view. Only the simulated second is timed: the walkers are spawned before
// it and deleted after it, and the plain loop's boxes join and leave the
// collision world outside it. On the recording device, counting calls only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "bench/support/frame_clock.h"
#include "bench/support/rounds.h"
#include "characters/ambient_ped.h"
#include "characters/pedestrian_type.h"
#include "effects/decals/decal_renderer.h"
#include "engine/maths/random.h"
#include "engine/physics/physics_world.h"
#include "framework/core/engine.h"
#include "render/models/animation.h"
#include "render/models/camera.h"
#include "render/models/skeleton.h"
#include "render/models/skinned_mesh.h"
#include "tests/support/game_world.h"
#include "world/city/path_graph.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

constexpr int kWalkers = 64;
constexpr int kSteps = 75;  // one second at 75 Hz
constexpr float kStep = 1.0f / 75.0f;

struct World : GameWorld {
  World() {
    const std::filesystem::path game(CORVANTIS_GAME_DIR);
    std::ifstream in(game / "Maps" / "World.QZW", std::ios::binary);
    OpenBytes("corvantis_pedestrian_bench", std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    std::filesystem::copy(game / "Pedestrians", "Pedestrians",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    LoadPedestrianTypes();
    type = FindPedestrianType(u"BOB");
    camera.SetViewport(0, 0, 800, 600);
    camera.SetFov(1.2f);
    camera.SetFarClip(4000.0f);
    camera.Update();  // the start view: at the origin, looking along -z
    session->World().camera = &camera;
    // Nodes in the start view and nodes out of it, within 600 units. Out of
    // view is behind the camera (which looks along -z) by more than four
    // seconds at a run, so no walker comes into sight during its second:
    // nodes merely outside the view's region could lie in sight beyond 600,
    // or a few steps from its edge.
    for (size_t i = 0; i < g_pathGraph.nodes.size(); ++i) {
      qzSpawnRegion region;
      region.maxDistanceSq = 600.0f * 600.0f;
      region.useFrustum = 1;
      region.frustum = camera.Frustum();
      const qzVector3& at = g_pathGraph.nodes[i].position;
      if (g_pathGraph.nodes[i].links.empty()) continue;
      if (SpawnRegionContains(at, region)) inView.push_back(i);
      else if (at.z > 4.0f * type->runSpeed && at.x * at.x + at.z * at.z < region.maxDistanceSq) outOfView.push_back(i);
    }
    if (inView.empty() || outOfView.empty()) {
      std::fprintf(stderr, "pedestrian_bench: the city has no walk nodes in or behind the start view\n");
      std::exit(1);
    }
    for (int i = 0; i < kWalkers; ++i) {
      body.push_back(std::make_unique<qzSkinnedMesh>(u"Pedestrians\\BOB\\Body.QZM"));
      skeletons.push_back(std::make_unique<qzSkeleton>(u"Pedestrians\\BOB\\Body.QZSK", body.back().get()));
      walk.push_back(std::make_unique<qzAnimation>(u"Pedestrians\\BOB\\Walk.QZA", true));
      skeletons.back()->AddAnimation(walk.back().get());
      skeletons.back()->PlayAnimation(walk.back().get(), 0.0f, -1, 0.0f, 1.0f);
      boxes.push_back(std::make_unique<qzPhysicsBox>(type->size * (qzPedestrianScale * 0.5f)));
      boxes.back()->SetCategoryBits(0x1004);
      boxes.back()->SetCollideBits(0x1202);
      boxes.back()->flags |= qzGeomProbe;
    }
    // An engine without a state of its own, for its frame time and counter:
    // without one the walkers' skeletons would pose at a standstill, their
    // first cross-fade never ending.
    g_engine = &engine;
    engine.SetSleepTime(-1.0f);
    for (int i = 0; i < 10; ++i) EngineFrame();
  }

  void EngineFrame() {
    clock.Advance(75);
    engine.Frame();
  }

  // The node a walker starts on: in view for the first share of them.
  qzPathNode* Start(int i, int shareInView) {
    const std::vector<size_t>& from = i < shareInView ? inView : outOfView;
    return &g_pathGraph.nodes[from[static_cast<size_t>(i) % from.size()]];
  }
  // The visibility half of a game frame: the frame's queued decals go first,
  // as the session's frame drops the last frame's, then each walker's test.
  void Frame() {
    if (qzDecalRenderer* decals = session->DecalRenderer()) decals->ClearFrame();
    for (qzAmbientPed* w : walkers) {
      qzVisTest test;
      test.camera = &camera;
      w->HandleMessage(qzVisTestMessage.id, &test, sizeof test, 0);
    }
  }
  // The walkers of a round, the first shareInView of them in view.
  void Spawn(int shareInView) {
    qzSrand(7);
    for (int i = 0; i < kWalkers; ++i) {
      auto* w = new qzAmbientPed(type);
      w->Spawn(Start(i, shareInView), 7.5f);
      walkers.push_back(w);
    }
  }
  // One simulated second of them.
  void Walk() {
    for (int s = 0; s < kSteps; ++s) {
      EngineFrame();
      Step(kStep);
      Frame();
    }
  }
  void Remove() {
    for (qzAmbientPed* w : walkers) session->Scene()->DeleteEntity(w);
    walkers.clear();
  }

  // The plain loop's walkers where the walkers of a half-in-view round start.
  void PlaceBoxes() {
    qzSrand(7);
    at.assign(kWalkers, qzVector3());
    velocity.assign(kWalkers, qzVector3());
    from.assign(kWalkers, nullptr);
    to.assign(kWalkers, nullptr);
    for (int i = 0; i < kWalkers; ++i) {
      from[i] = Start(i, kWalkers / 2);
      to[i] = from[i]->links.front();
      at[i] = from[i]->position;
      boxes[static_cast<size_t>(i)]->AddToWorld(&Physics());
    }
  }
  void PlainWork() {
    for (int s = 0; s < kSteps; ++s) {
      EngineFrame();
      Step(kStep);
      for (int i = 0; i < kWalkers; ++i) {
        // The path step: the reach rule, then the smoothed walk.
        qzVector3 d = to[i]->position - at[i];
        d.y = 0.0f;
        if (d.x * d.x + d.z * d.z < 20.0f) {
          qzPathNode* left = from[i];
          from[i] = to[i];
          to[i] = to[i]->PickNextNode(left);
        }
        d.Normalize();
        velocity[i] = Lerp(velocity[i], d * type->walkSpeed, 2.0f * kStep);
        at[i] = at[i] + velocity[i] * kStep;
        boxes[static_cast<size_t>(i)]->SetPosition(at[i] + qzVector3(0.0f, 10.0f, 0.0f));
        if (i < kWalkers / 2) skeletons[static_cast<size_t>(i)]->Advance(kStep);
      }
    }
  }
  void RemoveBoxes() {
    for (auto& box : boxes) box->RemoveFromWorld(&Physics());
  }

  // Seconds of a simulated second of walkers spawned with the share in view.
  double TimedWalk(int shareInView) {
    Spawn(shareInView);
    const double seconds = benchrounds::SecondsOf([&] { Walk(); }, 1);
    Remove();
    return seconds;
  }
  double TimedPlainWork() {
    PlaceBoxes();
    const double seconds = benchrounds::SecondsOf([&] { PlainWork(); }, 1);
    RemoveBoxes();
    return seconds;
  }

  benchrounds::FrameClock clock;  // moved a step at a time
  qzEngine engine{clock};
  qzCamera camera;
  const qzPedestrianType* type = nullptr;
  std::vector<size_t> inView, outOfView;
  std::vector<qzAmbientPed*> walkers;
  std::vector<qzVector3> at, velocity;
  std::vector<qzPathNode*> from, to;
  std::vector<std::unique_ptr<qzSkinnedMesh>> body;
  std::vector<std::unique_ptr<qzAnimation>> walk;
  std::vector<std::unique_ptr<qzSkeleton>> skeletons;
  std::vector<std::unique_ptr<qzPhysicsBox>> boxes;
};

World& TheWorld() {
  static World* world = new World;
  return *world;
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

void BM_Walkers(benchmark::State& state) {
  World& world = TheWorld();
  world.TimedWalk(kWalkers / 2);
  world.TimedPlainWork();
  constexpr int kRounds = 7;
  std::vector<double> vsPlain, outVsIn, walk;
  for (int r = 0; r < kRounds; ++r) {
    const double walkers = world.TimedWalk(kWalkers / 2);
    vsPlain.push_back(walkers / world.TimedPlainWork());
    outVsIn.push_back(world.TimedWalk(0) / world.TimedWalk(kWalkers));
    walk.push_back(walkers * 1000.0);
  }
  state.counters["vs_plain_work"] = Median(vsPlain);
  state.counters["out_vs_in_view"] = Median(outVsIn);
  state.counters["walk_ms"] = Median(walk);
  for (auto _ : state) {
    state.PauseTiming();
    world.Spawn(kWalkers / 2);
    state.ResumeTiming();
    world.Walk();
    state.PauseTiming();
    world.Remove();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Walkers)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
