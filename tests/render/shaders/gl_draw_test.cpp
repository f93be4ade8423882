// Draws on the OpenGL device through the video object's own objects
// (streaming buffers, a vertex format, a loaded ".QZT"): a lit, textured,
// fogged quad through shader files, once with HLSL programs and once with
// the fixed-function descriptions, against colours worked out by hand; the
// other rasteriser, occlusion queries, screen-space vertices and the debug
// primitives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/platform/window.h"
#include "render/shaders/shader_file.h"
#include "render/shaders/shader_instance.h"
#include "render/video/buffers.h"
#include "render/video/d3d9_video.h"
#include "render/video/occlusion_query.h"
#include "render/video/texture.h"
#include "sys/video/gl_device.h"
#include "tests/engine/files/files_fixture.h"
#include "tests/render/shaders/shader_folder.h"
#include "tests/support/other_rasteriser.h"
#include "tools/textures/qzt_writer.h"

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

constexpr int kQuadSize = 16;

// Position, normal and texture coordinates of a quad over the viewport, as
// two triangles and as four corners with six indices.
const float kQuad[6][8] = {{-1, 1, 0, 0, 0, -1, 0, 0}, {1, 1, 0, 0, 0, -1, 1, 0},  {1, -1, 0, 0, 0, -1, 1, 1},
                           {-1, 1, 0, 0, 0, -1, 0, 0}, {1, -1, 0, 0, 0, -1, 1, 1}, {-1, -1, 0, 0, 0, -1, 0, 1}};
const float kCorners[4][8] = {
    {-1, 1, 0, 0, 0, -1, 0, 0}, {1, 1, 0, 0, 0, -1, 1, 0}, {1, -1, 0, 0, 0, -1, 1, 1}, {-1, -1, 0, 0, 0, -1, 0, 1}};
const uint16_t kCornerIndices[6] = {0, 1, 2, 0, 2, 3};

class GLShaderDrawTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    UseShaderFolder();
    CopySampleShaders(dir_.Path());
    Write("Shaders/Lit.vsh", kVertex);
    Write("Shaders/Lit.psh", kPixel);
    Write("Shaders/LitV.QZLS", kFixedVertex);
    Write("Shaders/LitP.QZLS", kFixedPixel);
    Write("Shaders/Lit.QZS", kShaderFile);
    window_ = qzWindow::Create(u"gl shader test", qzIntRect{0, 0, kQuadSize, kQuadSize}, false);
    video_.reset(static_cast<D3D9Video*>(CreateVideo()));
    video_->CreateOrReset(window_, qzVideoSize{kQuadSize, kQuadSize}, nullptr);
    ASSERT_TRUE(video_->IsDeviceCreated());
  }
  void TearDown() override {
    texture_.reset();
    format_.reset();
    vertices_.reset();
    indices_.reset();
    video_.reset();
    delete window_;
    GameFolderTest::TearDown();
  }

  // The quad in streaming vertex and index buffers after a batch of junk, so
  // that its draw starts at a base vertex and base index that are not 0, and
  // a 2 x 2 ".QZT" of red, green, blue and white, point-sampled, as "Base".
  void MakeScene() {
    vertices_.reset(video_->NewStreamingVertexBuffer(32, 64, true));
    indices_.reset(video_->NewStreamingIndexBuffer(64, 64, true));
    for (int batch = 0; batch < 2; ++batch) {
      void* v = vertices_->Begin(4);
      ASSERT_NE(v, nullptr);
      std::memset(v, 0x7F, sizeof kCorners);
      if (batch == 1) std::memcpy(v, kCorners, sizeof kCorners);
      vertices_->End();
      void* i = indices_->Begin(6);
      ASSERT_NE(i, nullptr);
      std::memset(i, batch == 1 ? 0 : 0x3F, sizeof kCornerIndices);
      if (batch == 1) std::memcpy(i, kCornerIndices, sizeof kCornerIndices);
      indices_->End();
    }
    ASSERT_EQ(vertices_->vertices->BaseVertex(), 4);
    ASSERT_EQ(indices_->indices->BaseIndex(), 6);
    format_.reset(video_->CreateVertexFormat({{0, 0, sysDeclTypeFloat3, 0, sysDeclUsagePosition, 0},
                                              {0, 12, sysDeclTypeFloat3, 0, sysDeclUsageNormal, 0},
                                              {0, 24, sysDeclTypeFloat2, 0, sysDeclUsageTexCoord, 0}}));
    qztImage image = MakeQZTImage({0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}, 2, 2, 0, false);
    const std::vector<uint8_t> file = WriteQZT(image);
    Write("Textures/Base.QZT", std::string(file.begin(), file.end()));
    texture_.reset(video_->LoadTexture(u"Textures\\Base.QZT"));
    ASSERT_NE(texture_, nullptr);
    ASSERT_EQ(texture_->GetFormat(), qzTextureFormatA8R8G8B8) << "the file, not the checkerboard";
    texture_->SetFilter(false);
    scene_.SetTexture(InternShaderVariable(u"Base"), texture_.get());
  }

  // A static vertex buffer holding the vertices; null when it cannot be filled.
  template <class Vertex>
  std::unique_ptr<qzVertexBuffer> BufferOf(const std::vector<Vertex>& vertices) {
    const int32_t count = static_cast<int32_t>(vertices.size());
    std::unique_ptr<qzVertexBuffer> buffer(video_->CreateVertexBuffer(sizeof(Vertex), count, false, true));
    void* bytes = buffer->Lock(qzRange{0, count}, 0);
    if (!bytes) return nullptr;
    std::memcpy(bytes, vertices.data(), vertices.size() * sizeof(Vertex));
    buffer->Unlock();
    return buffer;
  }

  void BindQuad() {
    video_->SetVertexBuffer(0, vertices_->vertices);
    video_->SetIndexBuffer(indices_->indices);
    video_->SetVertexFormat(format_.get());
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
      AddVariable(u"Base", qzShaderTexture, false);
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
    BindQuad();
    video_->SetShader(instance, 0, ShaderStyleId(style));
    video_->DrawIndexed(qzRange{0, 6}, qzRange{0, 4}, sysPrimTriangleList);
    video_->EndScene();
    video_->Present();
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(video_->ReadFrontBuffer(pixels));
    return pixels;
  }

  qzWindow* window_ = nullptr;
  std::unique_ptr<D3D9Video> video_;
  std::unique_ptr<qzStreamingBuffer> vertices_;
  std::unique_ptr<qzStreamingBuffer> indices_;
  std::unique_ptr<qzVertexFormat> format_;
  std::unique_ptr<qzTexture> texture_;
  Scene scene_;
};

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
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kQuadSize * kQuadSize));
    for (const auto& e : expected) {
      const uint32_t p = pixels[e.y * kQuadSize + e.x];
      EXPECT_NEAR(Channel(p, 16), e.r * 255, 3) << qzWideToUtf8(style) << " at " << e.x << "," << e.y;
      EXPECT_NEAR(Channel(p, 8), e.g * 255, 3) << qzWideToUtf8(style) << " at " << e.x << "," << e.y;
      EXPECT_NEAR(Channel(p, 0), e.b * 255, 3) << qzWideToUtf8(style) << " at " << e.x << "," << e.y;
    }
  }
}

// Mesa's two software rasterisers, llvmpipe here and softpipe in a child
// process, must draw the same frames within a small tolerance. The child is
// this test run again on the other rasteriser, with CORVANTIS_FRAME_DUMP
// naming the file it writes its frames to instead of comparing.
TEST_F(GLShaderDrawTest, OtherRasteriserAgrees) {
  MakeScene();
  std::vector<uint32_t> here;
  for (const char16_t* style : {u"Hlsl", u"Fixed"}) {
    const std::vector<uint32_t> pixels = Render(style);
    here.insert(here.end(), pixels.begin(), pixels.end());
  }
  if (WriteFramesForTheParent(here)) return;
  const std::vector<uint32_t> there =
      FramesOnTheOtherRasteriser("GLShaderDrawTest.OtherRasteriserAgrees", Path("frames.bin"), here.size());
  ASSERT_EQ(there.size(), here.size());
  int worst = 0;
  for (size_t i = 0; i < here.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      worst = std::max(worst, std::abs(Channel(here[i], shift) - Channel(there[i], shift)));
    }
  }
  EXPECT_LE(worst, 2) << "largest channel difference between " << ThisRasteriser() << " and " << OtherRasteriser();
}

