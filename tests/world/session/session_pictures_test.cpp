// The game's frame read back from the OpenGL device: the pause veil and its
// text, and the reflection map sampled by Mesa's own cube lookup; the same
// frames from llvmpipe and softpipe.
#include <cstring>
#include <fstream>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <iterator>

#include "render/shaders/shader_instance.h"
#include "render/video/buffers.h"
#include "render/video/texture.h"
#include "sys/video/device_values.h"
#include "tests/support/other_rasteriser.h"
#include "tests/world/session/session_fixture.h"
#include "vehicles/camera/entity_camera.h"
#include "world/environment/sky_set.h"
#include "world/environment/visibility.h"

namespace {

// A sky box of six plain sides around the viewer, ten units out: +X red,
// -X green, +Y blue, -Y yellow, +Z magenta, -Z cyan.
const qzColour kSides[6] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}};

class BoxSky : public qzSkySet {
 public:
  void DrawSky(qzCamera* camera) override {
    qzVideo* video = g_engine->Video();
    const qzVector3 eye = camera ? camera->Position() : qzVector3::Zero;
    for (int side = 0; side < 6; ++side) {
      const int axis = side / 2;
      const float sign = side % 2 == 0 ? 10.0f : -10.0f;
      auto corner = [&](float u, float v) {
        float p[3];
        p[axis] = sign;
        p[(axis + 1) % 3] = u;
        p[(axis + 2) % 3] = v;
        return eye + qzVector3(p[0], p[1], p[2]);
      };
      const qzVector3 a = corner(-10, -10), b = corner(10, -10), c = corner(10, 10), d = corner(-10, 10);
      video->DrawDebugTriangle(a, b, c, kSides[side]);
      video->DrawDebugTriangle(a, c, d, kSides[side]);
    }
  }
};

// Paints the frame blue in the first pass.
class BlueFrame : public NotingEntity {
 public:
  BlueFrame() {
    onRender = [](const qzRender& r) {
      if (r.pass == 1) g_engine->Video()->Clear(qzClearTarget, qzColour{0, 0, 1, 1}, 1.0f, 0);
    };
  }
};

const char* kProbeProgram =
    "void main(float3 position : POSITION, float3 direction : TEXCOORD0,\n"
    "          out float4 oPosition : POSITION, out float3 oDirection : TEXCOORD0) {\n"
    "  oPosition = float4(position, 1.0);\n"
    "  oDirection = direction;\n"
    "}\n";
const char* kProbePixels =
    "samplerCUBE ReflectionTex;\n"
    "float4 main(float3 direction : TEXCOORD0) : COLOR { return texCUBE(ReflectionTex, direction); }\n";
const char* kProbeShader =
    "<Shader><Style Name=\"Probe\"><Technique DetailID=\"0\"><Pass Index=\"0\">"
    "<Fragment VShader=\"CubeProbe.vsh\" PShader=\"CubeProbe.psh\" Culling=\"None\" ZWrite=\"0\" ZTest=\"Always\" "
    "AlphaBlend=\"0\"/></Pass></Technique></Style></Shader>";

// The six axes a probe looks along, in this order.
const glm::vec3 kAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

class SessionPicturesTest : public GLSessionTest {
 protected:
  void SetUp() override {
    GLSessionTest::SetUp();
    Write("Shaders/CubeProbe.vsh", kProbeProgram);
    Write("Shaders/CubeProbe.psh", kProbePixels);
    Write("Shaders/CubeProbe.QZS", kProbeShader);
    camera = Add(new qzEntityCamera);
    session->camera = camera;
    session->World().camera = camera;
    engine.SetMLP(session.get(), false);
  }

  // The paused frame over a blue picture.
  std::vector<uint32_t> PausedFrame() {
    Add(new BlueFrame);
    session->paused = true;
    session->pauseFade = 1.0f;
    Frame();
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(video->ReadFrontBuffer(pixels));
    return pixels;
  }

  // Renders the reflection map from the camera turned by the angle about y,
  // then draws six probes that sample it along the axes; their colours.
  std::vector<uint32_t> ProbeFrame(float turn) {
    session->World().SetSkySet(new BoxSky);
    camera->SetOrientation(qzQuaternion::FromAxisAngle(qzVector3(0, 1, 0), turn));
    session->RenderEnvironmentMap(camera);

    struct Vertex {
      float x, y, z, dx, dy, dz;
    };
    std::unique_ptr<qzVertexBuffer> buffer(video->CreateVertexBuffer(sizeof(Vertex), 36, false, true));
    std::unique_ptr<qzVertexFormat> format(
        video->CreateVertexFormat({{0, 0, sysDeclTypeFloat3, 0, sysDeclUsagePosition, 0},
                                   {0, 12, sysDeclTypeFloat3, 0, sysDeclUsageTexCoord, 0}}));
    auto* v = static_cast<Vertex*>(buffer->Lock(qzRange{0, 36}, 0));
    EXPECT_NE(v, nullptr);
    for (int i = 0; i < 6; ++i) {
      const float x0 = -0.9f + 0.3f * static_cast<float>(i), x1 = x0 + 0.2f;
      const glm::vec3 d = kAxes[i];
      const float corners[6][2] = {{x0, -0.1f}, {x1, -0.1f}, {x1, 0.1f}, {x0, -0.1f}, {x1, 0.1f}, {x0, 0.1f}};
      for (int k = 0; k < 6; ++k) *v++ = Vertex{corners[k][0], corners[k][1], 0.5f, d.x, d.y, d.z};
    }
    buffer->Unlock();
    qzShaderInstance* probe = video->LoadShader(u"CubeProbe.QZS");
    EXPECT_NE(probe->File(), nullptr);
    probe->SetParameterSource(&session->World());
    video->BeginScene();
    video->Clear(qzClearTarget | qzClearDepth, qzColour{0, 0, 0, 1}, 1.0f, 0);
    video->SetVertexBuffer(0, buffer.get());
    video->SetVertexFormat(format.get());
    video->SetShader(probe, 0, 0);
    video->Draw(qzRange{0, 36}, sysPrimTriangleList);
    video->EndScene();
    video->Present();
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(video->ReadFrontBuffer(pixels));
    video->SetVertexBuffer(0, nullptr);
    video->SetVertexFormat(nullptr);
    std::vector<uint32_t> probes;
    for (int i = 0; i < 6; ++i) {
      const int x = static_cast<int>((-0.8f + 0.3f * static_cast<float>(i) + 1.0f) * 0.5f * Width());
      probes.push_back(pixels[static_cast<size_t>(Height() / 2) * Width() + x]);
    }
    SavePicture(turn == 0.0f ? "reflection_probes_0" : "reflection_probes_90", pixels, Width(), Height());
    return probes;
  }

