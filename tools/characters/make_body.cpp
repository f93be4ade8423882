// make_body DESCRIPTION OUT: writes the driver body file the text describes
// (the lines ReadBodyDescription reads).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/characters/body_file_writer.h"
#include "tools/models/byte_writer.h"

// Reads the description whole, parses it into fields, then encodes and saves them. Wrong arguments
// exit with 2, a failed read, parse or write with 1.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_body <description> <body file>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_body: %s cannot be read\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  qzBodyFileFields fields;
  std::string error;
  if (!ReadBodyDescription(text.str(), fields, error)) {
    std::fprintf(stderr, "make_body: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // Reached only once the description has parsed, so one that does not read leaves an existing
  // body file alone.
  if (!SaveBytes(argv[2], WriteBodyFile(fields))) {
    std::fprintf(stderr, "make_body: %s cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
