// The format cross-check: a description of the ".QZW" file written with
// Debian's python3-construct from the format's tables, not from our reader,
// parses every file the world writer makes (the fuzz seeds included) to its
// last byte, and the loader finds exactly the records it counts.
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/support/log_capture.h"
#include "tests/world/world_fixture.h"
#include "world/environment/deco_object.h"

namespace {

std::map<std::string, long> ParseCounts(const std::string& line) {
  std::map<std::string, long> counts;
  std::istringstream in(line);
  std::string pair;
  while (in >> pair) {
    const size_t equals = pair.find('=');
    if (equals != std::string::npos) counts[pair.substr(0, equals)] = std::stol(pair.substr(equals + 1));
  }
  return counts;
}

class WorldFormatTest : public WorldTest {
 protected:
  // What the construct description counts in the game folder's world file.
  std::map<std::string, long> Described() {
    const char* source = std::getenv("CORVANTIS_SOURCE_DIR");
    const std::string script = std::string(source ? source : ".") + "/tests/world/qzw_format.py";
    // Debian's own interpreter, which python3-construct is installed for.
    return ParseCounts(Run("/usr/bin/python3 '" + script + "' Maps/World.QZW"));
  }

  // What the loader built, counted the same way.
  std::map<std::string, long> Loaded() {
    std::map<std::string, long> c;
    c["format"] = 4;
    c["vertices"] = static_cast<long>(World().worldGeometry->Vertices().size());
    c["triangles"] = static_cast<long>(World().worldGeometry->Triangles().size());
    c["road1"] = static_cast<long>(g_roadNodeIds.size());
    c["road2"] = static_cast<long>(g_roadNodeIds.size());
    c["pedestrians"] = static_cast<long>(g_pathGraph.nodes.size());
    c["decoration"] = static_cast<long>(g_decoPathGraph->nodes.size());
    long decos = 0, textures = 0, parts = 0;
    for (const auto& e : Contents().entities) decos += dynamic_cast<qzDecoObject*>(e.get()) != nullptr;
    c["decoObjects"] = decos;
    c["pool"] = static_cast<long>(World().WorldRender()->pool.size());
    c["poolIndices"] = static_cast<long>(World().WorldRender()->poolIndices.size());
    c["bufferSets"] = static_cast<long>(Contents().bufferSets.size());
    c["materials"] = static_cast<long>(Contents().materials.size());
    for (const qzMeshMaterial& m : Contents().materials) textures += static_cast<long>(m.textureNames.size());
    c["textures"] = textures;
    c["models"] = static_cast<long>(Contents().models.size());
    for (const qzWorldModel& m : Contents().models) parts += static_cast<long>(m.parts.size());
    c["parts"] = parts;
    c["objects"] = static_cast<long>(Contents().worldObjects.size());
    c["dynamics"] = static_cast<long>(Contents().dynamicObjects.size());
    c["markers"] = static_cast<long>(Contents().markers.size());
    return c;
  }
};

TEST_F(WorldFormatTest, TheConstructDescriptionAndTheLoaderCountTheSameRecords) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"rich", WriteWorldFile(RichWorld())},
      {"ground", WriteWorldFile(GroundWorld())},
      {"generated", WriteWorldFile(GeneratedWorld(60, 10))},
  };
  const char* source = std::getenv("CORVANTIS_SOURCE_DIR");
  for (const auto& seed : std::filesystem::directory_iterator(std::string(source ? source : ".") + "/fuzz/seeds/qzw")) {
    std::ifstream in(seed.path(), std::ios::binary);
    files.push_back({seed.path().filename().string(),
                     std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
  }
  ASSERT_GE(files.size(), 6u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.first);
    NewWorld();
    WriteWorldBytes(file.second);
    std::map<std::string, long> described = Described();
    ASSERT_EQ(described.size(), 19u) << "the description parsed the whole file";
    LogCapture log;
    LoadAll();
    EXPECT_FALSE(log.Saw("not a valid world")) << log.All();
    std::map<std::string, long> loaded = Loaded();
    described.erase("boxes");  // what the loader makes of boxes the object tests check
    for (const auto& [name, count] : described) EXPECT_EQ(loaded[name], count) << name;
  }
}

}  // namespace
