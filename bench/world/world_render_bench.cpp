// The world's streaming geometry: BuildDynamicGeometry and the streaming pass
// for 40,000 visible streaming vertices (400 objects of 25 quads in four
// materials, half of them already in world space and copied, half
// transformed on the processor) on the recording device, against a plain
// loop that copies and transforms the same vertices into an array, timed in
// alternating rounds of the same run ("vs_plain_loop", the median of the
// rounds' ratios; goal within 1.5).
// CollectVisible160x80: the visibility test of a frame on a 160 x 80 grid of
// cells as a visibility file gives it, the camera's cell listing the
// objects within 300 units of it (time only).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/rounds.h"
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

using benchrounds::SecondsOf;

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
    FillRenderList();
  }
  void FillRenderList() {
    qzWorldRender::ClearRenderList();
    for (const std::unique_ptr<qzWorldObject>& object : session->World().contents.worldObjects)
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

// The plain loop: each object's vertices copied or transformed into out.
void PlainPass(City& city, std::vector<qzWorldPoolVertex>& out) {
  const qzWorldRender& render = *city.session->World().WorldRender();
  qzWorldPoolVertex* to = out.data();
  for (const std::unique_ptr<qzWorldObject>& object : city.session->World().contents.worldObjects) {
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
}

// The frame's streaming work: the dynamic geometry, then the streaming pass.
void StreamingPass(City& city, const qzRender& pass) {
  qzTransformedPartCount = 0;  // what the frame's ClearRenderList does
  qzWorldRender& render = *city.session->World().WorldRender();
  render.BuildDynamicGeometry();
  render.Render(pass, nullptr);
}

void BM_PlainCopyAndTransformLoop(benchmark::State& state) {
  City& city = TheCity();
  std::vector<qzWorldPoolVertex> out(static_cast<size_t>(kObjects * kQuads * 4));
  for (auto _ : state) PlainPass(city, out);
  state.counters["vertices"] = static_cast<double>(out.size());
}

void BM_BuildDynamicGeometryAndStreamingPass(benchmark::State& state) {
  City& city = TheCity();
  const qzRender pass(&city.camera, 0);
  for (auto _ : state) StreamingPass(city, pass);
  int64_t vertices = 0, draws = 0;
  for (const qzRenderListEntry& entry : qzDefaultRenderList) {
    vertices += entry.vertices.count;
    draws += entry.indices.count > 0;
  }
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["transformed_parts"] = qzTransformedPartCount;
  state.counters["draws"] = static_cast<double>(draws);
  // The two in alternating rounds, so that a busy machine slows both alike;
  // the median of the rounds' ratios.
  std::vector<qzWorldPoolVertex> out(static_cast<size_t>(kObjects * kQuads * 4));
  std::vector<double> ratios;
  for (int round = 0; round < 21; ++round) {
    const double streaming = SecondsOf([&] { StreamingPass(city, pass); }, 50);
    const double plain = SecondsOf([&] { PlainPass(city, out); }, 50);
    ratios.push_back(streaming / plain);
  }
  std::nth_element(ratios.begin(), ratios.begin() + 10, ratios.end());
  state.counters["vs_plain_loop"] = ratios[10];
}

void BM_CollectVisible160x80(benchmark::State& state) {
  City& city = TheCity();
  qzVisibility& visibility = *city.session->World().Visibility();
  // The objects stand on a 20 x 20 grid from (0, 0) to (1140, 1140); the
  // box is twice as long along x, so 80 cells along z give 160 along x.
  const int32_t savedSplit = qzVisSplitCount;
  qzVisSplitCount = 80;
  visibility.ForgetWorld();
  visibility.BuildGrid(qzBox{qzVector3(570, 0, 570), qzVector3(1200, 500, 600)});
  for (qzVisibilityCell& cell : visibility.cells)
    for (const std::unique_ptr<qzWorldObject>& object : city.session->World().contents.worldObjects) {
      const float dx = object->GetPosition().x - cell.box.centre.x, dz = object->GetPosition().z - cell.box.centre.z;
      if (dx * dx + dz * dz < 300.0f * 300.0f) cell.entities.push_back(object.get());
    }
  qzCamera camera;
  camera.SetViewport(0, 0, 800, 600);
  camera.SetFov(1.2f);
  camera.SetFarClip(4000.0f);
  camera.SetPosition(qzVector3(570, 20, 570));
  camera.SetOrientation(qzQuaternion::FromAxisAngle(qzVector3(0, 1, 0), 0.7f));
  camera.Update();
  const int32_t cell = visibility.CellAt(camera.Position());
  for (auto _ : state) {
    qzWorldRender::ClearRenderList();
    const auto start = std::chrono::steady_clock::now();
    visibility.CollectVisible(&camera, 1, 31);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["cells_x"] = visibility.cellsX;
  state.counters["cells_z"] = visibility.cellsZ;
  state.counters["cell_entities"] =
      cell >= 0 ? static_cast<double>(visibility.cells[static_cast<size_t>(cell)].entities.size()) : 0.0;
  state.counters["in_view"] = static_cast<double>(visibility.own.hidden.size());
  qzVisSplitCount = savedSplit;
  city.FillRenderList();
}

}  // namespace

BENCHMARK(BM_PlainCopyAndTransformLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildDynamicGeometryAndStreamingPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollectVisible160x80)->UseManualTime()->Unit(benchmark::kMicrosecond);