namespace {
struct QueryProbe : qzOcclusionQuery {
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
  QueryProbe front, hidden;
  video_->AcquireQuery(&front);
  video_->AcquireQuery(&hidden);
  ASSERT_NE(front.deviceQuery, nullptr);

  video_->BeginScene();
  video_->Clear(qzClearTarget | qzClearDepth, qzColour{0, 0, 0, 1}, 1.0f, 0);
  video_->SetShader(instance, 0, ShaderStyleId(u"Hlsl"));
  scene_.SetMatrix(world, nearWorld);
  BindQuad();
  front.Begin();
  video_->DrawIndexed(qzRange{0, 6}, qzRange{0, 4}, sysPrimTriangleList);
  front.End();
  scene_.SetMatrix(world, farWorld);
  hidden.Begin();
  video_->DrawIndexed(qzRange{0, 6}, qzRange{0, 4}, sysPrimTriangleList);
  hidden.End();
  const qzVideoStatistics stats = video_->Statistics();
  video_->EndScene();
  video_->Present();
  video_->PollQueries(true);
  EXPECT_EQ(front.results, std::vector<bool>{false});
  EXPECT_EQ(hidden.results, std::vector<bool>{true});
  EXPECT_EQ(stats.DrawCalls, 2);
  EXPECT_EQ(stats.Primitives, 4);
  EXPECT_EQ(stats.Vertices, 8);
  EXPECT_EQ(stats.TextureSwitches, 1) << "Base bound once";
  EXPECT_EQ(stats.ConstantUploads, 8) << "seven constants while validating, then World once more";
  video_->ReleaseQuery(&front);
  video_->ReleaseQuery(&hidden);
}

// Vertices drawn from memory (the debug primitives' way) give the same frame
// as the same quad drawn from indexed buffers.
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

// Screen-space (POSITIONT) vertices through a fixed-function technique cover
// the pixels whose centres they enclose, in render-target pixels whatever
// the viewport's origin, and nothing outside the viewport.
TEST_F(GLShaderDrawTest, PreTransformedVerticesCoverTheirPixelsInsideTheViewport) {
  Write("Shaders/Screen.QZLS", "<Root/>");
  Write("Shaders/Colour.QZLS",
        R"(<Root><Stage ColorOp="SelectArg1" ColorArg1="Diffuse" AlphaOp="SelectArg1" AlphaArg1="Diffuse"/></Root>)");
  Write("Shaders/Screen.QZS", R"(<s><Style><Technique><Pass>
      <Fragment VShader="Screen.QZLS" PShader="Colour.QZLS" Culling="None" ZTest="Always"/>
      </Pass></Technique></Style></s>)");
  struct Vertex {
    float x, y, z, rhw;
    uint32_t colour;
  };
  // Pixels 5..9 x 3..6 in green; pixels 12..15 x 8..9 in red, of which the
  // viewport (4, 2)-(14, 12) keeps 12 and 13. A far w must not matter.
  const struct {
    float x0, y0, x1, y1, rhw;
    uint32_t colour;
  } quads[] = {{4.5f, 2.5f, 9.5f, 6.5f, 1.0f, 0xFF00FF00u}, {11.5f, 7.5f, 15.5f, 9.5f, 0.25f, 0xFFFF0000u}};
  std::vector<Vertex> vertices;
  for (const auto& q : quads) {
    const Vertex a{q.x0, q.y0, 0.5f, q.rhw, q.colour}, b{q.x1, q.y0, 0.5f, q.rhw, q.colour},
        c{q.x1, q.y1, 0.5f, q.rhw, q.colour}, d{q.x0, q.y1, 0.5f, q.rhw, q.colour};
    vertices.insert(vertices.end(), {a, b, c, a, c, d});
  }
  std::unique_ptr<qzVertexBuffer> buffer = BufferOf(vertices);
  ASSERT_NE(buffer, nullptr);
  std::unique_ptr<qzVertexFormat> format(video_->CreateVertexFormat(
      {{0, 0, sysDeclTypeFloat4, 0, sysDeclUsagePositionT, 0}, {0, 16, sysDeclTypeD3DColor, 0, sysDeclUsageColor, 0}}));
  qzShaderInstance* instance = video_->LoadShader(u"Screen.QZS");

  video_->BeginScene();
  video_->Clear(qzClearTarget | qzClearDepth, qzColour{0, 0, 0, 1}, 1.0f, 0);
  video_->SetViewport(nullptr, qzRect{4, 2, 14, 12}, 0.0f, 1.0f);
  video_->SetVertexBuffer(0, buffer.get());
  video_->SetVertexFormat(format.get());
  video_->SetShader(instance, 0, 0);
  video_->Draw(qzRange{0, static_cast<int32_t>(vertices.size())}, sysPrimTriangleList);
  video_->EndScene();
  video_->SetViewport(nullptr, qzRect{0, 0, kQuadSize, kQuadSize}, 0.0f, 1.0f);
  video_->Present();
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(video_->ReadFrontBuffer(pixels));
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kQuadSize * kQuadSize));
  std::string wrong;
  for (int y = 0; y < kQuadSize; ++y) {
    for (int x = 0; x < kQuadSize; ++x) {
      const uint32_t expected = x >= 5 && x <= 9 && y >= 3 && y <= 6     ? 0xFF00FF00u
                                : x >= 12 && x <= 13 && y >= 8 && y <= 9 ? 0xFFFF0000u
                                                                         : 0xFF000000u;
      if ((pixels[y * kQuadSize + x] | 0xFF000000u) != expected) {
        wrong += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    }
  }
  EXPECT_EQ(wrong, "") << "pixels of the wrong colour";
  video_->SetVertexBuffer(0, nullptr);
}

