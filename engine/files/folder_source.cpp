/*
 * Answers by trying the disk on each call and keeps no state, so a file added or removed counts at
 * once. Paths go to the platform layer as UTF-8, and found names come back widened.
 */
#include "engine/files/folder_source.h"

#include <algorithm>
#include <string>

#include "sys/directory.h"
#include "sys/files.h"

bool qzFolderSource::CanRead(const qzWideString& path) const {
  if (path.empty()) return false;
  FILE* file = sysOpenFile(qzWideToUtf8(path), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

bool qzFolderSource::CanWrite(const qzWideString& path) const {
  return !path.empty() && sysCanWriteFile(qzWideToUtf8(path));
}

qzReadStream* qzFolderSource::Open(const qzWideString& path) const {
  auto* stream = new qzFileReadStream(path);
  // A stream that failed to open must not be returned: non-null would stop qzFileSystem::Open from
  // asking later sources.
  if (stream->IsOpen()) return stream;
  delete stream;
  return nullptr;
}

bool qzFolderSource::List(std::vector<qzWideString>& names, const qzWideString& pattern, bool withFolder,
                          bool sorted) const {
  qzWideString prefix;
  if (withFolder) {
    const size_t slash = pattern.find_last_of(u"\\/");
    // Keeps the separator: "Textures\*.QZT" has it at 8, so the prefix is the nine characters
    // "Textures\".
    if (slash != qzWideString::npos) prefix = pattern.substr(0, slash + 1);
  }
  std::vector<std::string> found;
  if (!sysFindFiles(qzWideToUtf8(pattern), found)) return false;
  // Sorting starts here, leaving the caller's earlier names in place.
  const size_t first = names.size();
  for (const std::string& name : found) names.push_back(prefix + qzWideFromUtf8(name));
  // Plain code-unit order (upper case before lower case); equal names keep
  // the order they were found in.
  if (sorted) std::stable_sort(names.begin() + static_cast<std::ptrdiff_t>(first), names.end());
  return !names.empty();
}
