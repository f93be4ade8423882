// The ".QZV" visibility reader on arbitrary bytes: whatever the file holds,
// an accepted file gives exactly the grid its split count and box allow
// (never more than the cell limit), and a refused one leaves the cells as
// they were.
#include <cstddef>
#include <cstdint>

#include "engine/files/file_system.h"
#include "engine/files/read_stream.h"
#include "fuzz/fuzz_input_file.h"
#include "world/environment/visibility.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  FuzzInputFile& file = FuzzInputFile::Registered(u"Maps\\Fuzz.QZV");
  file.Serve(data, size);
  // A small grid to start from (4 x 3), which version 0 files are cut by too.
  qzVisSplitCount = 3;
  qzVisibility visibility;
  visibility.BuildGrid({{0, 0, 0}, {40, 80, 30}});
  const size_t before = visibility.cells.size();
  if (visibility.Read(file.Name())) {
    const int64_t cells = static_cast<int64_t>(visibility.cellsX) * visibility.cellsZ;
    if (cells > kMaxVisibilityCells || static_cast<int64_t>(visibility.cells.size()) != cells) __builtin_trap();
  } else if (visibility.cells.size() != before) {
    __builtin_trap();
  }
  return 0;
}
