// The file source over plain files below the current folder. Game paths use
// "\" and any letter case; the platform layer maps them onto the host's files.
#pragma once

#include "engine/files/file_system.h"

class qzFolderSource : public qzFileSource {
 public:
  bool Exists(const qzWideString& path) const override { return CanRead(path); }
  bool CanRead(const qzWideString& path) const override;
  bool CanWrite(const qzWideString& path) const override;
  qzReadStream* Open(const qzWideString& path) const override;
  void Close(qzReadStream* stream) const override { delete stream; }
  bool List(std::vector<qzWideString>& names, const qzWideString& pattern, bool withFolder, bool sorted) const override;
};
