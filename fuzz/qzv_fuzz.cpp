// The ".QZV" visibility reader on arbitrary bytes: whatever the file holds,
// an accepted file gives exactly the grid its split count and box allow
// (never more than the cell limit), and a refused one leaves the cells as
// they were.
#include <cstddef>
#include <cstdint>

#include "engine/files/file_system.h"
#include "engine/files/read_stream.h"
#include "world/environment/visibility.h"

namespace {

// Serves the input as the one file there is.
class InputSource : public qzFileSource {
 public:
  bool Exists(const qzWideString& path) const override { return path == kFile; }
  bool CanRead(const qzWideString& path) const override { return Exists(path); }
  bool CanWrite(const qzWideString&) const override { return false; }
  qzReadStream* Open(const qzWideString& path) const override {
    return Exists(path) ? new qzMemoryReadStream(path, data, static_cast<int32_t>(size)) : nullptr;
  }
  void Close(qzReadStream* stream) const override { delete stream; }
  bool List(std::vector<qzWideString>&, const qzWideString&, bool, bool) const override { return false; }

  static constexpr const char16_t* kFile = u"Maps\\Fuzz.QZV";
  const uint8_t* data = nullptr;
  size_t size = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static InputSource* source = [] {
    auto* s = new InputSource;
    qzFileSystem::AddSource(s);
    return s;
  }();
  source->data = data;
  source->size = size;
  // A small grid to start from (4 x 3), which version 0 files are cut by too.
  qzVisSplitCount = 3;
  qzVisibility visibility;
  visibility.BuildGrid({{0, 0, 0}, {40, 80, 30}});
  const size_t before = visibility.cells.size();
  if (visibility.Read(InputSource::kFile)) {
    const int64_t cells = static_cast<int64_t>(visibility.cellsX) * visibility.cellsZ;
    if (cells > kMaxVisibilityCells || static_cast<int64_t>(visibility.cells.size()) != cells) __builtin_trap();
  } else if (visibility.cells.size() != before) {
    __builtin_trap();
  }
  return 0;
}
