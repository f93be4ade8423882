// The ".CAM" camera mode reader on arbitrary bytes: it always gives a whole
// record, the default one for anything it refuses, and what it reads writes
// back to the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/files/read_stream.h"
#include "vehicles/camera/cam_mode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  qzMemoryReadStream stream(u"Fuzz.CAM", data, static_cast<int32_t>(size));
  qzCamMode mode;
  const bool read = ReadCamModeFile(stream, mode, true);
  if (mode.obstacleTest != 1) __builtin_trap();
  if (!read) return 0;
  if (size < static_cast<size_t>(kCamFileSize)) __builtin_trap();
  std::vector<uint8_t> written;
  WriteCamModeBytes(mode, written);
  // The version word is not kept; everything else is.
  if (written.size() != static_cast<size_t>(kCamFileSize) || std::memcmp(written.data(), data, 3) != 0 ||
      std::memcmp(written.data() + 7, data + 7, kCamFileSize - 7) != 0)
    __builtin_trap();
  return 0;
}
