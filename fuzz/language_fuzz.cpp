// The ".QZL" language table reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "engine/files/file_system.h"
#include "engine/files/language.h"
#include "fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  FuzzInputFile::Registered(u"Misc\\Fuzz.QZL").Serve(data, size);
  qzIdNameMap table;
  qzLanguage language = qzLanguage::Load(u"Misc\\Fuzz.QZL", &table);
  // Every entry takes at least eight bytes of the file.
  if (table.Size() > size / 8) __builtin_trap();
  if (language.Characters().count > static_cast<int32_t>(size)) __builtin_trap();
  language.GetString(-1);
  return 0;
}
