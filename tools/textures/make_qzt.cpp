// make_qzt [-b lodbias] input.dds output.QZT: wraps the levels of a DDS file
// (as ImageMagick writes them) in a ".QZT" texture file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/textures/qzt_writer.h"

int main(int argc, char** argv) {
  int arg = 1;
  float bias = 0.0f;
  // The option counts only in first place and with exactly five arguments, program name included;
  // arg then moves to 3, so argv[arg] is the input and argv[arg + 1] the output either way.
  if (argc == 5 && std::string(argv[1]) == "-b") {
    bias = std::strtof(argv[2], nullptr);
    arg = 3;
  } else if (argc != 3) {
    std::fprintf(stderr, "usage: make_qzt [-b lodbias] input.dds output.QZT\n");
    return 2;
  }
  std::ifstream in(argv[arg], std::ios::binary);
  // A file that cannot be opened reads as empty, which ReadDDS refuses as shorter than a DDS
  // header.
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  qztImage image;
  std::string error;
  if (!ReadDDS(file, &image, &error)) {
    std::fprintf(stderr, "make_qzt: %s: %s\n", argv[arg], error.c_str());
    return 1;
  }
  image.lodBias = bias;
  const std::vector<uint8_t> bytes = WriteQZT(image);
  std::ofstream out(argv[arg + 1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failed, so this test reports that too.
  if (!out) {
    std::fprintf(stderr, "make_qzt: cannot write %s\n", argv[arg + 1]);
    return 1;
  }
  return 0;
}
