/*
 * Accepts a font file by its first four bytes and keeps its host path in one process-wide list,
 * which g_fontLock guards for adding and reading.
 */
#include "sys/font_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "sys/files.h"

namespace {

std::mutex g_fontLock;
std::vector<std::string> g_fontFiles;

// The first four bytes of TrueType, OpenType (CFF) and collection files.
bool IsFontFile(FILE* file) {
  unsigned char tag[4];
  if (std::fread(tag, 1, 4, file) != 4) return false;
  static const unsigned char kTags[][4] = {
      {0, 1, 0, 0}, {'O', 'T', 'T', 'O'}, {'t', 'r', 'u', 'e'}, {'t', 't', 'c', 'f'}};
  for (const auto& known : kTags)
    if (std::memcmp(tag, known, 4) == 0) return true;
  return false;
}

}  // namespace

bool sysAddFontFile(const std::string& utf8Path) {
  FILE* file = sysOpenFile(utf8Path, "rb");
  if (!file) return false;
  const bool isFont = IsFontFile(file);
  std::fclose(file);
  if (!isFont) return false;
  // Resolved and absolute, so spellings that differ only in letter case compare equal below, and a
  // later change of directory does no harm.
  const std::string host = sysAbsolutePath(sysResolveGamePath(utf8Path));
  std::lock_guard<std::mutex> hold(g_fontLock);
  if (std::find(g_fontFiles.begin(), g_fontFiles.end(), host) == g_fontFiles.end()) g_fontFiles.push_back(host);
  return true;
}

std::vector<std::string> sysRegisteredFontFiles() {
  std::lock_guard<std::mutex> hold(g_fontLock);
  // Returns a copy, so callers can walk it without the lock.
  return g_fontFiles;
}
