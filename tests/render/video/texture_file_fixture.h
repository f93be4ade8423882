// A recording video over a temporary game folder that is the current folder,
// with the ".QZT" decoder registered, for the texture-loading tests.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/files/folder_source.h"
#include "render/video/qzt_decoder.h"
#include "render/video/texture.h"
#include "tests/render/video/video_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/textures/qzt_writer.h"

// A temporary game folder that is the current folder and the file system's
// only source while it lives, with the ".QZT" decoder registered.
class TextureGameFolder {
 public:
  TextureGameFolder() {
    char buffer[PATH_MAX];
    previous_ = getcwd(buffer, sizeof buffer) ? buffer : ".";
    EXPECT_EQ(chdir(dir_.Path().c_str()), 0);
    qzFileSystem::RemoveAllSources();
    qzFileSystem::AddSource(new qzFolderSource);
    RegisterTextureDecoders();
  }
  ~TextureGameFolder() {
    qzFileSystem::RemoveAllSources();
    EXPECT_EQ(chdir(previous_.c_str()), 0);
  }
  // Writes bytes to a path below the folder ("/" separators), making folders.
  void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path full = std::filesystem::path(dir_.Path()) / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  TempDir dir_;
  std::string previous_;
};

class TextureFileTest : public RecordingVideoTest {
 protected:
  // Makes the video on a device that offers these texture formats.
  void MakeDevice(std::set<uint32_t> formats) {
    sysRecordingScript script;
    script.formats = std::move(formats);
    MakeVideo(script);
    Create();
  }
  void Write(const std::string& path, const std::vector<uint8_t>& bytes) { folder_.Write(path, bytes); }

  TextureGameFolder folder_;
};

// Level texels as 32-bit values (4-byte formats).
inline std::vector<uint32_t> Texels(qzTexture* texture, int32_t level, int32_t width, int32_t height) {
  std::vector<uint32_t> out;
  const qzLockedLevel locked = texture->LockLevel(nullptr, level);
  if (!locked.bits) return out;
  for (int32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) +
                                                        static_cast<size_t>(y) * locked.pitch);
    out.insert(out.end(), row, row + width);
  }
  texture->UnlockLevel(level);
  return out;
}

// The sample textures of the built game folder and ImageMagick's decoding of
// their level 0 (RGBA bytes), made beside them at build time.
inline std::string SampleGameDir() {
  const char* dir = std::getenv("CORVANTIS_GAME_DIR");
  return dir ? dir : "";
}
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline std::vector<uint8_t> SampleTexture(const std::string& name) {
  return ReadBytes(SampleGameDir() + "/Textures/" + name + ".QZT");
}
inline std::vector<uint8_t> ImageMagickDecoding(const std::string& name) {
  return ReadBytes(SampleGameDir() + "/../content/textures/" + name + ".rgba");
}
