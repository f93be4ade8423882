// Models: loading a 100,000-triangle ".QZM" against reading its bytes in one
// bulk read ("vs_file_read"); drawing 1,000 mesh instances with frustum
// culling on a recording device that only counts calls (CPU cost; "visible"
// instances of 1,000); skinning 10,000 vertices by 60 bones on the processor against
// copying the same vertices ("vs_copy").
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/folder_source.h"
#include "engine/files/resource_factory.h"
#include "engine/platform/window.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "render/models/skinning.h"
#include "render/shaders/shader_file.h"
#include "render/shaders/shader_instance.h"
#include "render/video/d3d9_video.h"
#include "sys/video/recording_device.h"
#include "tools/models/mesh_builder.h"
#include "tools/models/qzm_writer.h"

namespace {

// The benchmarks share one lazily built scene: a temporary game folder, the asset factories and a
// video over a recording adapter. Results pass between benchmarks as seconds per iteration. The
// bulk read leaves its time in the scene and the vertex copy leaves its time in a global, and the
// mesh load and the skinning divide by them. The two baselines must therefore run first, which the
// registration order at the end arranges. The drawing benchmark needs no baseline and reports how
// many instances passed the frustum test.
const char* kVertex =
    "float4x4 World; float4x4 ViewProj;\n"
    "float4 main(float3 p : POSITION) : POSITION { return mul(mul(float4(p, 1), World), ViewProj); }\n";
// Colour is also the name under which Grid gives its material four floats, so the two spellings
// have to stay the same.
const char* kPixel = "float4 Colour;\nfloat4 main() : COLOR { return Colour; }\n";

// A grid of quads in the x-z plane: two triangles each.
qzMeshFile Grid(int side) {
  qzMeshBuilder builder(false);
  const int32_t m = builder.AddMaterial(u"Flat.QZS");
  builder.AddFloats(u"Colour", {1, 1, 1, 1});
  // Vertices go in row by row along z, side + 1 to a row, so the vertex at (x, z) gets index z *
  // (side + 1) + x. The triangle loop below relies on this order.
  for (int z = 0; z <= side; ++z) {
    for (int x = 0; x <= side; ++x) {
      qzSourceVertex v;
      v.position = qzVector3(static_cast<float>(x), 0, static_cast<float>(z));
      v.normal = qzVector3(0, 1, 0);
      builder.AddVertex(v);
    }
  }
  for (int z = 0; z < side; ++z) {
    for (int x = 0; x < side; ++x) {
      // The quad's corner with the lowest x and z. With side 2, the quad at x = 1, z = 1 has a = 4
      // and gives triangles (4, 7, 5) and (5, 7, 8). Both wind the same way, so the cross product
      // of their edges points along +y like the vertex normals.
      const int32_t a = z * (side + 1) + x;
      builder.AddTriangle(m, a, a + side + 1, a + 1);
      builder.AddTriangle(m, a + 1, a + side + 1, a + side + 2);
    }
  }
  return builder.Build(u"Grid");
}

// A game folder with the flat shader, a 100,000-triangle grid and a small
// mesh, and a video over the recording device that meshes use.
struct Scene {
  std::string dir;
  qzWindow* window = nullptr;
  sysRecordingAdapter* adapter = nullptr;  // owned by the video
  std::unique_ptr<D3D9Video> video;
  // Seconds per bulk read, set by BM_ReadMeshFileBytes. Zero means that the baseline has not run.
  double fileReadSeconds = 0;

