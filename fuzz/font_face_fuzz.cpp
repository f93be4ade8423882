// Font files on arbitrary bytes: listing a file's family names, as the face
// lookup does for every registered font file the game ships.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sys/font_face.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  static const std::string path = "/tmp/corvantis-font-fuzz-" + std::to_string(getpid()) + ".ttf";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  for (const std::string& family : sysFontFileFamilies(path))
    if (family.size() > 4 * 65536) __builtin_trap();  // names are 16-bit counted
  return 0;
}
