// The shader tests' game folder: loose files readable, and the shader
// factory searching "Shaders" (added once: the factory is process-wide).
#pragma once

#include "engine/files/folder_source.h"
#include "engine/files/resource_factory.h"

inline void UseShaderFolder() {
  qzFileSystem::AddSource(new qzFolderSource);
  static bool folderAdded = false;
  if (!folderAdded) qzShaderFactory().AddFolder(u"Shaders");
  folderAdded = true;
}
