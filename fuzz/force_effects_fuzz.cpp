// The force-feedback effect file reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sys/force_feedback.h"

// Input the parser refuses passes; a successful parse must yield at most kMaxForceEffects effects,
// or the run traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxForceFileBytes) return 0;
  std::vector<sysForceEffect> effects;
  std::string error;
  // The explicit length keeps embedded zero bytes in the string.
  if (sysParseForceEffects(std::string(reinterpret_cast<const char*>(data), size), effects, error) &&
      effects.size() > kMaxForceEffects)
    __builtin_trap();
  return 0;
}
