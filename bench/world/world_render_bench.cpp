// The world's streaming geometry: BuildDynamicGeometry and the streaming pass
// for 40,000 visible streaming vertices (400 objects of 25 quads in four
// materials, half of them already in world space and copied, half
// transformed on the processor) on the recording device, against a plain
// loop that copies and transforms the same vertices into an array, measured
// in the same run ("vs_plain_loop", the goal being within 1.5).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/folder_source.h"
#include "engine/platform/window.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "render/video/d3d9_video.h"
#include "sys/video/recording_device.h"
#include "tools/world/sample_worlds.h"
#include "world/city/world_contents.h"
#include "world/city/world_object.h"
#include "world/city/world_render.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

constexpr int32_t kObjects = 400;
constexpr int32_t kQuads = 25;  // 100 vertices and 150 indices per object
constexpr int32_t kMaterials = 4;

const char* kVertex =
    "float4x4 World; float4x4 View; float4x4 Proj;\n"
    "float4 main(float3 p : POSITION) : POSITION { return mul(mul(mul(float4(p, 1), World), View), Proj); }\n";
const char* kPixel = "float4 main() : COLOR { return float4(1, 1, 1, 1); }\n";
const char* kShader =
    "<Shader><Style Name=\"Lit\"><Technique><Pass Index=\"0\">"
    "<Fragment VShader=\"Bench.vsh\" PShader=\"Bench.psh\"/></Pass></Technique></Style></Shader>";

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

