// The driver body file reader on arbitrary bytes, over the sample driver's
// skeleton and move tables: the input is "Players\Olvek.QZC". A refused file
// keeps the default joint entries and loads no move; nothing may crash.
#include <cstddef>
#include <cstdint>

#include "characters/player_body.h"
#include "engine/files/folder_source.h"
#include "fuzz/fuzz_input_file.h"

namespace {

// The built game folder's files by game path, without moving the current
// folder (libFuzzer reads its corpus by relative paths).
class GameFolder : public qzFolderSource {
 public:
  bool CanRead(const qzWideString& path) const override { return qzFolderSource::CanRead(Root(path)); }
  qzReadStream* Open(const qzWideString& path) const override { return qzFolderSource::Open(Root(path)); }

 private:
  static qzWideString Root(const qzWideString& path) { return qzWideFromUtf8(CORVANTIS_GAME_DIR "/") + path; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static FuzzInputFile& input = []() -> FuzzInputFile& {
    FuzzInputFile& file = FuzzInputFile::Registered(u"Players\\Olvek.QZC");
    // The rest (skeleton, move tables, animations) from the built game folder.
    qzFileSystem::AddSource(new GameFolder);
    return file;
  }();
  input.Serve(data, size);
  qzPlayerBody body;
  if (!body.Load(u"Olvek.QZC") && !body.moves.empty()) __builtin_trap();
  for (const qzMoveRecord* move : body.moves)
    if (!move) __builtin_trap();
  return 0;
}
