// make_mission [--short] DESCRIPTION OUTPUT: writes the ".qzScript" file a
// mission description describes, or with --short its short copy (see
// mission_writer.h).
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/script/mission_writer.h"

int main(int argc, char** argv) {
  // The option counts only as the first of three arguments; any other arrangement of three gets
  // the usage text.
  const bool shortCopy = argc == 4 && std::string(argv[1]) == "--short";
  if (argc != 3 && !shortCopy) {
    std::cerr << "usage: make_mission [--short] DESCRIPTION OUTPUT\n";
    return 2;
  }
  // Moves past the option, so argv[1] and argv[2] are the description and the output in both
  // forms.
  if (shortCopy) ++argv;
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "make_mission: cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> bytes;
  std::string error;
  // Runs before the output is opened, so a faulty description leaves an existing output file
  // untouched.
  if (!WriteMission(description, bytes, error, shortCopy ? qzMissionCopy::kShort : qzMissionCopy::kFull)) {
    std::cerr << "make_mission: " << argv[1] << ": " << error << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open shows up here too, since the stream keeps its failed state through the write.
  if (!out) {
    std::cerr << "make_mission: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
