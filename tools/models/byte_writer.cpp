/*
 * Replaces a file's contents with the buffer in one binary write; a failed open also returns
 * false.
 */
#include "tools/models/byte_writer.h"

#include <fstream>

bool SaveBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
