// The headless engine the front-end fuzz targets drive: a scripted clock and
// input (keys, mouse, typed characters, attached pads), the video on the
// recording device, no sound, and a game folder of its own in the temporary
// folder with the sprite shaders and the files it copies from the built game.
// Needs CORVANTIS_SOURCE_DIR and CORVANTIS_GAME_DIR defined by the build.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "framework/core/engine.h"
#include "fuzz/fuzz_script_io.h"
#include "render/text/font.h"
#include "render/video/d3d9_video.h"
#include "sys/video/recording_device.h"

inline void FuzzCheck(bool ok) {
  if (!ok) __builtin_trap();
}

// The game reads its files below the current folder and libFuzzer its corpus
// below the folder it started in: each input runs in the game folder and
// goes back afterwards.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

struct FuzzEngine {
  // Copies the named files and folders of the built game (relative paths)
  // before the engine starts, so its language tables are found.
  FuzzEngine(const char* name, std::initializer_list<const char*> fromGame)
      : folder(std::filesystem::temp_directory_path() / name) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Shaders");
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(CORVANTIS_SOURCE_DIR) / "content/shaders"))
      if (entry.path().extension() != ".txt")
        std::filesystem::copy_file(entry.path(), folder / "Shaders" / entry.path().filename());
    const std::filesystem::path game(CORVANTIS_GAME_DIR);
    for (const char* path : fromGame) {
      const std::filesystem::path target = folder / path;
      std::filesystem::create_directories(target.parent_path());
      std::filesystem::copy(game / path, target, std::filesystem::copy_options::recursive);
    }
    InFolder here(folder);
    qzFileSystem::AddSource(new qzFolderSource);
    g_engine = &engine;
    engine.Setup(0);
    window = qzWindow::Create(qzWideFromUtf8(name), qzIntRect{0, 0, 800, 600}, false);
    engine.SetWindow(window);
    // The adapter copies the script: set before, its calls are counted, not
    // logged, or the log would grow with every input of the run.
    script.countOnly = true;
    video = new D3D9Video(std::make_unique<sysRecordingAdapter>(script));
    video->CreateOrReset(window, qzVideoSize{800, 600}, nullptr);
    engine.Init(video, nullptr, &input, u"English");
    engine.SetDefaultFont(
        qzFont::CreateWithSets(31, u"DejaVu Sans", 12, true, 0.25f, 2.0f, qzColour{1, 1, 1, 1}, qzColour{0, 0, 0, 1}));
    engine.StartLoop();
    idle.SetName(u"idle");
    idle.opacity = 1.0f;
    engine.SetMLP(&idle, false);
  }

  // One frame of the given length in microseconds.
  void Frame(int64_t micros) {
    clock.counter += micros;
    engine.Frame();
  }

  std::filesystem::path folder;
  sysRecordingScript script;
  FuzzClock clock;
  qzEngine engine{clock};
  GuiInput input;
  MLP idle;
  qzWindow* window = nullptr;
  qzVideo* video = nullptr;
};
