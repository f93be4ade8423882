// The archive index and member reader on arbitrary archive bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/archive_source.h"

namespace {

// Writes the input to a temporary file, because the archive source is opened by path, then indexes
// it, opens up to four members and lists names by two patterns. The process id in the path keeps
// parallel fuzzing processes off each other's file. Broken read counts, positions or list sizes
// trap.
const std::string& ArchivePath() {
  static const std::string path = "/tmp/corvantis-fuzz-" + std::to_string(getpid()) + ".QZP";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  FILE* file = std::fopen(ArchivePath().c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  qzArchiveSource source(qzWideFromUtf8(ArchivePath()));
  int members = 0;
  for (const auto& entry : source.Index()) {
    if (++members > 4) break;
    std::unique_ptr<qzReadStream> in(source.Open(entry.first));
    if (!in) continue;
    // A member may claim up to 2 GB of a few compressed bytes: read a part.
    char buffer[4096];
    int32_t total = 0;
    // The limit is tested before each read, so full 4096-byte reads stop after sixteen.
    while (total < (64 << 10)) {
      const int32_t got = in->Read(buffer, sizeof buffer);
      if (got < 0 || got > static_cast<int32_t>(sizeof buffer)) __builtin_trap();
      if (got == 0) break;
      total += got;
    }
    if (total > in->Size()) __builtin_trap();
    in->Seek(7, 0);
    in->ReadInt();
    in->ReadString();
    in->Seek(-3, 1);
    if (in->Tell() > in->Size()) __builtin_trap();
  }
  std::vector<qzWideString> names;
  source.List(names, u"*", true, true);
  source.List(names, u"A\\?*.Q*", false, false);
  // Both listings append to one vector, so each may contribute at most one name per indexed
  // member.
  if (names.size() > 2 * source.Index().size()) __builtin_trap();
  std::remove(ArchivePath().c_str());
  return 0;
}
