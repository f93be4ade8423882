// make_city: builds the sample city from its text sources into a game
// folder: "Maps\World.QZW", "Models\Sky.QZM" and the three settings files of
// "Skies\Evening1". A source line it cannot use stops it naming file and
// line, before anything is written. The large mode generates a grid of
// blocks x blocks city blocks in place of street, building and lamp lines
// (the sources then give the sky). The sky mode writes only the settings
// files of another sky folder from a source of sky lines.
//   make_city [--large blocks] game-folder LampPost.QZM LightPole.QZM source.txt...
//   make_city --sky folder game-folder sky.txt
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/files/read_stream.h"
#include "tools/city/city_large.h"
#include "tools/city/city_world.h"
#include "tools/models/byte_writer.h"
#include "tools/models/qzm_writer.h"

namespace {

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool SaveAll(const std::string& game, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& outputs) {
  for (const auto& [path, bytes] : outputs) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(game + "/" + path).parent_path(), ignored);
    if (!SaveBytes(game + "/" + path, bytes)) {
      std::fprintf(stderr, "make_city: %s/%s cannot be written\n", game.c_str(), path.c_str());
      return false;
    }
  }
  return true;
}

// "Skies/<folder>/..." from the sky lines of one source.
int MakeSky(const std::string& folder, const std::string& game, const std::string& path) {
  std::string text, error;
  qzCitySource source;
  if (!ReadText(path, text)) {
    std::fprintf(stderr, "make_city: %s cannot be read\n", path.c_str());
    return 1;
  }
  if (!ReadCitySource(path.substr(path.find_last_of('/') + 1), text, source, error)) {
    std::fprintf(stderr, "make_city: %s\n", error.c_str());
    return 1;
  }
  const std::string dir = "Skies/" + folder + "/";
  return SaveAll(game, {{dir + "Flare.OVS", FlareFileBytes(source)},
                        {dir + "Lighting.OVS", LightingFileBytes(source, false)},
                        {dir + "DynamicLighting.OVS", LightingFileBytes(source, true)}})
             ? 0
             : 1;
}

bool ReadMesh(const std::string& path, qzMeshFile& mesh) {
  std::string bytes;
  if (!ReadText(path, bytes)) return false;
  qzMemoryReadStream stream(qzWideFromUtf8(path), bytes.data(), static_cast<int32_t>(bytes.size()));
  return ReadMeshFile(stream, qzMeshReadMode::Static, mesh) && !mesh.groups.empty() && !mesh.bufferSets.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--sky") return MakeSky(argv[2], argv[3], argv[4]);
  int first = 1;
  long blocks = 0;
  if (argc > 2 && std::string(argv[1]) == "--large") {
    char* end = nullptr;
    blocks = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || blocks < 1 || blocks > 100) {
      std::fprintf(stderr, "make_city: the large mode takes 1 to 100 blocks, not %s\n", argv[2]);
      return 2;
    }
    first = 3;
  }
  if (argc < first + 4) {
    std::fprintf(stderr,
                 "usage: make_city [--large blocks] game-folder LampPost.QZM LightPole.QZM source.txt...\n"
                 "       make_city --sky folder game-folder sky.txt\n");
    return 2;
  }
  const std::string game = argv[first];
  qzMeshFile lamp, pole;
  for (const auto& [path, mesh] :
       {std::pair<const char*, qzMeshFile*>{argv[first + 1], &lamp}, {argv[first + 2], &pole}}) {
    if (!ReadMesh(path, *mesh)) {
      std::fprintf(stderr, "make_city: %s is not a readable model\n", path);
      return 1;
    }
  }
  qzCitySource source = blocks > 0 ? LargeCitySource(static_cast<int32_t>(blocks)) : qzCitySource();
  std::string error;
  for (int i = first + 3; i < argc; ++i) {
    std::string text;
    const std::string path = argv[i];
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (!ReadText(path, text)) {
      std::fprintf(stderr, "make_city: %s cannot be read\n", path.c_str());
      return 1;
    }
    if (!ReadCitySource(name, text, source, error)) break;
  }
  if (!error.empty() || !CheckCitySource(source, error)) {
    std::fprintf(stderr, "make_city: %s\n", error.c_str());
    return 1;
  }
  return SaveAll(game, {{"Maps/World.QZW", WriteWorldFile(BuildCityWorld(source, lamp, pole))},
                        {"Models/Sky.QZM", WriteMeshFile(BuildSkyMesh(20000.0f))},
                        {"Skies/Evening1/Flare.OVS", FlareFileBytes(source)},
                        {"Skies/Evening1/Lighting.OVS", LightingFileBytes(source, false)},
                        {"Skies/Evening1/DynamicLighting.OVS", LightingFileBytes(source, true)}})
             ? 0
             : 1;
}