// Direct3D 9 declarations name usages past the common ones: a speed trail's
// vertex carries its axis as NORMAL1. A program reading such inputs gets each
// element's own value, and an element it does not read (BLENDWEIGHT0, whose
// location its NORMAL1 takes) leaves them alone. Such a program was once
// refused ("vertex input NORMAL1 is not supported") and drew nothing.
TEST_F(GLShaderDrawTest, ElementsOfAnyUsageIndexReachTheProgram) {
  Write("Shaders/Axis.vsh", R"(
void main(float3 pos : POSITION, float3 axis : NORMAL1, float2 extra : TEXCOORD9, float4 tint : COLOR2,
          out float4 oPos : POSITION, out float4 oCol : COLOR0) {
  oPos = float4(pos, 1);
  oCol = float4(axis.x, extra.y, tint.b, 1);
}
)");
  Write("Shaders/Axis.psh", "float4 main(float4 c : COLOR0) : COLOR { return c; }\n");
  Write("Shaders/Axis.QZS", R"(<s><Style><Technique><Pass>
      <Fragment VShader="Axis.vsh" PShader="Axis.psh" Culling="None" ZTest="Always"/>
      </Pass></Technique></Style></s>)");
  struct Vertex {
    float pos[3];
    float weight[4];
    float axis[3];
    float extra[2];
    uint32_t tint;
  };
  const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  std::vector<Vertex> vertices;
  for (int i : {0, 1, 2, 0, 2, 3})
    vertices.push_back(
        Vertex{{corners[i][0], corners[i][1], 0.5f}, {1, 1, 1, 1}, {0.25f, 0, 0}, {0, 0.5f}, 0xFF0000C0u});
  std::unique_ptr<qzVertexBuffer> buffer = BufferOf(vertices);
  ASSERT_NE(buffer, nullptr);
  std::unique_ptr<qzVertexFormat> format(
      video_->CreateVertexFormat({{0, 0, sysDeclTypeFloat3, 0, sysDeclUsagePosition, 0},
                                  {0, 12, sysDeclTypeFloat4, 0, sysDeclUsageBlendWeight, 0},
                                  {0, 28, sysDeclTypeFloat3, 0, sysDeclUsageNormal, 1},
                                  {0, 40, sysDeclTypeFloat2, 0, sysDeclUsageTexCoord, 9},
                                  {0, 48, sysDeclTypeD3DColor, 0, sysDeclUsageColor, 2}}));
  qzShaderInstance* instance = video_->LoadShader(u"Axis.QZS");
  ASSERT_NE(instance->File(), nullptr);

  video_->BeginScene();
  video_->Clear(qzClearTarget | qzClearDepth, qzColour{0, 0, 0, 1}, 1.0f, 0);
  video_->SetVertexBuffer(0, buffer.get());
  video_->SetVertexFormat(format.get());
  video_->SetShader(instance, 0, 0);
  video_->Draw(qzRange{0, static_cast<int32_t>(vertices.size())}, sysPrimTriangleList);
  video_->EndScene();
  video_->Present();
  video_->SetVertexBuffer(0, nullptr);
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(video_->ReadFrontBuffer(pixels));
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kQuadSize * kQuadSize));
  const uint32_t middle = pixels[8 * kQuadSize + 8];
  EXPECT_NEAR(Channel(middle, 16), 0.25 * 255, 2) << "NORMAL1's x";
  EXPECT_NEAR(Channel(middle, 8), 0.5 * 255, 2) << "TEXCOORD9's y";
  EXPECT_NEAR(Channel(middle, 0), 0xC0, 2) << "COLOR2's blue";
}

