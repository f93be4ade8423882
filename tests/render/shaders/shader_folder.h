// The shader tests' game folder: loose files readable, and the shader
// factory searching "Shaders" (added once: the factory is process-wide).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/files/folder_source.h"
#include "engine/files/resource_factory.h"

inline void UseShaderFolder() {
  qzFileSystem::AddSource(new qzFolderSource);
  static bool folderAdded = false;
  if (!folderAdded) qzShaderFactory().AddFolder(u"Shaders");
  folderAdded = true;
}

// Copies the engine's own shader files of the built game folder (the debug
// line's among them) into the game folder at root.
inline void CopySampleShaders(const std::string& root) {
  const char* game = std::getenv("CORVANTIS_GAME_DIR");
  if (!game) return;
  const std::filesystem::path to = std::filesystem::path(root) / "Shaders";
  std::filesystem::create_directories(to);
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(game) / "Shaders")) {
    std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
}
