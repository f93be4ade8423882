// make_city: builds the sample city from its text sources into a game
// folder: "Maps\World.QZW", "Models\Sky.QZM" and the three settings files of
// "Skies\Evening1". A source line it cannot use stops it naming file and
// line, before anything is written.
//   make_city game-folder LampPost.QZM LightPole.QZM source.txt...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/files/read_stream.h"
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

bool ReadMesh(const std::string& path, qzMeshFile& mesh) {
  std::string bytes;
  if (!ReadText(path, bytes)) return false;
  qzMemoryReadStream stream(qzWideFromUtf8(path), bytes.data(), static_cast<int32_t>(bytes.size()));
  return ReadMeshFile(stream, qzMeshReadMode::Static, mesh) && !mesh.groups.empty() && !mesh.bufferSets.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: make_city game-folder LampPost.QZM LightPole.QZM source.txt...\n");
    return 2;
  }
  const std::string game = argv[1];
  qzMeshFile lamp, pole;
  for (const auto& [path, mesh] : {std::pair<const char*, qzMeshFile*>{argv[2], &lamp}, {argv[3], &pole}}) {
    if (!ReadMesh(path, *mesh)) {
      std::fprintf(stderr, "make_city: %s is not a readable model\n", path);
      return 1;
    }
  }
  qzCitySource source;
  std::string error;
  for (int i = 4; i < argc; ++i) {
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
  const struct {
    std::string path;
    std::vector<uint8_t> bytes;
  } outputs[] = {{"Maps/World.QZW", WriteWorldFile(BuildCityWorld(source, lamp, pole))},
                 {"Models/Sky.QZM", WriteMeshFile(BuildSkyMesh(20000.0f))},
                 {"Skies/Evening1/Flare.OVS", FlareFileBytes(source)},
                 {"Skies/Evening1/Lighting.OVS", LightingFileBytes(source, false)},
                 {"Skies/Evening1/DynamicLighting.OVS", LightingFileBytes(source, true)}};
  for (const auto& out : outputs) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(game + "/" + out.path).parent_path(), ignored);
    if (!SaveBytes(game + "/" + out.path, out.bytes)) {
      std::fprintf(stderr, "make_city: %s/%s cannot be written\n", game.c_str(), out.path.c_str());
      return 1;
    }
  }
  return 0;
}
