// Shared by the character and pedestrian-type fuzz targets: the input split
// into the files of one folder, served and listed by a small file source,
// and a byte script of move inputs, fire, grenades, kicks and damage records
// (every zone and kind, NaN and infinite amounts) run over fixed steps on a
// small world with ground and a wall.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "effects/messages/entity_messages.h"
#include "engine/core/wide_string.h"
#include "engine/files/file_system.h"
#include "engine/files/read_stream.h"
#include "fuzz/fuzz_reader.h"
#include "tests/support/game_world.h"
#include "tools/world/sample_worlds.h"

// Files by upper-cased game path; List matches "prefix*suffix" and a
// pattern ending in "*." with the folders below its own.
class FuzzFolder : public qzFileSource {
 public:
  void Clear() { files_.clear(); }
  void Add(const std::string& path, const uint8_t* data, size_t size) { files_[Upper(path)].assign(data, data + size); }

  bool Exists(const qzWideString& path) const override { return files_.count(Upper(qzWideToUtf8(path))) != 0; }
  bool CanRead(const qzWideString& path) const override { return Exists(path); }
  bool CanWrite(const qzWideString&) const override { return false; }
  qzReadStream* Open(const qzWideString& path) const override {
    const auto it = files_.find(Upper(qzWideToUtf8(path)));
    if (it == files_.end()) return nullptr;
    return new qzMemoryReadStream(path, it->second.data(), static_cast<int32_t>(it->second.size()));
  }
  void Close(qzReadStream* stream) const override { delete stream; }
  bool List(std::vector<qzWideString>& names, const qzWideString& pattern, bool withFolder, bool) const override {
    const std::string p = Upper(qzWideToUtf8(pattern));
    const size_t slash = p.rfind('\\');
    const std::string folder = slash == std::string::npos ? "" : p.substr(0, slash + 1);
    const std::string name = p.substr(folder.size());
    const size_t star = name.find('*');
    if (star == std::string::npos) return false;
    const std::string before = name.substr(0, star), after = name.substr(star + 1);
    const size_t first = names.size();
    for (const auto& file : files_) {
      if (file.first.compare(0, folder.size(), folder) != 0) continue;
      std::string rest = file.first.substr(folder.size());
      if (after == ".") {
        const size_t sub = rest.find('\\');
        if (sub == std::string::npos) continue;
        rest = rest.substr(0, sub);
        bool listed = false;
        for (size_t i = first; i < names.size(); ++i) listed = listed || qzWideToUtf8(names[i]) == rest;
        if (!listed) names.push_back(qzWideFromUtf8(rest));
        continue;
      }
      if (rest.find('\\') != std::string::npos || rest.size() < before.size() + after.size()) continue;
      if (rest.compare(0, before.size(), before) != 0 ||
          rest.compare(rest.size() - after.size(), after.size(), after) != 0)
        continue;
      names.push_back(qzWideFromUtf8(withFolder ? folder + rest : rest));
    }
    return names.size() > first;
  }

 private:
  static std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
  }
  std::map<std::string, std::vector<uint8_t>> files_;
};

// The run's one fuzz folder, made and added to the file system on first use.
inline FuzzFolder& RegisteredFuzzFolder() {
  static FuzzFolder* folder = [] {
    auto* f = new FuzzFolder;
    qzFileSystem::AddSource(f);
    return f;
  }();
  return *folder;
}

// The floats the script draws from.
inline const float kCharacterFuzzValues[] = {0.0f,
                                             1.0f,
                                             -1.0f,
                                             0.5f,
                                             150.0f,
                                             1e30f,
                                             -1e30f,
                                             std::numeric_limits<float>::quiet_NaN(),
                                             std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity(),
                                             3.0f};

// Splits the input: a count of files, then for each a name from the table
// and a two-byte length. What follows is the script.
inline size_t SplitFolder(FuzzFolder& folder, const std::string& prefix, const char* const* names, size_t nameCount,
                          const uint8_t* data, size_t size) {
  folder.Clear();
  size_t at = 0;
  const size_t count = size > 0 ? data[at++] % 10 : 0;
  for (size_t i = 0; i < count && at + 3 <= size; ++i) {
    const char* name = names[data[at] % nameCount];
    const size_t length = std::min<size_t>(data[at + 1] | (size_t{data[at + 2]} << 8), size - at - 3);
    at += 3;
    folder.Add(prefix + name, data + at, length);
    at += length;
  }
  return at;
}

// A world of flat ground with a wall, loaded once for the run.
inline GameWorld& FuzzGround(const char* name) {
  static GameWorld* world = [name] {
    auto* w = new GameWorld;
    qzWorldFile file = GroundWorld(1000.0f);
    AddCollisionMesh(file, BoxMesh(qzVector3(10, 100, 200)), qzVector3(310, 100, 0), qzQuaternion(), -1);
    w->Open(name, file);
    GameWorld::KeepProjectilePools();
    std::filesystem::current_path(w->previousFolder);
    return w;
  }();
  return *world;
}
