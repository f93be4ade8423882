// The particle fill of 0x4000 one-quad particles alternating between two
// textures ("fill") against a plain loop writing the same vertices from
// precomputed corners into the same ring ("plain_loop"), timed in alternating
// rounds of the same run ("vs_plain_loop": goal within 2); 4,096 decals
// queued and drawn in pass 1; 1,000 smoke particles freed by one update. On
// the recording device, counting calls only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/support/rounds.h"
#include "effects/decals/decal_renderer.h"
#include "effects/particles/effect_vertex.h"
#include "effects/particles/particle_makers.h"
#include "effects/particles/particle_renderer.h"
#include "engine/files/folder_source.h"
#include "engine/files/resource_factory.h"
#include "engine/platform/window.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "render/video/buffers.h"
#include "render/video/d3d9_video.h"
#include "sys/video/recording_device.h"
#include "world/session/frame_messages.h"

namespace {

using benchrounds::SecondsOf;

// At four vertices a quad, this comes to 65,536 vertices, the size PlainLoop gives both its ring
// and its corner list.
constexpr int32_t kQuads = 0x4000;

// The surroundings the benchmarks share. The constructor's order matters: the shaders are copied
// and their folder is registered before anything loads one, and the video exists before
// qzSetModelVideo is given its pointer. The unique_ptr keeps ownership of the video.
struct Scene {
  qzWindow* window = nullptr;
  std::unique_ptr<D3D9Video> video;
  qzCamera camera;

