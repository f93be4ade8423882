// The world the mission fuzz targets stand on: a ground with the sample
// figures and the car catalogue in its game folder, so that script nodes make
// real characters, pedestrians and cars. A run works in the game folder (the
// nodes read figures while it lasts); the fuzzer's own paths are relative to
// where it started.
#pragma once

#include <filesystem>

#include "characters/pedestrian_type.h"
#include "tests/support/game_world.h"
#include "tools/world/sample_worlds.h"
#include "vehicles/car/car_catalogue.h"

struct ScriptFuzzWorld : GameWorld {
  explicit ScriptFuzzWorld(const char* name) {
    Open(name, GroundWorld(1000.0f));
    namespace fs = std::filesystem;
    for (const char* folder : {"Pedestrians", "Player", "Vehicles"})
      fs::copy(fs::path(CORVANTIS_GAME_DIR) / folder, folder,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::create_directories("Models");
    fs::copy_file(fs::path(CORVANTIS_GAME_DIR) / "Models" / "PlayerFlame.QZM", "Models/PlayerFlame.QZM",
                  fs::copy_options::overwrite_existing);
    LoadPedestrianTypes();
    LoadCarCatalogue(false);
    KeepProjectilePools();
    folder = fs::current_path();
    fs::current_path(previousFolder);
  }

  // In the game folder for as long as it lives.
  class Run {
   public:
    explicit Run(const ScriptFuzzWorld& world) : back_(world.previousFolder) {
      std::filesystem::current_path(world.folder);
    }
    ~Run() { std::filesystem::current_path(back_); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

   private:
    std::filesystem::path back_;
  };

  std::filesystem::path folder;
};
