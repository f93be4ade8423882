// World-render tests: small lit world shaders of their own (HLSL reading the
// world's per-frame constants), streaming worlds and the render list filled
// the way the visible objects fill it; whole frames of a loaded world on
// Mesa's OpenGL, read back.
#pragma once

#include <string>

#include "tests/world/world_fixture.h"

// Lit by the first sky light in the vertex program, fogged towards the fog
// colour per pixel.
inline const char* kWorldLitVertex = R"(
float4x4 World; float4x4 View; float4x4 Proj;
float3 LightDir; float4 LightDiffuse; float4 LightAmbient;
struct VS_OUT { float4 Pos : POSITION; float4 Colour : COLOR0; float3 Where : TEXCOORD0; };
VS_OUT main(float3 p : POSITION, float3 n : NORMAL) {
  VS_OUT o;
  float4 w = mul(float4(p, 1), World);
  o.Pos = mul(mul(w, View), Proj);
  float3 wn = normalize(mul(float4(n, 0), World).xyz);
  float lit = saturate(dot(wn, -LightDir));
  o.Colour = saturate(LightAmbient * 0.25 + LightDiffuse * lit);
  o.Where = w.xyz;
  return o;
}
)";
inline const char* kWorldLitPixel = R"(
float3 CamPos; float FogNear; float InvFogRange; float4 FogColor;
float4 main(float4 c : COLOR0, float3 where : TEXCOORD0) : COLOR {
  float3 d = where - CamPos;
  float fog = saturate((dot(d, d) - FogNear) * InvFogRange);
  return float4(lerp(c.rgb, FogColor.rgb, fog), 1);
}
)";
inline const char* kWorldLitShader =
    "<Shader><Style Name=\"Lit\"><Technique DetailID=\"0\">"
    "<Pass Index=\"0\"><Fragment VShader=\"WorldLit.vsh\" PShader=\"WorldLit.psh\" Culling=\"None\"/></Pass>"
    "<Pass Index=\"3\"><Fragment VShader=\"WorldLit.vsh\" PShader=\"WorldLit.psh\" Culling=\"None\"/></Pass>"
    "</Technique></Style>"
    "<Style Name=\"Falling\"><Technique DetailID=\"0\">"
    "<Pass Index=\"0\"><Fragment VShader=\"WorldLit.vsh\" PShader=\"WorldLit.psh\" Culling=\"None\"/></Pass>"
    "</Technique></Style></Shader>";

class WorldRenderTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    WriteWorldShaders();
  }
  void WriteWorldShaders() {
    Write("Shaders/WorldLit.vsh", kWorldLitVertex);
    Write("Shaders/WorldLit.psh", kWorldLitPixel);
    for (const char* name : {"Shaders/WorldLit.QZS", "Shaders/WorldLitB.QZS", "Shaders/qzDynamic_Leaf.QZS"})
      Write(name, kWorldLitShader);
  }

  qzWorldRender& Render() { return *World().WorldRender(); }
  qzRenderListEntry& Entry(size_t material) { return qzDefaultRenderList.at(material); }
  // What a visible object does: one reference per part on its material's entry.
  void AddVisible(qzWorldObject& object) {
    for (size_t p = 0; p < object.model->parts.size(); ++p)
      Entry(static_cast<size_t>(object.model->parts[p].material)).AddPart({&object, static_cast<int32_t>(p), 1.0f});
  }
  // The render pass n of the default list.
  void Pass(int32_t n) {
    qzRender payload(&camera, n);
    Render().Render(payload, nullptr);
  }
};

// A square of 20 x 20 facing up, four vertices and two triangles.
inline std::vector<qzWorldPoolVertex> Square(float y = 0.0f) {
  return {{{-10, y, -10}, {0, 1, 0}, 0, 0},
          {{-10, y, 10}, {0, 1, 0}, 0, 1},
          {{10, y, 10}, {0, 1, 0}, 1, 1},
          {{10, y, -10}, {0, 1, 0}, 1, 0}};
}
inline const std::vector<int32_t> kSquareIndices = {0, 1, 2, 0, 2, 3};

