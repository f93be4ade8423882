// The ".QZS" shader-file reader and the two fixed-function description
// readers on arbitrary bytes: the first byte picks the reader.
#include <cstddef>
#include <cstdint>

#include "render/shaders/shader_file.h"
#include "render/shaders/shader_programs.h"

// The first byte is taken modulo 3, so 255 picks the shader file as 0 does, and the default case
// takes remainder 2.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The text has no terminating null, so length is its only bound. A one-byte input gives length 0
  // and a pointer just past the data, which must not be read.
  const char* text = reinterpret_cast<const char*>(data + 1);
  const size_t length = size - 1;
  switch (data[0] % 3) {
    case 0: {
      qzShaderFile file(nullptr, u"FUZZ.QZS", text, length);
      // Both indices stay within the parsed lists, so the queries see only styles and techniques
      // the file holds.
      for (size_t s = 0; s < file.Styles().size(); ++s) {
        const auto& techniques = file.Styles()[s].techniques;
        for (size_t t = 0; t < techniques.size(); ++t) {
          file.PassMask(static_cast<int32_t>(s), static_cast<int32_t>(t));
          file.FragmentCount(static_cast<int32_t>(s), static_cast<int32_t>(t), 0);
        }
      }
      break;
    }
    case 1: {
      qzFixedVertexProgram program;
      program.path = u"FUZZ.VQZLS";
      ParseFixedVertexProgram(&program, text, length);
      break;
    }
    default: {
      qzFixedPixelProgram program;
      program.path = u"FUZZ.PQZLS";
      ParseFixedPixelProgram(&program, text, length);
      break;
    }
  }
  return 0;
}