// The sample "qzLine.QZS" draws debug primitives where the View and Proj of
// the viewport's block put them, in their colour, and counts no draw.
TEST_F(GLShaderDrawTest, DebugPrimitivesDrawWhereTheViewportsMatricesPutThem) {
  qzShaderParams camera;
  // View moves everything 0.25 right; Proj is the identity.
  const float view[16] = {1, 0, 0, 0.25f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  camera.SetMatrix(camera.AddVariable(u"View", qzShaderMatrix, false), view);
  camera.SetMatrix(camera.AddVariable(u"Proj", qzShaderMatrix, false), proj);
  video_->SetViewport(&camera, qzRect{0, 0, kQuadSize, kQuadSize}, 0.0f, 1.0f);
  video_->BeginScene();
  video_->Clear(qzClearTarget | qzClearDepth, qzColour{0, 0, 0, 1}, 1.0f, 0);
  // Clip x = 2 x / 16 - 1 and y = 1 - 2 y / 16 for Direct3D pixel centre
  // (x, y), before View's shift.
  video_->DrawDebugTriangle(qzVector3{-1.25f, 1, 0.5f}, qzVector3{-0.25f, 1, 0.5f}, qzVector3{-1.25f, 0, 0.5f},
                            qzColour{1, 0, 0, 1});
  video_->DrawDebugLine(qzVector3{-1.25f, -0.375f, 0.5f}, qzVector3{0.75f, -0.375f, 0.5f}, qzColour{0, 1, 0, 1});
  video_->DrawDebugPoint(qzVector3{0.25f, 0.5f, 0.5f}, qzColour{0, 0, 1, 1});
  EXPECT_EQ(video_->Statistics().DrawCalls, 0);
  EXPECT_EQ(video_->Statistics().Primitives, 0);
  video_->EndScene();
  video_->Present();
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(video_->ReadFrontBuffer(pixels));
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kQuadSize * kQuadSize));
  const struct {
    int x, y;
    uint32_t colour;
  } expected[] = {{1, 1, 0xFFFF0000u},  {6, 1, 0xFFFF0000u},  {1, 6, 0xFFFF0000u},   {7, 7, 0xFF000000u},
                  {2, 11, 0xFF00FF00u}, {8, 11, 0xFF00FF00u}, {13, 11, 0xFF00FF00u}, {8, 10, 0xFF000000u},
                  {8, 12, 0xFF000000u}, {12, 4, 0xFF0000FFu}, {12, 5, 0xFF000000u},  {11, 4, 0xFF000000u}};
  for (const auto& e : expected) {
    EXPECT_EQ(pixels[e.y * kQuadSize + e.x] | 0xFF000000u, e.colour) << e.x << "," << e.y;
  }
}