// A loaded world drawn on Mesa's OpenGL: the session, the camera its world
// scene draws from, and a frame in three steps, so a test can look at or add
// to what the frame queues between them.
class WorldFrameTest : public GLGuiTest {
 protected:
  void SetUp() override {
    GLGuiTest::SetUp();
    if (HasFatalFailure()) return;
    PrepareFolder();
    if (HasFatalFailure()) return;
    // The session loads its shared models and textures as it is made.
    session = std::make_unique<qzGameSession>();
    camera.SetViewport(0, 0, Width(), Height());
    session->World().camera = &camera;
  }
  // The game folder's files, written before the session is made.
  virtual void PrepareFolder() {}
  void TearDown() override {
    if (session) ReleaseWorld(session->World());
    session.reset();
    qzVisibilityFileExists = -1;
    GLGuiTest::TearDown();
  }

  // The frame over the whole window, cleared to the colour, with the camera's
  // matrices set and the render list filled by every world object (and, when
  // asked, every dynamic object) the camera sees, as the visibility asks them.
  void BeginWorldFrame(const qzColour& clear, bool dynamicObjects) {
    qzWorldScene& world = session->World();
    video->BeginScene();
    video->SetViewport(&world, qzRect{0, 0, static_cast<float>(Width()), static_cast<float>(Height())}, 0.0f, 1.0f);
    video->Clear(qzClearTarget | qzClearDepth, clear, 1.0f, 0);
    world.SetViewAndProjection(camera.View(), camera.Projection());
    qzWorldRender::ClearRenderList();
    for (const std::unique_ptr<qzWorldObject>& object : world.contents.worldObjects) {
      qzVisTest test;
      test.camera = &camera;
      object->OnVisTest(&test);
    }
    for (size_t i = 0; dynamicObjects && i < world.contents.dynamicObjects.size(); ++i) {
      qzVisTest test;
      test.camera = &camera;
      world.contents.dynamicObjects[i]->OnVisTest(&test);
    }
  }
  // The render list's geometry built and the passes from the first drawn.
  void DrawWorldPasses(int32_t firstPass, int32_t passCount) {
    qzWorldScene& world = session->World();
    world.WorldRender()->BuildDynamicGeometry();
    world.BeginPass(true);
    world.RenderPasses(&camera, firstPass, passCount);
  }
  // The frame ended and shown; its pixels.
  std::vector<uint32_t> EndWorldFrame() {
    video->EndScene();
    video->Present();
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(video->ReadFrontBuffer(pixels));
    return pixels;
  }

  std::unique_ptr<qzGameSession> session;
  qzCamera camera;
};

// One frame as the session draws it over the whole window: the visible set
// from the camera (the game camera, whose views cars answer), then passes 1
// to 31; the frame shown and its pixels read back.
inline std::vector<uint32_t> SessionFrame(qzGameSession& session, qzCamera* camera, int width, int height) {
  qzWorldScene& world = session.World();
  qzVideo* video = g_engine->Video();
  camera->Update();
  video->BeginScene();
  video->SetViewport(&world, qzRect{0, 0, static_cast<float>(width), static_cast<float>(height)}, 0.0f, 1.0f);
  video->Clear(qzClearTarget | qzClearDepth | qzClearStencil, qzColour{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
  world.SetViewAndProjection(camera->View(), camera->Projection());
  qzWorldRender::ClearRenderList();
  world.Visibility()->CollectVisible(camera, 1, 31);
  world.WorldRender()->BuildDynamicGeometry();
  world.BeginPass(false);
  world.RenderPasses(camera, 1, 31);
  video->EndScene();
  video->Present();
  std::vector<uint32_t> pixels;
  EXPECT_TRUE(video->ReadFrontBuffer(pixels));
  return pixels;
}
