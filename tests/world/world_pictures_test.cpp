// A small world drawn on Mesa's OpenGL under a sky set read from its folder:
// the sky model, a lit ground of the streaming pools,
// houses of their own buffers and of the streaming pools, lit by the sky
// set's dynamic lights and fogged towards its fog colour far away; the
// same frame from llvmpipe and softpipe.
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "tests/support/other_rasteriser.h"
#include "tests/world/world_render_fixture.h"
#include "tools/models/qzm_writer.h"
#include "world/environment/sky_set.h"

namespace {

// The sun shines down, towards the camera and a little to the right: its
// quaternion turns that direction onto (0, 0, 1).
const glm::vec3 kSunDirection = glm::normalize(glm::vec3(0.3f, -1.0f, -0.5f));
const glm::quat kSun = glm::angleAxis(std::acos(glm::dot(kSunDirection, glm::vec3(0, 0, 1))),
                                      glm::normalize(glm::cross(kSunDirection, glm::vec3(0, 0, 1))));
const glm::vec4 kDiffuse(0.8f, 0.7f, 0.5f, 1.0f);
const glm::vec4 kAmbient(0.2f, 0.2f, 0.4f, 1.0f);
const glm::vec4 kFog(0.6f, 0.7f, 0.8f, 1.0f);

// A plain sky box: drawn first, writing no depth.
const char* kSkyVertex =
    "float4x4 World; float4x4 View; float4x4 Proj;\n"
    "float4 main(float3 p : POSITION) : POSITION { return mul(mul(mul(float4(p, 1), World), View), Proj); }\n";
const char* kSkyPixel = "float4 main() : COLOR { return float4(0.3, 0.5, 0.9, 1); }\n";
const char* kSkyShader =
    "<Shader><Style Name=\"Sky\"><Technique DetailID=\"0\"><Pass Index=\"0\">"
    "<Fragment VShader=\"Sky.vsh\" PShader=\"Sky.psh\" Culling=\"None\" ZWrite=\"0\"/>"
    "</Pass></Technique></Style></Shader>";

class WorldPicturesTest : public WorldFrameTest {
 protected:
  void PrepareFolder() override {
    Write("Shaders/WorldLit.vsh", kWorldLitVertex);
    Write("Shaders/WorldLit.psh", kWorldLitPixel);
    Write("Shaders/WorldLit.QZS", kWorldLitShader);
    Write("Shaders/Sky.vsh", kSkyVertex);
    Write("Shaders/Sky.psh", kSkyPixel);
    Write("Shaders/Sky.QZS", kSkyShader);
    const std::vector<uint8_t> sky = WriteMeshFile(BoxMesh({2000, 2000, 2000}, u"Sky.QZS"));
    Write("Models/Sky.QZM", std::string(sky.begin(), sky.end()));
  }
  void SetUp() override {
    WorldFrameTest::SetUp();
    if (HasFatalFailure()) return;
    camera.SetFov(1.2f);
    camera.SetFarClip(4000.0f);
    camera.SetPosition(qzVector3(0, 250, 700));  // looking along -z, down
    camera.SetOrientation(qzQuaternion::FromAxisAngle(qzVector3(1, 0, 0), 0.3f));
    camera.Update();
  }

  // Ground of the streaming pools (already in world space) reaching beyond the
  // far clip, a row of box houses of their own buffers and two streaming sheds.
  void WriteSmallWorld() {
    qzWorldFile w = GroundWorld(4000.0f);
    w.materials.clear();
    w.models.clear();
    w.bufferSets.clear();
    AddMeshModel(w, BoxMesh({40, 60, 40}, u"Shaders\\WorldLit.QZS"));
    w.materials.push_back({u"Shaders\\WorldLit.QZS", {}});
    const int32_t lit = static_cast<int32_t>(w.materials.size()) - 1;
    std::vector<qzWorldPoolVertex> ground = Square();
    for (qzWorldPoolVertex& v : ground) v.position = v.position * 400.0f;
    const int32_t groundModel = AddStreamingModel(w, ground, kSquareIndices, lit, 1);
    // A streaming house: four walls and a roof of a 60-unit cube.
    std::vector<qzWorldPoolVertex> cube;
    std::vector<int32_t> cubeIndices;
    const qzVector3 normals[5] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}};
    for (const qzVector3& n : normals) {
      const qzVector3 u = n.y != 0.0f ? qzVector3(1, 0, 0) : qzVector3(0, 1, 0);
      const qzVector3 v(n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x);
      const int32_t base = static_cast<int32_t>(cube.size());
      for (const auto& [a, b] : {std::pair{-1, -1}, {-1, 1}, {1, 1}, {1, -1}})
        cube.push_back(
            {qzVector3(0, 30, 0) + (n + u * static_cast<float>(a) + v * static_cast<float>(b)) * 30.0f, n, 0, 0});
      for (int32_t i : kSquareIndices) cubeIndices.push_back(base + i);
    }
    const int32_t houseModel = AddStreamingModel(w, cube, cubeIndices, lit, 0);
    w.objects = {{u"GROUND", u"", {0, 0, 0}, {}, {}, groundModel, {0, 0}},
                 {u"HOUSE1", u"", {-250, 60, 0}, {}, {}, 0, {0, 0}},
                 {u"HOUSE2", u"", {0, 60, -100}, qzQuaternion::FromAxisAngle({0, 1, 0}, 0.4f), {}, 0, {0, 0}},
                 {u"HOUSE3", u"", {250, 60, 0}, {}, {}, 0, {0, 0}},
                 {u"SHED1", u"", {-120, 0, 250}, qzQuaternion::FromAxisAngle({0, 1, 0}, 0.7f), {}, houseModel, {0, 0}},
                 {u"SHED2", u"", {120, 0, 250}, {}, {}, houseModel, {0, 0}}};
    const std::vector<uint8_t> bytes = WriteWorldFile(w);
    Write("Maps/World.QZW", std::string(bytes.begin(), bytes.end()));
  }

  std::vector<uint32_t> WorldFrame() {
    WriteSmallWorld();
    qzWorldScene& world = session->World();
    RunWorldStages(world);
    // The set goes through its files: written by the writers, read from the folder.
    qzSkySet written;
    written.folder = u"Skies\\Test";
    for (qzSkyLight& light : written.dynamicLights) {
      light.direction[0] = kSun.x;
      light.direction[1] = kSun.y;
      light.direction[2] = kSun.z;
      light.direction[3] = kSun.w;
      light.diffuse = {kDiffuse.r, kDiffuse.g, kDiffuse.b, kDiffuse.a};
      light.ambient = {kAmbient.r, kAmbient.g, kAmbient.b, kAmbient.a};
      light.intensity = 1.0f;
    }
    written.fogColour = {kFog.r, kFog.g, kFog.b, kFog.a};
    EXPECT_TRUE(written.SaveFlare() && written.SaveLighting());
    auto* sky = new qzSkySet(u"Skies\\Test");
    world.SetSkySet(sky);

    BeginWorldFrame(qzColour{0.1f, 0.1f, 0.1f, 1.0f}, false);
    DrawWorldPasses(0, 4);
    return EndWorldFrame();
  }
};