  Scene() {
    // mkdtemp writes the unique suffix over the X characters in place, so this must be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/corvantis-bench-XXXXXX";
    dir = mkdtemp(pattern);
    std::filesystem::create_directories(dir + "/Shaders");
    std::filesystem::create_directories(dir + "/Models");
    // The temporary stream closes at the end of the statement, so the text is on file before a
    // loader can ask for it.
    std::ofstream(dir + "/Shaders/Flat.vsh") << kVertex;
    std::ofstream(dir + "/Shaders/Flat.psh") << kPixel;
    std::ofstream(dir + "/Shaders/Flat.QZS")
        << "<Shader><Style Name=\"A\"><Technique><Pass><Fragment VShader=\"Flat.vsh\" PShader=\"Flat.psh\"/>"
           "</Pass></Technique></Style></Shader>";
    Save("Models/Big.QZM", WriteMeshFile(Grid(224)));  // 224 x 224 x 2 = 100,352 triangles
    // Nine vertices and eight triangles, so the drawing benchmark weighs the work per instance
    // rather than the size of the mesh.
    Save("Models/Small.QZM", WriteMeshFile(Grid(2)));
    // The folders added below are relative names that depend on the working directory. The
    // benchmark of the raw read uses the full path in dir instead.
    if (chdir(dir.c_str()) != 0) return;
    qzFileSystem::AddSource(new qzFolderSource);
    qzShaderFactory().AddFolder(u"Shaders");
    qzModelFactory().AddFolder(u"Models");
    window = qzWindow::Create(u"models bench", qzIntRect{0, 0, 64, 48}, false);
    sysRecordingScript script;
    script.countOnly = true;  // the benchmarks measure the engine, not a call log
    auto recording = std::make_unique<sysRecordingAdapter>(script);
    // The plain pointer is taken before the move, because recording is empty afterwards.
    adapter = recording.get();
    video = std::make_unique<D3D9Video>(std::move(recording));
    video->CreateOrReset(window, qzVideoSize{64, 48}, nullptr);
    qzSetModelVideo(video.get());
  }
  ~Scene() {
    // The models' video pointer is cleared before the video it refers to is destroyed, and the
    // video goes before the window it was created on.
    qzSetModelVideo(nullptr);
    video.reset();
    delete window;
    std::filesystem::remove_all(dir);
  }
  void Save(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

Scene& TheScene() {
  // Built on the first call and kept until the program exits. The benchmarks call this before they
  // start their clocks, so building the scene is not in their times.
  static Scene scene;
  return scene;
}

void BM_ReadMeshFileBytes(benchmark::State& state) {
  Scene& scene = TheScene();
  // A separate clock is kept because the result must outlive this benchmark. The library may call
  // the function several times with growing iteration counts, and the last call's average is the
  // one that stays.
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The baseline: the file's bytes in one bulk read.
    FILE* file = std::fopen((scene.dir + "/Models/Big.QZM").c_str(), "rb");
    // Declared inside the loop, so allocating and zero-filling the buffer are part of the
    // baseline's cost.
    std::vector<char> bytes;
    if (file && std::fseek(file, 0, SEEK_END) == 0) {
      bytes.resize(static_cast<size_t>(std::ftell(file)));
      std::rewind(file);
      // Shrinks the buffer to the bytes actually read, should the read come up short.
      bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    }
    if (file) std::fclose(file);
    benchmark::DoNotOptimize(bytes.data());
  }
  scene.fileReadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                          static_cast<double>(state.iterations());
}

void BM_LoadMesh100kTriangles(benchmark::State& state) {
  Scene& scene = TheScene();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The only instance: its data is read and released each time.
    qzMesh mesh(u"Big.QZM", u"");
    benchmark::DoNotOptimize(mesh.Data());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
  // The counter is left out when the baseline has not run, for example under a filter, which also
  // avoids dividing by zero. A load of 6 ms against a read of 2 ms gives 3.
  if (scene.fileReadSeconds > 0) state.counters["vs_file_read"] = seconds / scene.fileReadSeconds;
}

void BM_Draw1000InstancesCulled(benchmark::State& state) {
  Scene& scene = TheScene();
  std::vector<std::unique_ptr<qzMesh>> meshes;
  std::vector<qzMatrix> places;
  qzShaderParams world;
  qzMatrix viewProj;
  world.SetMatrix(world.AddVariable(u"ViewProj", qzShaderMatrix, false), &viewProj.m[0][0]);
  for (int i = 0; i < 1000; ++i) {
    meshes.push_back(std::make_unique<qzMesh>(u"Small.QZM", u""));
    meshes.back()->SetParent(&world);
    qzMatrix m;
    // A 40 x 25 field ahead of the camera, half of it outside the view.
    m.m[3][0] = static_cast<float>(i % 40) * 6.0f - 120.0f;
    // Row 3 holds the translation, matching the row-vector order of mul in kVertex. Instance 45 is
    // in column 5, row 1, so it stands at x = -90, z = -154. The whole field spans x from -120 to
    // 114 and z from -160 to -16.
    m.m[3][2] = static_cast<float>(i / 40) * 6.0f - 160.0f;
    places.push_back(m);
  }
  qzCamera camera;
  camera.SetViewport(0, 0, 64, 48);
  camera.SetFov(1.0f);
  camera.SetPosition(qzVector3(0, 10, 0));
  // Update follows the setters and comes before the frustum is read. The camera never moves during
  // the loop, so one call is enough.
  camera.Update();
  const int32_t style = ShaderStyleId(u"A");
  int visible = 0;
  for (auto _ : state) {
    // Reset for every frame, so the counter reports one frame's instances and not a running total.
    visible = 0;
    scene.adapter->ClearCalls();
    scene.video->BeginScene();
    for (size_t i = 0; i < meshes.size(); ++i) {
      const qzBox& b = meshes[i]->Bounds();
      // Moving the centre alone is enough because the placements set nothing but a translation. A
      // rotated or scaled placement would need new half extents too, or visible instances could be
      // culled.
      const qzBox placed{b.centre.Transform(places[i]), b.halfExtents};
      if (!camera.Frustum().IsBoxVisible(placed)) continue;
      ++visible;
      meshes[i]->Render(places[i], 0, style);
    }
    scene.video->EndScene();
  }
  state.counters["visible"] = visible;
}

std::vector<qzSkinnedVertex> SkinnedVertices() {
  std::vector<qzSkinnedVertex> in(10000);
  for (size_t i = 0; i < in.size(); ++i) {
    in[i].position = qzVector3(static_cast<float>(i % 7), static_cast<float>(i % 13), static_cast<float>(i % 5));
    in[i].normal = qzVector3(0, 1, 0);
    // Cycles through 0 to 59, so every index falls inside the 60-matrix palette; vertex 125 gets
    // bone 5. Neighbouring vertices use different matrices.
    in[i].bone = static_cast<int32_t>(i % 60);
  }
  return in;
}

// Seconds per copy of all vertices, set by BM_CopyVertices; zero until it has run.
double g_copySeconds = 0;

void BM_CopyVertices(benchmark::State& state) {
  const std::vector<qzSkinnedVertex> in = SkinnedVertices();
  std::vector<qzPosedVertex> out(in.size());
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Fills the same kind of output array as the skinning does, field by field. The bone index has
    // no place in the result.
    for (size_t i = 0; i < in.size(); ++i) {
      out[i].position = in[i].position;
      out[i].normal = in[i].normal;
      out[i].u = in[i].u;
      out[i].v = in[i].v;
    }
    benchmark::DoNotOptimize(out.data());
  }
  g_copySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                  static_cast<double>(state.iterations());
}

void BM_Skin10000Vertices60Bones(benchmark::State& state) {
  const std::vector<qzSkinnedVertex> in = SkinnedVertices();
  std::vector<qzPosedVertex> out(in.size());
  std::vector<qzMatrix> palette(60);
  // Bone b turns about the y axis by 0.1 * b, from 0 up to 5.9 for bone 59, and all bones share
  // one translation. The palette is built before the clock starts.
  for (size_t b = 0; b < palette.size(); ++b)
    palette[b].FromAxisAngleTranslation(qzVector3(0, 1, 0), 0.1f * static_cast<float>(b), qzVector3(1, 2, 3));
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    SkinVertices(in.data(), static_cast<int32_t>(in.size()), palette.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
  if (g_copySeconds > 0) state.counters["vs_copy"] = seconds / g_copySeconds;
}

}  // namespace

// Benchmarks run in the order they are registered, so each baseline has to stay above the
// benchmark that divides by its time.
BENCHMARK(BM_ReadMeshFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMesh100kTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw1000InstancesCulled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyVertices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Skin10000Vertices60Bones)->Unit(benchmark::kMicrosecond);
