/*
 * Puts each request to the sources in the order they were added and stops at the first that
 * answers, so an earlier source shadows a later one. The static methods share one list without a
 * lock, so it must not change while another thread looks up a path.
 */
#include "engine/files/file_system.h"

#include <memory>

#include "sys/font_files.h"

namespace {

// Filled at start-up before other threads exist, then only read.
std::vector<std::unique_ptr<qzFileSource>>& Sources() {
  static std::vector<std::unique_ptr<qzFileSource>> sources;
  return sources;
}

}  // namespace

void qzFileSystem::AddSource(qzFileSource* source) {
  if (source) Sources().emplace_back(source);
}

bool qzFileSystem::HasSources() { return !Sources().empty(); }

void qzFileSystem::RemoveAllSources() { Sources().clear(); }

bool qzFileSystem::Exists(const qzWideString& path) {
  for (const auto& source : Sources())
    if (source->Exists(path)) return true;
  return false;
}

bool qzFileSystem::CanRead(const qzWideString& path) {
  for (const auto& source : Sources())
    if (source->CanRead(path)) return true;
  return false;
}

qzReadStream* qzFileSystem::Open(const qzWideString& path) {
  for (const auto& source : Sources())
    if (qzReadStream* stream = source->Open(path)) return stream;
  return new qzEmptyReadStream(path);
}

bool qzFileSystem::List(std::vector<qzWideString>& names, const qzWideString& pattern, bool withFolder, bool sorted) {
  // Pass names empty: a source may count entries already there as its own hit, which ends the
  // search early.
  for (const auto& source : Sources())
    if (source->List(names, pattern, withFolder, sorted)) return true;
  return false;
}

qzStringArray qzFileSystem::FindFiles(const qzWideString& pattern) {
  std::vector<qzWideString> names;
  // The result can be ignored: without a match names stays empty and the array is assigned zero
  // elements.
  List(names, pattern, false, true);
  qzStringArray files;
  files.Assign(static_cast<int32_t>(names.size()), qzWideString());
  for (int32_t i = 0; i < files.count; ++i) files[i] = names[static_cast<size_t>(i)];
  return files;
}

bool qzFileSystem::AddFontFile(const qzWideString& path) { return sysAddFontFile(qzWideToUtf8(path)); }
