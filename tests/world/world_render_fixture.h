// World-render tests: small lit world shaders of their own (HLSL reading the
// world's per-frame constants), streaming worlds and the render list filled
// the way the visible objects fill it; whole frames of a loaded world on
// Mesa's OpenGL, read back.
#pragma once

#include <string>

#include "tests/world/world_fixture.h"
#include "vehicles/camera/entity_camera.h"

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

// The sample city's stone as a world material's diffuse texture.
inline qzMeshFileParam StoneTexture() {
  qzMeshFileParam stone;
  stone.name = u"DiffuseTex";
  stone.kind = qzMaterialParamTexture;
  stone.texture = u"Detail.QZT";
  return stone;
}

// A flat ground facing up, from -x to x across and -z to z along, as the
// world file's collision and box and as one streaming model drawn by the
// city's world shader in the stone, repeated u times across and v times
// along; the model's index.
inline int32_t AddStoneGround(qzWorldFile& w, float x, float z, float u, float v) {
  w.vertices = {{-x, 0, -z}, {-x, 0, z}, {x, 0, z}, {x, 0, -z}};
  w.triangles = {{0, 1, 2, -1}, {0, 2, 3, -1}};
  w.worldBox = {{0, 0, 0}, {x, 500, z}};
  const auto material = static_cast<int32_t>(w.materials.size());
  w.materials.push_back({u"World.QZS", {StoneTexture()}});
  return AddStreamingModel(w,
                           {{{-x, 0, -z}, {0, 1, 0}, 0, 0},
                            {{-x, 0, z}, {0, 1, 0}, 0, v},
                            {{x, 0, z}, {0, 1, 0}, u, v},
                            {{x, 0, -z}, {0, 1, 0}, u, 0}},
                           kSquareIndices, material, 1);
}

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

// The session's game added to its scene and made the current one; it makes
// the game camera (and the local player). The camera draws over the whole
// window, sees 4,000 units and, in its free mode, stays where it is put.
inline qzGame* AddGameWithFreeCamera(qzGameSession& session, int width, int height) {
  auto* game = new qzGame;
  session.Scene()->AddEntity(game);
  session.currentGame = game;
  if (qzEntityCamera* camera = session.camera) {
    camera->SetViewport(0, 0, width, height);
    camera->SetFarClip(4000.0f);
    camera->mode = 16;
  }
  return game;
}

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
