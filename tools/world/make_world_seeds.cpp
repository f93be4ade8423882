// make_world_seeds: writes small ".QZW" worlds made by the world writer into
// a folder, as the seeds of the world-loading fuzz target.
//   make_world_seeds fuzz/seeds/qzw
#include <cstdio>
#include <string>

#include "tools/models/byte_writer.h"
#include "tools/world/sample_worlds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_world_seeds folder\n");
    return 2;
  }
  const std::string folder = argv[1];
  const struct {
    const char* name;
    qzWorldFile world;
  } seeds[] = {{"rich.qzw", RichWorld()}, {"ground.qzw", GroundWorld(100.0f)}, {"city.qzw", GeneratedWorld(12, 3)}};
  for (const auto& seed : seeds) {
    if (!SaveBytes(folder + "/" + seed.name, WriteWorldFile(seed.world))) {
      std::fprintf(stderr, "make_world_seeds: %s/%s cannot be written\n", folder.c_str(), seed.name);
      return 1;
    }
  }
  return 0;
}