// What the world shader gives a surface facing n, near the camera.
glm::vec3 Lit(const glm::vec3& n) {
  const glm::vec3 light = glm::inverse(kSun) * glm::vec3(0, 0, 1);
  const float lit = glm::clamp(glm::dot(n, -light), 0.0f, 1.0f);
  // The three lights' ambient colours add up.
  return glm::clamp(glm::vec3(kAmbient) * 3.0f * 0.25f + glm::vec3(kDiffuse) * lit, 0.0f, 1.0f);
}

TEST_F(WorldPicturesTest, ASmallWorldIsLitByTheSkyLightAndFogsFarAway) {
  const std::vector<uint32_t> pixels = WorldFrame();
  SavePicture("small_world", pixels, Width(), Height());
  ASSERT_EQ(pixels.size(), static_cast<size_t>(Width() * Height()));
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * Width() + x]; };
  // The ground at the bottom centre of the frame: near, facing up.
  const glm::vec3 up = Lit(glm::vec3(0, 1, 0)) * 255.0f;
  const uint32_t ground = at(Width() / 2, Height() - 10);
  EXPECT_NEAR(Channel(ground, 16), up.r, 3);
  EXPECT_NEAR(Channel(ground, 8), up.g, 3);
  EXPECT_NEAR(Channel(ground, 0), up.b, 3);
  // Texels of the lit ground, of lit and of shaded walls, and of the fog.
  int groundLike = 0, fogged = 0, shaded = 0;
  for (int y = 0; y < Height(); ++y)
    for (int x = 0; x < Width(); ++x) {
      const uint32_t p = at(x, y);
      const glm::vec3 c(Channel(p, 16), Channel(p, 8), Channel(p, 0));
      if (glm::length(c - up) < 4.0f) ++groundLike;
      if (glm::length(c - glm::vec3(kFog) * 255.0f) < 20.0f) ++fogged;
      if (glm::length(c - Lit(glm::vec3(0, 0, 1)) * 255.0f) < 4.0f) ++shaded;
    }
  EXPECT_GT(groundLike, Width() * Height() / 5);
  EXPECT_GT(fogged, 200) << "the ground near the far clip, in the fog";
  EXPECT_GT(shaded, 500) << "the walls facing the camera";
  // The sky model above the horizon.
  const uint32_t sky = at(Width() / 2, 20);
  EXPECT_NEAR(Channel(sky, 16), 77, 2);
  EXPECT_NEAR(Channel(sky, 8), 128, 2);
  EXPECT_NEAR(Channel(sky, 0), 230, 2);
}

TEST_F(WorldPicturesTest, OtherRasteriserAgrees) {
  const std::vector<uint32_t> here = WorldFrame();
  if (WriteFramesForTheParent(here)) return;
  const std::vector<uint32_t> there =
      FramesOnTheOtherRasteriser("WorldPicturesTest.OtherRasteriserAgrees", Path("frames.bin"), here.size());
  ASSERT_EQ(there.size(), here.size());
  // Edges may round differently; count the texels that differ much.
  int differing = 0;
  for (size_t i = 0; i < here.size(); ++i) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
      worst = std::max(worst, std::abs(Channel(here[i], shift) - Channel(there[i], shift)));
    differing += worst > 2;
  }
  EXPECT_LE(differing, 400) << "texels that differ by more than 2 between " << ThisRasteriser() << " and "
                            << OtherRasteriser();
}

}  // namespace
