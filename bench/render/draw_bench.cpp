// Draw submission through the state caches on the recording device (CPU cost
// only): 10,000 draws of one instance, each setting the same shader style,
// against the same draws alternating two styles whose render state differs
// ("vs_no_change"), with the device calls each draw costs
// ("device_calls_per_draw", goal 1 without a change: a redundant shader and
// state set costs no device call). And the translation
// of a typical world shader, first ("compile") and from the program cache
// ("cached", with "vs_compile").
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/files/folder_source.h"
#include "engine/files/resource_factory.h"
#include "engine/platform/window.h"
#include "render/shaders/shader_file.h"
#include "render/shaders/shader_instance.h"
#include "render/video/d3d9_video.h"
#include "sys/shader/hlsl_compiler.h"
#include "sys/video/recording_device.h"

namespace {

constexpr int kDraws = 10000;

const char* kWorldVertex = R"(
float4x4 World; float4x4 View; float4x4 Proj;
float4 LightDirection[4]; float4 LightColour[4];
float4 FogRange;
struct VS_OUT { float4 Pos : POSITION; float2 Tex : TEXCOORD0; float2 Light : TEXCOORD1;
                float4 Col : COLOR0; float Fog : TEXCOORD2; };
VS_OUT main(float3 pos : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0, float2 lm : TEXCOORD1) {
  VS_OUT o;
  float4 view = mul(mul(float4(pos, 1), World), View);
  o.Pos = mul(view, Proj);
  o.Tex = uv; o.Light = lm;
  float4 lit = 0;
  for (int i = 0; i < 4; ++i) lit += LightColour[i] * saturate(dot(n, LightDirection[i].xyz));
  o.Col = lit;
  o.Fog = saturate((FogRange.y - view.z) / (FogRange.y - FogRange.x));
  return o;
}
)";

const char* kWorldPixel = R"(
sampler2D Base; sampler2D LightMap; float4 FogColor;
float4 main(float2 uv : TEXCOORD0, float2 lm : TEXCOORD1, float4 c : COLOR0, float fog : TEXCOORD2) : COLOR {
  float4 t = tex2D(Base, uv) * tex2D(LightMap, lm) * c;
  return float4(lerp(FogColor.rgb, t.rgb, fog), t.a);
}
)";

// A game folder with the world shader and a shader file of two styles that
// differ in culling only, and a video over the recording device.
struct Scene {
  std::string dir;
  qzWindow* window = nullptr;
  sysRecordingAdapter* adapter = nullptr;
  std::unique_ptr<D3D9Video> video;
  qzShaderInstance* instance = nullptr;
  qzShaderParams block;

  Scene() {
    char pattern[] = "/tmp/corvantis-bench-XXXXXX";
    dir = mkdtemp(pattern);
    std::filesystem::create_directories(dir + "/Shaders");
    std::ofstream(dir + "/Shaders/World.vsh") << kWorldVertex;
    std::ofstream(dir + "/Shaders/World.psh") << kWorldPixel;
    std::ofstream(dir + "/Shaders/World.QZS")
        << "<s><Style Name=\"A\"><Technique><Pass><Fragment VShader=\"World.vsh\" PShader=\"World.psh\" "
           "Culling=\"CW\"/></Pass></Technique></Style><Style Name=\"B\"><Technique><Pass><Fragment "
           "VShader=\"World.vsh\" PShader=\"World.psh\" Culling=\"CCW\"/></Pass></Technique></Style></s>";
    if (chdir(dir.c_str()) != 0) return;
    qzFileSystem::AddSource(new qzFolderSource);
    qzShaderFactory().AddFolder(u"Shaders");
    window = qzWindow::Create(u"draw bench", qzIntRect{0, 0, 64, 48}, false);
    sysRecordingScript script;
    script.countOnly = true;  // the benchmarks measure the engine, not a call log
    auto recording = std::make_unique<sysRecordingAdapter>(script);
    adapter = recording.get();
    video = std::make_unique<D3D9Video>(std::move(recording));
    video->CreateOrReset(window, qzVideoSize{64, 48}, nullptr);
    static float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static float vectors[4][4] = {};
    for (const char16_t* name : {u"World", u"View", u"Proj"}) {
      block.SetMatrix(block.AddVariable(name, qzShaderMatrix, false), matrix);
    }
    for (const char16_t* name :
         {u"LightDirection", u"LightDirection[1]", u"LightDirection[2]", u"LightDirection[3]", u"LightColour",
          u"LightColour[1]", u"LightColour[2]", u"LightColour[3]", u"FogRange", u"FogColor"}) {
      block.SetData(block.AddVariable(name, qzShaderData, false), vectors[0], 16);
    }
    instance = video->LoadShader(u"World.QZS");
    instance->SetParameterSource(&block);
  }
  ~Scene() {
    video.reset();
    delete window;
    std::filesystem::remove_all(dir);
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

double g_noChangeSeconds = 0;
double g_compileSeconds = 0;

void Draws(benchmark::State& state, bool change) {
  Scene& scene = TheScene();
  const int32_t styles[2] = {ShaderStyleId(u"A"), ShaderStyleId(u"B")};
  scene.video->SetShader(scene.instance, 0, styles[0]);
  scene.video->Draw(qzRange{0, 3}, sysPrimTriangleList);  // validates and fills the caches
  double seconds = 0;
  size_t calls = 0;
  for (auto _ : state) {
    scene.adapter->ClearCalls();
    const auto start = std::chrono::steady_clock::now();
    // Every draw sets its shader, as the renderers do: without a change the
    // set is redundant and must cost no device call.
    for (int i = 0; i < kDraws; ++i) {
      scene.video->SetShader(scene.instance, 0, styles[change ? i & 1 : 0]);
      scene.video->Draw(qzRange{0, 3}, sysPrimTriangleList);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    calls += scene.adapter->CallCount();
  }
  const double perRun = seconds / static_cast<double>(state.iterations());
  state.counters["device_calls_per_draw"] =
      static_cast<double>(calls) / static_cast<double>(state.iterations()) / kDraws;
  if (!change) g_noChangeSeconds = perRun;
  if (change && g_noChangeSeconds > 0) state.counters["vs_no_change"] = perRun / g_noChangeSeconds;
}

void BM_DrawsNoStateChange(benchmark::State& state) { Draws(state, false); }
void BM_DrawsStateChangeEach(benchmark::State& state) { Draws(state, true); }

void BM_CompileWorldShader(benchmark::State& state) {
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    sysHlslSource vertex;
    vertex.text = kWorldVertex;
    sysHlslSource pixel;
    pixel.stage = sysShaderStage::Pixel;
    pixel.text = kWorldPixel;
    benchmark::DoNotOptimize(sysCompileHlsl(vertex));
    benchmark::DoNotOptimize(sysCompileHlsl(pixel));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  g_compileSeconds = seconds / static_cast<double>(state.iterations());
}

void BM_CachedWorldShader(benchmark::State& state) {
  TheScene();
  const qzWideString path = u"SHADERS\\WORLD.VSH";
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    qzVertexProgram* program = GetVertexProgram(TheScene().video.get(), path, {});
    benchmark::DoNotOptimize(program);
    ReleaseVertexProgram(program);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (g_compileSeconds > 0) {
    state.counters["vs_compile"] = seconds / static_cast<double>(state.iterations()) / g_compileSeconds;
  }
}

}  // namespace

BENCHMARK(BM_DrawsNoStateChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawsStateChangeEach)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileWorldShader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedWorldShader)->Unit(benchmark::kMicrosecond);