  Scene() {
    // The last argument, 0, leaves a driver already set in the environment in force.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "corvantis_effects_bench";
    std::filesystem::create_directories(dir / "Shaders");
    // Only files with these exact extensions are copied, and the comparison minds case.
    // Overwriting lets a later run reuse the folder left by an earlier one and still pick up
    // changed shaders.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(CORVANTIS_SOURCE_DIR) / "content/effects")) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".QZS" || ext == ".vsh" || ext == ".psh")
        std::filesystem::copy_file(entry.path(), dir / "Shaders" / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // This changes the directory for the whole process, so every relative path opened afterwards
    // resolves inside the bench folder.
    std::filesystem::current_path(dir);
    qzFileSystem::AddSource(new qzFolderSource);
    qzShaderFactory().AddFolder(u"Shaders");
    window = qzWindow::Create(u"effects bench", qzIntRect{0, 0, 64, 48}, false);
    sysRecordingScript script;
    script.countOnly = true;
    video = std::make_unique<D3D9Video>(std::make_unique<sysRecordingAdapter>(script));
    video->CreateOrReset(window, qzVideoSize{64, 48}, nullptr);
    qzSetModelVideo(video.get());
    camera.SetViewport(0, 0, 64, 48);
    camera.SetOrientation(qzQuaternion(0.1f, 0.2f, 0.3f, 0.9f));
    camera.Update();
  }
};

// The scene is built on the first call, so a benchmark run alone through a filter still gets it,
// and later ones reuse it.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

// 0x4000 live one-quad particles, the texture alternating from one to the next.
struct FullGroup {
  qzParticleGroupImpl group{nullptr, qzParticleBlendAdd};
  FullGroup() {
    // The two addresses are made up and point to no object: they serve as distinct, non-null
    // values to compare, and nothing may dereference them.
    auto* a = reinterpret_cast<qzTexture*>(0x1000);
    auto* b = reinterpret_cast<qzTexture*>(0x2000);
    for (int32_t i = 0; i < kQuads; ++i) {
      qzParticle* p = group.Allocate(2);
      p->texture = i % 2 ? b : a;
      // The particles form a grid 128 wide and 128 high at one depth; particle 300, for example,
      // sits at x = 44, y = 2.
      p->position = qzVector3(static_cast<float>(i % 128), static_cast<float>(i / 128), 50.0f);
      p->angle = 0.01f * static_cast<float>(i % 7);
      p->quads.push_back({0.0f, 0.0f, 1.0f, 1.0f, -1.0f, -1.0f, 2.0f, 2.0f});
    }
  }
  // This body runs before the member group is destroyed, so the group's own destructor finds a
  // null texture instead of a made-up address.
  ~FullGroup() { group.texture = nullptr; }
};

// The baseline: the same count of vertices written from precomputed corners
// into a ring of the same layout.
struct PlainLoop {
  std::unique_ptr<qzStreamingBuffer> ring;
  std::vector<qzVector3> corners = std::vector<qzVector3>(4 * static_cast<size_t>(kQuads));
  explicit PlainLoop(Scene& scene)
      : ring(scene.video->NewStreamingVertexBuffer(EffectVertexSize(false), 4 * kQuads, true)) {
    for (size_t i = 0; i < corners.size(); ++i) corners[i] = qzVector3(static_cast<float>(i), 1.0f, 2.0f);
  }
  void Run() {
    const qzColour white{1.0f, 1.0f, 1.0f, 1.0f};
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    // Each run asks for the ring's full capacity. WriteEffectVertex returns the place for the next
    // vertex, so out must be carried from call to call.
    auto* out = static_cast<uint8_t*>(ring->Begin(4 * kQuads));
    for (size_t i = 0; i < corners.size(); ++i)
      out = WriteEffectVertex(out, false, corners[i], white, uv[i % 4][0], uv[i % 4][1]);
    ring->End();
    // Makes the compiler treat the written memory as observed, so it can't drop the stores.
    benchmark::ClobberMemory();
  }
};

void BM_ParticleFill(benchmark::State& state) {
  Scene& scene = TheScene();
  qzParticleRenderer renderer(scene.video.get());
  FullGroup full;
  // The benchmark loop and the rounds below call this same lambda, so both time identical work.
  auto fill = [&] {
    renderer.Fill(scene.camera, full.group.Live());
    benchmark::DoNotOptimize(renderer.Batches().data());
  };
  for (auto _ : state) fill();
  state.counters["batches"] = static_cast<double>(renderer.Batches().size());
  state.SetItemsProcessed(state.iterations() * kQuads);
  // Against the plain loop in alternating rounds, so that a busy machine
  // slows both alike: the median of the rounds' ratios.
  PlainLoop plain(scene);
  std::vector<double> ratios;
  // An odd number of rounds gives a true middle one: index 10 has ten ratios on either side.
  for (int round = 0; round < 21; ++round) {
    const double filled = SecondsOf(fill, 20);
    ratios.push_back(filled / SecondsOf([&] { plain.Run(); }, 20));
  }
  // Only the element at index 10 is put in its sorted place, which is all a median needs.
  std::nth_element(ratios.begin(), ratios.begin() + 10, ratios.end());
  state.counters["vs_plain_loop"] = ratios[10];
}
BENCHMARK(BM_ParticleFill)->Name("fill");

void BM_PlainVertexLoop(benchmark::State& state) {
  PlainLoop plain(TheScene());
  for (auto _ : state) plain.Run();
  state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_PlainVertexLoop)->Name("plain_loop");

void BM_DecalsDrawn(benchmark::State& state) {
  Scene& scene = TheScene();
  qzDecalRenderer renderer;
  qzDecalMaterial materials[2];
  for (qzDecalMaterial& m : materials) {
    m.shader = renderer.LoadShader(u"qzDecal_Mod.QZS");
    renderer.AddMaterial(&m);
  }
  std::vector<int32_t> ids;
  for (int i = 0; i < 4096; ++i) {
    // The id is read before AllocDecal, while the count still equals the index of the decal about
    // to be made. This relies on new decals being appended.
    ids.push_back(qzDecalCount);
    qzDecal* decal = qzDecalRenderer::AllocDecal(&materials[i % 2]);
    for (int k = 0; k < 4; ++k) decal->corners[k] = qzVector3(static_cast<float>(i), 0.0f, static_cast<float>(k));
  }
  qzRender render(&scene.camera, 1);
  for (auto _ : state) {
    for (int32_t id : ids) qzDecalRenderer::QueueDecal(id);
    renderer.Render(&render);
  }
  state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_DecalsDrawn)->Name("decals_4096");

void BM_SmokeFreed(benchmark::State& state) {
  // Called for its side effects: the video and file sources must be in place before the smoke
  // maker is constructed, even when this benchmark runs alone.
  TheScene();
  SmokeMaker smoke(u"Smoke.QZT");
  for (auto _ : state) {
    state.PauseTiming();
    // Zero alpha is what makes these particles due for freeing in the single update timed below;
    // the allocation itself stays outside the timing.
    for (int i = 0; i < 1000; ++i) smoke.Allocate(2)->colour.a = 0.0f;
    state.ResumeTiming();
    smoke.Update(1.0f / 75.0f);
    // A survivor would carry over into the next iteration and make the count of 1,000 wrong.
    if (!smoke.Live().empty()) state.SkipWithError("not every particle was freed");
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SmokeFreed)->Name("smoke_1000_freed");

}  // namespace
