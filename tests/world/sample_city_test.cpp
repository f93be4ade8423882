// The bundled sample city, as the build put it into the game folder, loaded
// through the world's nine stages on Mesa's OpenGL under its evening sky:
// every file it names is found and decodes, every shader compiles, the loaded
// world holds what its text sources say, bare drop points take the road under
// them, and the start view shows sky, street and walls where they belong.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/log_capture.h"
#include "tests/tools/city/sample_city_sources.h"
#include "tests/world/world_render_fixture.h"
#include "tools/city/city_world.h"
#include "tools/models/qzm_writer.h"
#include "world/city/world_light.h"
#include "world/environment/sky_set.h"
#include "world/environment/traffic_light.h"

namespace {

qzMeshFile ReadMesh(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  qzMemoryReadStream stream(u"model", bytes.data(), static_cast<int32_t>(bytes.size()));
  qzMeshFile mesh;
  EXPECT_TRUE(ReadMeshFile(stream, qzMeshReadMode::Static, mesh)) << path;
  return mesh;
}

class SampleCityLoadTest : public WorldFrameTest {
 protected:
  void PrepareFolder() override {
    const char* game = std::getenv("CORVANTIS_GAME_DIR");
    ASSERT_NE(game, nullptr);
    namespace fs = std::filesystem;
    for (const char* folder : {"Maps", "Models", "Skies", "Textures", "Shaders", "Audio"})
      fs::copy(fs::path(game) / folder, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(ReadSampleCity(source));
  }
  void SetUp() override {
    WorldFrameTest::SetUp();
    if (HasFatalFailure()) return;
    camera.Update();  // the start view: at the origin, looking along -z
    GameSoundGroup.SetVolume(1.0f);
  }

  void Load() {
    RunWorldStages(session->World());
    session->World().SetSkySet(new qzSkySet(u"Skies\\Evening1"));
  }

  // Every style of every shader the world's materials, lamps and pools use
  // is compiled and validated, as the game and the visibility compile will.
  void ValidateShaders() {
    std::vector<qzShaderInstance*> shaders;
    for (qzMeshMaterial& m : session->World().contents.materials) shaders.push_back(m.shader.get());
    for (qzDecalMaterial* m : {qzLightDecalMaterial.get(), qzTLRedMaterial.get(), qzTLGreenMaterial.get()}) {
      if (!m || !m->shader) continue;
      // The decal renderer binds the material's texture as "Tex0" when it draws.
      m->shader->SetTexture(m->shader->AddVariable(u"Tex0", qzShaderTexture, false), m->texture);
      shaders.push_back(m->shader);
    }
    for (qzShaderInstance* shader : shaders) {
      ASSERT_NE(shader, nullptr);
      EXPECT_GE(shader->Validate(), 0);
      if (shader->SelectStyle(u"OcclusionTest")) {
        EXPECT_GE(shader->Validate(), 0);
      }
      shader->SetStyleIndex(0);
    }
  }

  std::vector<uint32_t> StartView() {
    // An older frame would show where neither sky nor city draws.
    BeginWorldFrame(qzColour{1.0f, 0.0f, 1.0f, 1.0f}, true);
    // The decal renderer empties its frame lists as it draws them.
    lightPoolsQueued = qzLightDecalMaterial ? qzLightDecalMaterial->indices.size() : 0;
    DrawWorldPasses(1, 31);
    for (const std::unique_ptr<qzEntity>& entity : session->World().contents.entities) {
      qzRender payload(&camera, 1);
      entity->HandleMessage(qzRenderMessage.id, &payload, sizeof payload, 0);
    }
    return EndWorldFrame();
  }

  qzCitySource source;
  size_t lightPoolsQueued = 0;
};

TEST_F(SampleCityLoadTest, TheCityLoadsWholeAndItsStartViewShowsSkyStreetAndWalls) {
  LogCapture log;
  Load();
  const std::vector<uint32_t> pixels = StartView();
  ValidateShaders();  // with the frame's constants set, as in the game
  SavePicture("sample_city_start", pixels, Width(), Height());
  for (const char* fault :
       {"not found", "cannot be decoded", "is not a", "contains errors", "does not compile", "failed to validate",
        "Could not find node", "Extension loop", "Ignoring block", "ERROR IN RENDERING"})
    EXPECT_FALSE(log.Saw(fault)) << fault << " in:\n" << log.All();

  // What the sources say.
  const qzWorldContents& contents = session->World().contents;
  EXPECT_EQ(contents.worldObjects.size(), 1 + source.roads.size() + source.buildings.size());
  EXPECT_EQ(contents.dynamicObjects.size(), source.lamps.size() + source.trafficLights.size() + source.bonuses.size());
  EXPECT_EQ(g_roadGraph1.nodes.size(), source.roadNodes.size());
  EXPECT_EQ(g_pathGraph.nodes.size(), source.walkNodes.size());
  ASSERT_EQ(qzWorldLightList.size(), source.lamps.size());
  for (const auto& light : qzWorldLightList) EXPECT_EQ(light->decalShown, 1) << "every lamp lays its light pool";
  ASSERT_EQ(qzTLGroupList.size(), 1u);
  EXPECT_EQ(qzTLGroupList[0]->name, u"J01");
  ASSERT_EQ(qzTLGroupList[0]->phases.size(), 2u);
  EXPECT_EQ(qzTLGroupList[0]->phases[0].size() + qzTLGroupList[0]->phases[1].size(), source.trafficLights.size());
  // Bare drop points take the name of the road under them.
  std::vector<std::string> markers;
  for (const qzTape& t : contents.markers) markers.push_back(qzWideToUtf8(t.name));
  EXPECT_EQ(markers, (std::vector<std::string>{"WestNorth", "South", "DROPPOINT EastNorth", "SOUND_EVENING_Traffic",
                                               "SOUND_Birds", "HOOKER_1", "HOOKER_2", "PARKED_1", "PARKED_2",
                                               "PARKED_3", "PARKED_4"}));

  // The lamps in view down the street are drawn with the frame: their flares
  // marked, their light pools queued; so are the junction's traffic lights.
  int drawn = 0;
  for (const auto& light : qzWorldLightList) {
    ASSERT_EQ(light->points.size(), 1u);
    ASSERT_NE(light->points[0].flare, nullptr);
    drawn += (light->points[0].flare->flags & qzParticleDrawn) != 0 ? 1 : 0;
  }
  EXPECT_GE(drawn, 5);
  EXPECT_EQ(lightPoolsQueued, static_cast<size_t>(drawn));
  for (const auto& phase : qzTLGroupList[0]->phases)
    for (const qzTLLight* light : phase)
      for (const qzParticle* lamp : light->lamps) {
        ASSERT_NE(lamp, nullptr);
        EXPECT_NE(lamp->flags & qzParticleDrawn, 0);
      }

  // The start view: the sky above the horizon, the street in the lower
  // middle, walls on both sides; nothing left of the cleared frame.
  ASSERT_EQ(pixels.size(), static_cast<size_t>(Width() * Height()));
  auto share = [&](int x0, int y0, int x1, int y1, auto test) {
    int hits = 0, all = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++all) {
        const uint32_t p = pixels[static_cast<size_t>(y) * Width() + x];
        hits += test(Channel(p, 16), Channel(p, 8), Channel(p, 0)) ? 1 : 0;
      }
    return static_cast<float>(hits) / static_cast<float>(all);
  };
  // Sky: between the zenith's dark blue and the horizon's orange.
  auto sky = [](int r, int g, int b) {
    const float lo[3] = {0x1a, 0x24, 0x50}, hi[3] = {0xf0, 0xa0, 0x60};
    const float t = std::clamp((static_cast<float>(r) - lo[0]) / (hi[0] - lo[0]), 0.0f, 1.0f);
    return std::abs(lo[1] + t * (hi[1] - lo[1]) - static_cast<float>(g)) < 25.0f &&
           std::abs(lo[2] + t * (hi[2] - lo[2]) - static_cast<float>(b)) < 25.0f;
  };
  // Street: dark grey asphalt, warmed where the lamps' pools lie on it.
  auto street = [](int r, int g, int b) { return r < 150 && r >= b && r - b < 45 && std::abs(r - g) < 30; };
  // Walls: brick orange, lit or in the shade, or dark blue windows.
  auto wall = [](int r, int g, int b) { return r - b > 30 || (b > r && r + g + b < 240); };
  auto magenta = [](int r, int g, int b) { return r == 255 && g == 0 && b == 255; };
  EXPECT_GT(share(300, 10, 500, 50, sky), 0.9f);
  EXPECT_GT(share(288, 480, 352, 516, street), 0.9f);  // a lane, off the middle line
  EXPECT_GT(share(144, 252, 240, 348, wall), 0.6f);
  EXPECT_GT(share(560, 252, 656, 348, wall), 0.6f);
  EXPECT_EQ(share(0, 0, Width(), Height(), magenta), 0.0f);
}

// The collision triangles of each static object are the triangles it draws:
// its parts, written as a mesh of their own and loaded by the engine, give
// the same triangles through qzMesh::BuildCollisionMesh, in the same order.
class SampleCityCollisionTest : public WorldTest {};

TEST_F(SampleCityCollisionTest, EachStaticObjectCollidesWithTheTrianglesItDraws) {
  qzCitySource source;
  ASSERT_NO_FATAL_FAILURE(ReadSampleCity(source));
  const qzWorldFile w = BuildCityWorld(source, ReadMesh(std::string(CORVANTIS_CITY_WORK) + "/LampPost.QZM"),
                                       ReadMesh(std::string(CORVANTIS_CITY_WORK) + "/LightPole.QZM"));
  ASSERT_FALSE(w.objects.empty());
  for (size_t i = 0; i < w.objects.size(); ++i) {
    const qzWorldModelRecord& model = w.models.at(static_cast<size_t>(w.objects[i].model));
    qzMeshFile mesh;
    mesh.bufferSets.push_back(w.bufferSets.at(static_cast<size_t>(model.parts.at(0).bufferSet)));
    mesh.materials = w.materials;
    qzMeshFileGroup group;
    group.box = model.box;
    for (const qzWorldPartRecord& p : model.parts) {
      ASSERT_EQ(p.bufferSet, model.parts[0].bufferSet);
      group.batches.push_back({0, p.material, {p.firstVertex, p.vertexCount}, {p.firstIndex, p.indexCount}});
    }
    mesh.groups.push_back(group);
    qzMeshFileNode node;
    node.scale = qzVector3(1, 1, 1);
    mesh.nodes.push_back(node);
    const std::vector<uint8_t> bytes = WriteMeshFile(mesh);
    const std::string name = "Models/Static" + std::to_string(i) + ".QZM";
    Write(name, std::string(bytes.begin(), bytes.end()));
    qzMesh loaded(qzWideFromUtf8(name), u"");
    std::vector<qzVector3> vertices;
    std::vector<int32_t> indices;
    loaded.BuildCollisionMesh(vertices, indices);

    std::vector<qzVector3> drawn, colliding;
    for (int32_t index : indices) drawn.push_back(vertices.at(static_cast<size_t>(index)));
    for (const qzWorldTriangleRecord& t : w.triangles)
      if (t.object == static_cast<int32_t>(i))
        for (int32_t corner : {t.a, t.b, t.c}) colliding.push_back(w.vertices.at(static_cast<size_t>(corner)));
    ASSERT_FALSE(drawn.empty()) << qzWideToUtf8(w.objects[i].name);
    EXPECT_TRUE(drawn == colliding) << qzWideToUtf8(w.objects[i].name) << ": " << drawn.size() << " drawn corners, "
                                    << colliding.size() << " colliding";
  }
}

}  // namespace
