// The ".QZL" language table reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "engine/files/file_system.h"
#include "engine/files/language.h"

namespace {

const uint8_t* g_data = nullptr;
size_t g_size = 0;

// Serves the fuzzer's bytes as the one file there is.
class InputSource : public qzFileSource {
 public:
  bool Exists(const qzWideString& path) const override { return CanRead(path); }
  bool CanRead(const qzWideString& path) const override { return path == u"Misc\\Fuzz.QZL"; }
  bool CanWrite(const qzWideString&) const override { return false; }
  qzReadStream* Open(const qzWideString& path) const override {
    return CanRead(path) ? new qzMemoryReadStream(path, g_data, static_cast<int32_t>(g_size)) : nullptr;
  }
  void Close(qzReadStream* stream) const override { delete stream; }
  bool List(std::vector<qzWideString>&, const qzWideString&, bool, bool) const override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (qzFileSystem::AddSource(new InputSource), true);
  (void)registered;
  if (size > (1u << 20)) return 0;
  g_data = data;
  g_size = size;
  qzIdNameMap table;
  qzLanguage language = qzLanguage::Load(u"Misc\\Fuzz.QZL", &table);
  // Every entry takes at least eight bytes of the file.
  if (table.Size() > size / 8) __builtin_trap();
  if (language.Characters().count > static_cast<int32_t>(size)) __builtin_trap();
  language.GetString(-1);
  return 0;
}
