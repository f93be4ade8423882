/*
 * Reads and changes the working directory through getcwd and chdir.
 */
#include "sys/current_directory.h"

#include <unistd.h>

#include <vector>

std::string sysGetCurrentDirectory() {
  std::vector<char> buffer(1024);
  // Any failure, not just a short buffer, retries up to 65536 bytes.
  while (!getcwd(buffer.data(), buffer.size())) {
    if (buffer.size() >= 65536) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

bool sysSetCurrentDirectory(const std::string& utf8Path) { return !utf8Path.empty() && chdir(utf8Path.c_str()) == 0; }
