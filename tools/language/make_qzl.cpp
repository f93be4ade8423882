// make_qzl SOURCE OUTPUT: turns a language source into a ".QZL" table.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "tools/language/language_source.h"

// Returns 2 for wrong arguments, 1 for a failed read, parse or write. The output is opened only
// once the whole source has parsed, so a faulty row leaves an existing table untouched.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_qzl SOURCE OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_qzl: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream source;
  source << in.rdbuf();
  std::map<int32_t, qzWideString> texts;
  std::string error;
  // The error already names source and line, so it is printed without a prefix.
  if (!ParseLanguageSource(source.str(), argv[1], texts, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (!WriteLanguageFile(qzWideFromUtf8(argv[2]), texts)) {
    std::fprintf(stderr, "make_qzl: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