qzWorldFile StreamingCity() {
  qzWorldFile w = GroundWorld(5000.0f);
  std::vector<qzWorldPoolVertex> quads;
  std::vector<int32_t> indices;
  for (int32_t q = 0; q < kQuads; ++q) {
    const float x = static_cast<float>(q % 5) * 10.0f, z = static_cast<float>(q / 5) * 10.0f;
    const int32_t base = static_cast<int32_t>(quads.size());
    quads.push_back({{x, 0, z}, {0, 1, 0}, 0, 0});
    quads.push_back({{x, 0, z + 8}, {0, 1, 0}, 0, 1});
    quads.push_back({{x + 8, 0, z + 8}, {0, 1, 0}, 1, 1});
    quads.push_back({{x + 8, 0, z}, {0, 1, 0}, 1, 0});
    for (int32_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(base + i);
  }
  int32_t models[kMaterials][2];
  for (int32_t m = 0; m < kMaterials; ++m) {
    w.materials.push_back({u"Shaders\\Bench.QZS", {}});
    const int32_t material = static_cast<int32_t>(w.materials.size()) - 1;
    for (int32_t space = 0; space < 2; ++space)
      models[m][space] = AddStreamingModel(w, quads, indices, material, space);
  }
  for (int32_t o = 0; o < kObjects; ++o) {
    qzWorldObjectRecord r;
    r.name = u"BLOCK";
    r.position = qzVector3(static_cast<float>(o % 20) * 60.0f, 0, static_cast<float>(o / 20) * 60.0f);
    r.rotation = qzQuaternion::FromAxisAngle(qzVector3(0, 1, 0), 0.01f * static_cast<float>(o));
    r.model = models[o % kMaterials][o / kMaterials % 2];
    w.objects.push_back(r);
  }
  return w;
}

// A game folder with the city loaded into a session on the recording device,
// every object's parts in the render list as the visible objects put them.
struct City {
  std::string dir;
  qzWindow* window = nullptr;
  std::unique_ptr<D3D9Video> video;
  std::unique_ptr<qzGameSession> session;
  qzCamera camera;

  City() {
    char pattern[] = "/tmp/corvantis-bench-XXXXXX";
    dir = mkdtemp(pattern);
    std::filesystem::create_directories(dir + "/Maps");
    std::filesystem::create_directories(dir + "/Shaders");
    const std::vector<uint8_t> bytes = WriteWorldFile(StreamingCity());
    std::ofstream(dir + "/Maps/World.QZW", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    WriteText(dir + "/Shaders/Bench.vsh", kVertex);
    WriteText(dir + "/Shaders/Bench.psh", kPixel);
    WriteText(dir + "/Shaders/Bench.QZS", kShader);
    if (chdir(dir.c_str()) != 0) return;
    qzFileSystem::AddSource(new qzFolderSource);
    window = qzWindow::Create(u"world render bench", qzIntRect{0, 0, 64, 48}, false);
    sysRecordingScript script;
    script.countOnly = true;
    video = std::make_unique<D3D9Video>(std::make_unique<sysRecordingAdapter>(script));
    video->CreateOrReset(window, qzVideoSize{64, 48}, nullptr);
    qzSetModelVideo(video.get());
    session = std::make_unique<qzGameSession>();
    qzVisibilityFileExists = -1;
    qzWorldScene& world = session->World();
    using Stage = float (*)(qzWorldScene*, int32_t*);
    for (Stage stage : {qzWorldScene::LoadHeader, qzWorldScene::LoadCollision, qzWorldScene::LoadGraphs,
                        qzWorldScene::LoadRenderBuffers, qzWorldScene::LoadMaterials, qzWorldScene::LoadModels,
                        qzWorldScene::LoadWorldObjects, qzWorldScene::LoadDynamicObjects, qzWorldScene::LoadMarkers}) {
      int32_t step = 0;
      while (stage(&world, &step) != 1.0f) {
      }
    }
    qzWorldRender::ClearRenderList();
    for (const std::unique_ptr<qzWorldObject>& object : world.contents.worldObjects)
      for (size_t p = 0; p < object->model->parts.size(); ++p)
        qzDefaultRenderList[static_cast<size_t>(object->model->parts[p].material)].AddPart(
            {object.get(), static_cast<int32_t>(p), 1.0f});
  }
  ~City() {
    session.reset();
    qzSetModelVideo(nullptr);
    video.reset();
    delete window;
    std::filesystem::remove_all(dir);
  }
};

City& TheCity() {
  static City city;
  return city;
}

double g_plainSeconds = 0;  // per pass of the plain loop

void BM_PlainCopyAndTransformLoop(benchmark::State& state) {
  City& city = TheCity();
  const qzWorldRender& render = *city.session->World().WorldRender();
  const std::vector<std::unique_ptr<qzWorldObject>>& objects = city.session->World().contents.worldObjects;
  std::vector<qzWorldPoolVertex> out(static_cast<size_t>(kObjects * kQuads * 4));
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    qzWorldPoolVertex* to = out.data();
    for (const std::unique_ptr<qzWorldObject>& object : objects) {
      const qzWorldModelPart& part = object->model->parts[0];
      const qzWorldPoolVertex* from = render.pool.data() + part.vertices.first;
      const int32_t n = part.vertices.count;
      if (object->model->spaceFlag == 1) {
        std::memcpy(static_cast<void*>(to), from, static_cast<size_t>(n) * sizeof(qzWorldPoolVertex));
      } else {
        const qzMatrix pose = PoseMatrix(object->GetRotation(), object->GetPosition());
        for (int32_t i = 0; i < n; ++i) {
          to[i].position = from[i].position.Transform(pose);
          to[i].normal = from[i].normal.TransformNormal(pose);
          to[i].u = from[i].u;
          to[i].v = from[i].v;
        }
      }
      to += n;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  g_plainSeconds = total / static_cast<double>(state.iterations());
  state.counters["vertices"] = static_cast<double>(out.size());
}

void BM_BuildDynamicGeometryAndStreamingPass(benchmark::State& state) {
  City& city = TheCity();
  qzWorldRender& render = *city.session->World().WorldRender();
  qzRender pass(&city.camera, 0);
  double total = 0;
  for (auto _ : state) {
    qzTransformedPartCount = 0;  // what the frame's ClearRenderList does
    const auto start = std::chrono::steady_clock::now();
    render.BuildDynamicGeometry();
    render.Render(pass, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  int64_t vertices = 0, draws = 0;
  for (const qzRenderListEntry& entry : qzDefaultRenderList) {
    vertices += entry.vertices.count;
    draws += entry.indices.count > 0;
  }
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["transformed_parts"] = qzTransformedPartCount;
  state.counters["draws"] = static_cast<double>(draws);
  if (g_plainSeconds > 0)
    state.counters["vs_plain_loop"] = total / static_cast<double>(state.iterations()) / g_plainSeconds;
}

}  // namespace

BENCHMARK(BM_PlainCopyAndTransformLoop)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildDynamicGeometryAndStreamingPass)->UseManualTime()->Unit(benchmark::kMicrosecond);
