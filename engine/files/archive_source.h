// The file source over the members of the zip archive "Data.QZP", read with
// minizip: the central directory is indexed once, by upper-cased name with
// "\" separators, and every member stream opens the archive anew.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/files/file_system.h"

// Where a member's entry sits in the central directory.
struct qzArchivePosition {
  uint64_t directoryOffset;
  uint64_t entryNumber;
};

using qzArchiveIndex = std::map<qzWideString, qzArchivePosition>;

// Opened archive handles (minizip's unzFile) that member streams left
// behind, for the next member to take up: opening the archive reads and
// searches its end records, which costs far more than the member itself.
// Shared by the source and its streams, so a stream may outlive its source.
class qzArchiveHandles {
 public:
  explicit qzArchiveHandles(std::string hostPath) : hostPath_(std::move(hostPath)) {}
  ~qzArchiveHandles();
  qzArchiveHandles(const qzArchiveHandles&) = delete;
  qzArchiveHandles& operator=(const qzArchiveHandles&) = delete;

  // A kept handle, or the archive opened anew; null when it cannot be opened.
  void* Take();
  // A handle whose member is closed; kept for the next Take up to a few,
  // closed beyond them.
  void Give(void* handle);
  const std::string& HostPath() const { return hostPath_; }

 private:
  std::string hostPath_;
  std::mutex lock_;
  std::vector<void*> idle_;
};

class qzArchiveSource : public qzFileSource {
 public:
  // Indexes the archive. A missing archive leaves the index empty without a
  // word; one that exists but cannot be read logs a warning naming it.
  explicit qzArchiveSource(const qzWideString& archiveName);

  bool Exists(const qzWideString& path) const override { return CanRead(path); }
  // Only letter case is normalised: a path written with "/" is not found.
  bool CanRead(const qzWideString& path) const override;
  bool CanWrite(const qzWideString&) const override { return false; }
  qzReadStream* Open(const qzWideString& path) const override;
  void Close(qzReadStream* stream) const override { delete stream; }
  // Names come back upper-cased with "\" separators, in index order; only
  // members directly in the pattern's folder match.
  bool List(std::vector<qzWideString>& names, const qzWideString& pattern, bool withFolder, bool sorted) const override;

  const qzWideString& ArchiveName() const { return name_; }
  const qzArchiveIndex& Index() const { return index_; }
  // Absolute, fixed when the index was built; empty without an archive.
  const std::string& HostPath() const { return hostPath_; }
  // Null without an archive.
  const std::shared_ptr<qzArchiveHandles>& Handles() const { return handles_; }
  // The archive file's length when the index was built, or -1.
  int64_t ArchiveBytes() const { return archiveBytes_; }

 private:
  qzWideString name_;
  std::string hostPath_;
  int64_t archiveBytes_ = -1;
  qzArchiveIndex index_;
  std::shared_ptr<qzArchiveHandles> handles_;
};

// One member of the archive, decompressed as it is read, through an archive
// handle of its own that goes back to the source's handles when it ends.
// Seeking forward decompresses the bytes skipped; seeking back starts again
// from the member's beginning.
class qzArchiveReadStream : public qzReadStream {
 public:
  // Takes an archive handle and opens the member at position; size -1 when
  // the member does not open (damaged, encrypted, unknown method, 2 GB or
  // more, or sizes its compressed bytes cannot produce, which is logged).
  qzArchiveReadStream(const qzArchiveSource& source, const qzWideString& callerPath, const qzArchivePosition& position);
  // A member read to its end whose bytes do not match its CRC is logged.
  ~qzArchiveReadStream() override;

  int Seek(int32_t offset, int origin) override;
  int32_t Tell() override;
  int32_t Read(void* buffer, int32_t byteCount) override;

 private:
  void CloseMember();

  qzWideString archiveName_;
  std::shared_ptr<qzArchiveHandles> handles_;
  void* archive_ = nullptr;  // minizip's unzFile
  bool memberOpen_ = false;
  bool reusable_ = false;
  bool crcReported_ = false;
};

// One part (stem or extension) of an archive listing pattern against the
// same part of a member name: "?" matches any character or a missing one,
// "*" matches the rest; otherwise the part must match to its end.
bool MatchWildcardPart(const qzWideString& pattern, const qzWideString& name);
