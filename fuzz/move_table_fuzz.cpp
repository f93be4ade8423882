// The move tables on arbitrary bytes: the input is split into up to ten
// move files "Moves\M0.xml" ... "Moves\M9.xml" that may name one another as
// combos (and "Moves\M0.xml" is loaded). Loops parse each file once, chains
// stop 64 files deep; nothing may crash or run out of stack.
#include <cstddef>
#include <cstdint>

#include "characters/player_body.h"
#include "fuzz/character_fuzz.h"

namespace {
const char* const kMoveFiles[] = {"M0.xml", "M1.xml", "M2.xml", "M3.xml", "M4.xml",
                                  "M5.xml", "M6.xml", "M7.xml", "M8.xml", "M9.xml"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  FuzzFolder* folder = &RegisteredFuzzFolder();
  SplitFolder(*folder, "Moves\\", kMoveFiles, sizeof kMoveFiles / sizeof kMoveFiles[0], data, size);
  qzPlayerBody body;
  body.boneNames = {u"ROOT", u"HEAD", u"ARM2_HAND"};
  std::vector<qzMoveRecord*> list;
  body.LoadMove(u"Moves\\M0.xml", list);
  if (body.moveTable.size() > 10) __builtin_trap();
  for (const auto& entry : body.moveTable)
    for (int32_t bone : entry.second->damageBones)
      if (bone < 0 || bone > 2) __builtin_trap();
  return 0;
}
