// The file source over the members of the zip archive "Data.QZP", read with
// minizip: the central directory is indexed once, by upper-cased name with
// "\" separators, and every member stream opens the archive anew.
#pragma once

#include <cstdint>
#include <cstdio>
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

// The archive file as its member streams read it: one open file read at
// offsets (never seeked, so threads share it), its central directory and end
// records held in memory, and the archive handles (minizip's unzFile) that
// streams left behind for the next member: an archive opened anew for each
// member read and searched its end records every time. Shared by the source
// and its streams, so a stream may outlive its source.
class qzArchiveHandles {
 public:
  explicit qzArchiveHandles(std::string hostPath);
  ~qzArchiveHandles();
  qzArchiveHandles(const qzArchiveHandles&) = delete;
  qzArchiveHandles& operator=(const qzArchiveHandles&) = delete;

  // Keeps the bytes from the offset to the end of the file in memory (at
  // most the last few megabytes).
  void HoldTail(uint64_t from);
  // A kept handle, or a new one; null when the archive cannot be read.
  void* Take();
  // A handle whose member is closed; kept for the next Take up to a few,
  // closed beyond them.
  void Give(void* handle);

  // For the handles' file functions.
  uint64_t Read(uint64_t at, void* out, uint64_t size) const;
  uint64_t Size() const { return size_; }

 private:
  std::string hostPath_;
  FILE* file_ = nullptr;
  uint64_t size_ = 0;
  uint64_t tailStart_ = 0;
  std::vector<uint8_t> tail_;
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

// One piece (stem or extension) of an archive listing pattern against the
// same piece of a member name: "?" matches any character or a missing one,
// "*" matches the rest; otherwise the piece must match to its end.
bool MatchWildcardPart(const qzWideString& pattern, const qzWideString& name);