  qzEntityCamera* camera = nullptr;
};

// Over a blue frame the full veil halves the blue, and the pause text stands
// above the centre in white glyphs.
TEST_F(SessionPicturesTest, ThePauseVeilHalvesTheFrameAndShowsTheText) {
  const std::vector<uint32_t> pixels = PausedFrame();
  SavePicture("pause_veil", pixels, Width(), Height());
  ASSERT_EQ(pixels.size(), static_cast<size_t>(Width() * Height()));
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{5, 5}, {790, 590}, {400, 500}, {40, 300}}) {
    const uint32_t p = pixels[static_cast<size_t>(y) * Width() + x];
    EXPECT_NEAR(Channel(p, 0), 128, 2) << x << "," << y;
    EXPECT_LE(Channel(p, 16), 2) << x << "," << y;
    EXPECT_LE(Channel(p, 8), 2) << x << "," << y;
  }
  // The glyphs: white-ish texels in the text's row, none far below it.
  int bright = 0, brightBelow = 0;
  for (int y = 0; y < Height(); ++y)
    for (int x = 0; x < Width(); ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * Width() + x];
      if (Channel(p, 16) < 200 || Channel(p, 8) < 200) continue;
      if (y >= 300 - 64 && y < 300) ++bright;
      if (y >= 330) ++brightBelow;
    }
  EXPECT_GT(bright, 300) << "the text of key 9900606 in font 9";
  EXPECT_EQ(brightBelow, 0);
}

// With the camera turned 0 and 90 degrees, a cube lookup along each axis
// gives the sky side the camera sees that way (at half brightness): the
// direction d is looked up as d turned by the camera's rotation, so ahead of
// the camera is -Z of the cube.
TEST_F(SessionPicturesTest, TheReflectionMapShowsWhatTheCameraSeesAlongEachAxis) {
  for (float turn : {0.0f, kPi / 2.0f}) {
    const std::vector<uint32_t> probes = ProbeFrame(turn);
    const glm::quat q = glm::angleAxis(turn, glm::vec3(0, 1, 0));
    for (int i = 0; i < 6; ++i) {
      // The world direction whose sky this lookup must return.
      const glm::vec3 world = glm::inverse(q) * kAxes[i];
      int side = 0;
      for (int k = 0; k < 6; ++k)
        if (glm::dot(world, kAxes[k]) > 0.9f) side = k;
      const uint32_t p = probes[static_cast<size_t>(i)];
      EXPECT_NEAR(Channel(p, 16), kSides[side].r * 127.5f, 3) << "turn " << turn << " axis " << i;
      EXPECT_NEAR(Channel(p, 8), kSides[side].g * 127.5f, 3) << "turn " << turn << " axis " << i;
      EXPECT_NEAR(Channel(p, 0), kSides[side].b * 127.5f, 3) << "turn " << turn << " axis " << i;
    }
    // Straight ahead of the camera is -Z of the cube.
    const glm::vec3 ahead = glm::inverse(q) * glm::vec3(0, 0, -1);
    EXPECT_NEAR(glm::dot(ahead, turn == 0.0f ? glm::vec3(0, 0, -1) : glm::vec3(1, 0, 0)), 1.0f, 1e-5f);
  }
}

// Mesa's two software rasterisers, llvmpipe here and softpipe in a child
// process, draw the same paused frame and sample the same reflection map,
// within a small tolerance. The child is this test run again on the other
// rasteriser, with CORVANTIS_FRAME_DUMP naming the file it writes its frames
// to instead of comparing.
TEST_F(SessionPicturesTest, OtherRasteriserAgrees) {
  std::vector<uint32_t> here = ProbeFrame(kPi / 2.0f);
  const std::vector<uint32_t> paused = PausedFrame();
  here.insert(here.end(), paused.begin(), paused.end());
  if (WriteFramesForTheParent(here)) return;
  const std::vector<uint32_t> there =
      FramesOnTheOtherRasteriser("SessionPicturesTest.OtherRasteriserAgrees", Path("frames.bin"), here.size());
  ASSERT_EQ(there.size(), here.size());
  // Glyph edges may round differently; count the texels that differ much.
  int differing = 0, worstProbe = 0;
  for (size_t i = 0; i < here.size(); ++i) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
      worst = std::max(worst, std::abs(Channel(here[i], shift) - Channel(there[i], shift)));
    if (i < 6) worstProbe = std::max(worstProbe, worst);
    differing += worst > 2;
  }
  EXPECT_LE(worstProbe, 2) << "the reflection lookups";
  EXPECT_LE(differing, 40) << "texels of the paused frame that differ by more than 2 between " << ThisRasteriser()
                           << " and " << OtherRasteriser();
}

}  // namespace
