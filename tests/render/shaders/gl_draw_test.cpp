// A lit, textured, fogged quad drawn through shader files on the OpenGL
// device: once with HLSL programs and once with the fixed-function
// descriptions, both against colours worked out by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "render/shaders/shader_file.h"
#include "sys/video/gl_device.h"
#include "tests/engine/files/files_fixture.h"
#include "tests/render/shaders/shader_folder.h"
#include "engine/platform/window.h"
#include "render/shaders/shader_instance.h"
#include "render/video/d3d9_video.h"
#include "render/video/occlusion_query.h"

namespace {

const char* kVertex = R"(
float4x4 World; float4x4 View; float4x4 Proj;
float3 SunDir;
float4 LightColour;
float4 FogRange;
struct VS_OUT { float4 Pos : POSITION; float2 Tex : TEXCOORD0; float4 Col : COLOR0; float Fog : TEXCOORD1; };
VS_OUT main(float3 pos : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0) {
  VS_OUT o;
  float4 view = mul(mul(float4(pos, 1), World), View);
  o.Pos = mul(view, Proj);
  o.Tex = uv;
  o.Col = LightColour * saturate(dot(n, SunDir));
  o.Fog = saturate((FogRange.y - view.z) / (FogRange.y - FogRange.x));
  return o;
}
)";

const char* kPixel = R"(
sampler2D Base : register(s0);
float4 FogColor;
float4 main(float2 uv : TEXCOORD0, float4 c : COLOR0, float fog : TEXCOORD1) : COLOR {
  float4 t = tex2D(Base, uv) * c;
  return float4(lerp(FogColor.rgb, t.rgb, fog), t.a);
}
)";

// The same light and fog as the HLSL programs: the material of the
// description is 1 - MatEmissive = white, fog runs from 1 to 10000.
const char* kFixedVertex = R"(<Root Lighting="1"><Stage/><Fogging/>
  <Light Type="Directional" Diffuse="LightColour" Direction="SunDir"/></Root>)";
const char* kFixedPixel = R"(<Root><Stage Texture="Base"/></Root>)";

const char* kShaderFile = R"(<Shader>
  <Style Name="Hlsl"><Technique><Pass><Fragment VShader="Lit.vsh" PShader="Lit.psh" Culling="None"/></Pass></Technique></Style>
  <Style Name="Fixed"><Technique><Pass><Fragment VShader="LitV.QZLS" PShader="LitP.QZLS" Culling="None"/></Pass></Technique></Style>
</Shader>)";

constexpr int kSize = 16;

// Position, normal and texture coordinates of a quad over the viewport.
const float kQuad[6][8] = {{-1, 1, 0, 0, 0, -1, 0, 0}, {1, 1, 0, 0, 0, -1, 1, 0},  {1, -1, 0, 0, 0, -1, 1, 1},
                           {-1, 1, 0, 0, 0, -1, 0, 0}, {1, -1, 0, 0, 0, -1, 1, 1}, {-1, -1, 0, 0, 0, -1, 0, 1}};

class GLShaderDrawTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    UseShaderFolder();
    Write("Shaders/Lit.vsh", kVertex);
    Write("Shaders/Lit.psh", kPixel);
    Write("Shaders/LitV.QZLS", kFixedVertex);
    Write("Shaders/LitP.QZLS", kFixedPixel);
    Write("Shaders/Lit.QZS", kShaderFile);
    window_ = qzWindow::Create(u"gl shader test", qzIntRect{0, 0, kSize, kSize}, false);
    video_.reset(static_cast<D3D9Video*>(CreateVideo()));
    video_->CreateOrReset(window_, qzVideoSize{kSize, kSize}, nullptr);
    ASSERT_TRUE(video_->IsDeviceCreated());
  }
  void TearDown() override {
    texture_.reset();
    declaration_.reset();
    buffer_.reset();
    video_.reset();
    delete window_;
    GameFolderTest::TearDown();
  }

  // A quad over the whole viewport facing the viewer, and a 2 x 2 texture
  // of red, green, blue and white, bound straight on the device.
  void MakeScene() {
    sysVideoDevice* device = video_->Device();
    const auto& v = kQuad;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof v, 0, sysPoolManaged, &buffer_), sysOk);
    void* bytes = nullptr;
    ASSERT_EQ(buffer_->Lock(0, sizeof v, &bytes, 0), sysOk);
    std::memcpy(bytes, v, sizeof v);
    buffer_->Unlock();
    const sysVertexElement elements[] = {{0, 0, sysDeclTypeFloat3, 0, sysDeclUsagePosition, 0},
                                         {0, 12, sysDeclTypeFloat3, 0, sysDeclUsageNormal, 0},
                                         {0, 24, sysDeclTypeFloat2, 0, sysDeclUsageTexCoord, 0},
                                         sysDeclEnd};
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration_), sysOk);
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, sysFmtA8R8G8B8, sysPoolManaged, &texture_), sysOk);
    sysVideoSurface* level = nullptr;
    ASSERT_EQ(texture_->GetSurfaceLevel(0, 0, &level), sysOk);
    sysLockedRect locked;
    ASSERT_EQ(level->LockRect(&locked, nullptr, 0), sysOk);
    const uint32_t texels[2][2] = {{0xFFFF0000u, 0xFF00FF00u}, {0xFF0000FFu, 0xFFFFFFFFu}};
    for (int y = 0; y < 2; ++y) std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, texels[y], 8);
    level->UnlockRect();
    device->SetStreamSource(0, buffer_.get(), 0, 32);
    device->SetVertexDeclaration(declaration_.get());
    device->SetTexture(0, texture_.get());
  }

  // The variables both techniques read. View puts the quad 5000.5 units
  // ahead, where linear fog from 1 to 10000 is half way; Proj scales depth
  // into 0..1 and leaves x and y.
  struct Scene : qzShaderParams {
    Scene() {
      auto matrix = [this](const char16_t* name, const float* m) {
        SetMatrix(AddVariable(name, qzShaderMatrix, false), m);
      };
      matrix(u"World", identity);
      matrix(u"View", view);
      matrix(u"Proj", proj);
      auto data = [this](const char16_t* name, const float* v) {
        SetData(AddVariable(name, qzShaderData, false), v, 16);
      };
      data(u"SunDir", sun);
      data(u"LightColour", light);
      data(u"FogRange", fogRange);
      data(u"FogColor", fog);
      data(u"MatEmissive", emissive);
    }
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Transposed, as matrix variables are: translation in column 3.
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5000.5f, 0, 0, 0, 1};
    float proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.0001f, 0, 0, 0, 0, 1};
    float sun[4] = {0, 0, -1, 0};
    float light[4] = {0.5f, 1, 1, 1};
    float fogRange[4] = {1, 10000, 0, 0};
    float fog[4] = {0, 0, 1, 1};
    float emissive[4] = {0, 0, 0, 0};
  };

  std::vector<uint32_t> Render(const char16_t* style) {
    qzShaderInstance* instance = video_->LoadShader(u"Lit.QZS");
    EXPECT_NE(instance->File(), nullptr);
    instance->SetParameterSource(&scene_);
    video_->BeginScene();
    video_->Clear(qzClearTarget | qzClearDepth, qzColour{0, 0, 0, 1}, 1.0f, 0);
    video_->SetShader(instance, 0, ShaderStyleId(style));
    video_->Draw(qzRange{0, 6}, sysPrimTriangleList);
    video_->EndScene();
    video_->Present();
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(video_->ReadFrontBuffer(pixels));
    (void)width;
    (void)height;
    return pixels;
  }

  qzWindow* window_ = nullptr;
  std::unique_ptr<D3D9Video> video_;
  std::unique_ptr<sysVertexBuffer> buffer_;
  std::unique_ptr<sysVertexDeclaration> declaration_;
  std::unique_ptr<sysVideoTexture> texture_;
  Scene scene_;
};

int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

}  // namespace

TEST_F(GLShaderDrawTest, LitTexturedFoggedQuadThroughBothTechniques) {
  MakeScene();
  // Each quadrant shows its texel x the light (0.5, 1, 1), half way to blue.
  const struct {
    int x, y;
    float r, g, b;
  } expected[] = {{4, 4, 0.5f * 0.5f, 0.0f, 0.5f},
                  {12, 4, 0.0f, 0.5f, 0.5f},
                  {4, 12, 0.0f, 0.0f, 0.5f + 0.5f},
                  {12, 12, 0.25f, 0.5f, 1.0f}};
  for (const char16_t* style : {u"Hlsl", u"Fixed"}) {
    const std::vector<uint32_t> pixels = Render(style);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
    for (const auto& e : expected) {
      const uint32_t p = pixels[e.y * kSize + e.x];
      EXPECT_NEAR(Channel(p, 16), e.r * 255, 3) << qzWideToUtf8(style) << " at " << e.x << "," << e.y;
      EXPECT_NEAR(Channel(p, 8), e.g * 255, 3) << qzWideToUtf8(style) << " at " << e.x << "," << e.y;
      EXPECT_NEAR(Channel(p, 0), e.b * 255, 3) << qzWideToUtf8(style) << " at " << e.x << "," << e.y;
    }
  }
}

// Run by the test below in a child process on the other rasteriser: writes
// both techniques' frames to the file it is given.
TEST_F(GLShaderDrawTest, DumpFramesForTheOtherRasteriser) {
  const char* path = std::getenv("CORVANTIS_FRAME_DUMP");
  if (!path) GTEST_SKIP() << "run by OtherRasteriserAgrees";
  MakeScene();
  std::ofstream out(path, std::ios::binary);
  for (const char16_t* style : {u"Hlsl", u"Fixed"}) {
    const std::vector<uint32_t> pixels = Render(style);
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size() * 4));
  }
}

