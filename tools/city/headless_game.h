// What the content tools that draw with the game's own code share: the
// engine on an 800 x 600 window of its own on Mesa's OpenGL
// (SDL_VIDEODRIVER=offscreen), without sound or input; a work folder that
// sees the game folder's content; the world's load stages run to the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "engine/platform/window.h"
#include "framework/core/engine.h"
#include "render/video/video.h"
#include "sys/video/gl_device.h"
#include "world/session/game_session.h"

class qzHeadlessEngine {
 public:
  qzHeadlessEngine(const char16_t* title) {
    sysKeepGLDriverLoaded();
    qzFileSystem::AddSource(new qzFolderSource);
    g_engine = &engine_;
    engine_.Setup(0);
    qzWindow* window = qzWindow::Create(title, qzIntRect{0, 0, 800, 600}, false);
    engine_.SetWindow(window);
    qzVideo* video = CreateVideo();
    video->CreateOrReset(window, qzVideoSize{800, 600}, nullptr);
    engine_.Init(video, nullptr, nullptr, u"English");
    engine_.StartLoop();
  }
  ~qzHeadlessEngine() {
    engine_.SetMLP(nullptr, false);
    engine_.Shutdown();
    g_engine = nullptr;
    qzFileSystem::RemoveAllSources();
  }
  qzHeadlessEngine(const qzHeadlessEngine&) = delete;
  qzHeadlessEngine& operator=(const qzHeadlessEngine&) = delete;
  qzEngine& Engine() { return engine_; }
  bool HasDevice() const { return engine_.Video() && engine_.Video()->IsDeviceCreated(); }

 private:
  qzEngine engine_;
};

// The work folder: every content folder of the game folder seen through a
// link, but those named, which the work folder keeps its own of.
inline void PrepareHeadlessWork(const std::filesystem::path& game, const std::filesystem::path& work,
                                const std::vector<std::string>& ownFolders) {
  namespace fs = std::filesystem;
  fs::remove_all(work);
  fs::create_directories(work);
  for (const fs::directory_entry& entry : fs::directory_iterator(game)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    bool own = false;
    for (const std::string& folder : ownFolders) own |= folder == name;
    if (own) fs::create_directories(work / name);
    else fs::create_directory_symlink(entry.path(), work / name);
  }
}

// The session's load stages until the world is in; false when they never end.
inline bool LoadHeadlessWorld(qzGameSession& session) {
  for (int call = 0; call < 1000000; ++call) {
    session.LoadStep();
    if (session.IsLoaded()) return true;
  }
  return false;
}

inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
