// The settings and profile file reader on arbitrary bytes: whatever it
// accepts must write back and read again to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/files/read_stream.h"
#include "engine/files/write_stream.h"
#include "frontend/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  qzMemoryReadStream stream(u"Misc\\Config.OVS", data, static_cast<int32_t>(size));
  qzSettingsFileRecord record;
  std::string reason;
  if (!ReadSettingsFile(stream, record, reason)) {
    if (reason.empty()) std::abort();
    return 0;
  }
  qzMemoryWriteStream out;
  WriteSettingsFile(out, record);
  const std::vector<uint8_t>& bytes = out.Bytes();
  qzMemoryReadStream again(u"again", bytes.data(), static_cast<int32_t>(bytes.size()));
  qzSettingsFileRecord second;
  if (!ReadSettingsFile(again, second, reason)) std::abort();
  if (second.profiles.size() != record.profiles.size() || second.ownedCars != record.ownedCars ||
      second.trackRecords.size() != record.trackRecords.size() || second.localBrowser != record.localBrowser)
    std::abort();
  return 0;
}