// Mesa's two software rasterisers, llvmpipe here and softpipe in a child
// process, must draw the same frames within a small tolerance.
TEST_F(GLShaderDrawTest, OtherRasteriserAgrees) {
  MakeScene();
  std::vector<uint32_t> here;
  for (const char16_t* style : {u"Hlsl", u"Fixed"}) {
    const std::vector<uint32_t> pixels = Render(style);
    here.insert(here.end(), pixels.begin(), pixels.end());
  }
  const std::string dump = Path("frames.bin");
  const char* current = std::getenv("GALLIUM_DRIVER");
  const std::string other = current && std::string(current) == "softpipe" ? "llvmpipe" : "softpipe";
  const std::string command = "GALLIUM_DRIVER=" + other + " CORVANTIS_FRAME_DUMP='" + dump +
                              "' /proc/" + std::to_string(getpid()) +
                              "/exe --gtest_filter=GLShaderDrawTest.DumpFramesForTheOtherRasteriser "
                              ">/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(dump, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), here.size() * 4);
  std::vector<uint32_t> there(here.size());
  std::memcpy(there.data(), bytes.data(), bytes.size());
  int worst = 0;
  for (size_t i = 0; i < here.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      worst = std::max(worst, std::abs(Channel(here[i], shift) - Channel(there[i], shift)));
    }
  }
  EXPECT_LE(worst, 2) << "largest channel difference between " << (current ? current : "llvmpipe")
                      << " and " << other;
}

namespace {
struct Probe : qzOcclusionQuery {
  void OnResult(bool occluded) override { results.push_back(occluded); }
  std::vector<bool> results;
};
}  // namespace

// A quad behind another draws no pixel: its query reports it occluded, the
// one in front does not, and the statistics count both draws.
TEST_F(GLShaderDrawTest, OcclusionQueriesAndStatisticsOnHiddenAndVisibleQuads) {
  MakeScene();
  qzShaderInstance* instance = video_->LoadShader(u"Lit.QZS");
  instance->SetParameterSource(&scene_);
  const int32_t world = InternShaderVariable(u"World");
  float nearWorld[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1000, 0, 0, 0, 1};
  float farWorld[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1000, 0, 0, 0, 1};
  Probe front, hidden;
  video_->AcquireQuery(&front);
  video_->AcquireQuery(&hidden);
  ASSERT_NE(front.deviceQuery, nullptr);

  video_->BeginScene();
  video_->Clear(qzClearTarget | qzClearDepth, qzColour{0, 0, 0, 1}, 1.0f, 0);
  video_->SetShader(instance, 0, ShaderStyleId(u"Hlsl"));
  scene_.SetMatrix(world, nearWorld);
  front.Begin();
  video_->Draw(qzRange{0, 6}, sysPrimTriangleList);
  front.End();
  scene_.SetMatrix(world, farWorld);
  hidden.Begin();
  video_->Draw(qzRange{0, 6}, sysPrimTriangleList);
  hidden.End();
  const qzVideoStatistics stats = video_->Statistics();
  video_->EndScene();
  video_->Present();
  video_->PollQueries(true);
  EXPECT_EQ(front.results, std::vector<bool>{false});
  EXPECT_EQ(hidden.results, std::vector<bool>{true});
  EXPECT_EQ(stats.DrawCalls, 2);
  EXPECT_EQ(stats.Primitives, 4);
  EXPECT_EQ(stats.Vertices, 12);
  EXPECT_EQ(stats.ConstantUploads, 8) << "seven constants while validating, then World once more";
  video_->ReleaseQuery(&front);
  video_->ReleaseQuery(&hidden);
}

// Vertices drawn from memory (the debug primitives' way) give the same frame
// as the same vertices in a buffer.
TEST_F(GLShaderDrawTest, VerticesFromMemoryDrawAsFromABuffer) {
  MakeScene();
  const std::vector<uint32_t> fromBuffer = Render(u"Hlsl");
  video_->BeginScene();
  video_->Clear(qzClearTarget | qzClearDepth, qzColour{0, 0, 0, 1}, 1.0f, 0);
  ASSERT_EQ(video_->Device()->DrawPrimitiveUP(sysPrimTriangleList, 2, kQuad, 32), sysOk);
  video_->EndScene();
  video_->Present();
  std::vector<uint32_t> fromMemory;
  ASSERT_TRUE(video_->ReadFrontBuffer(fromMemory));
  EXPECT_EQ(fromMemory, fromBuffer);
  EXPECT_NE(video_->Device()->DrawPrimitiveUP(sysPrimTriangleList, 0, kQuad, 32), sysOk);
}
