// Input streams: qzReadStream, the typed little-endian reads every binary
// format of the engine is defined by, and its kinds over files, memory blocks
// and nothing at all (archive members are in archive_source.h). Readers get
// their streams from qzFileSystem and delete them when done.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/files/refusal.h"
#include "engine/maths/vector3.h"

class qzReadStream {
 public:
  qzReadStream(const qzWideString& name, int32_t size) : name_(name), size_(size) {}
  virtual ~qzReadStream() = default;
  qzReadStream(const qzReadStream&) = delete;
  qzReadStream& operator=(const qzReadStream&) = delete;

  // origin 0 from the start, 1 from the current position, 2 from the end.
  // Returns 0 when the stream now stands at the target, -1 when it could not
  // get there.
  virtual int Seek(int32_t offset, int origin) = 0;
  virtual int32_t Tell() = 0;
  // Copies up to byteCount bytes and returns how many it delivered; the rest
  // of the buffer is left as it was.
  virtual int32_t Read(void* buffer, int32_t byteCount) = 0;

  // The path the stream was opened with.
  const qzWideString& Name() const { return name_; }
  // Bytes the stream holds; -1 when it has no content (missing file).
  int32_t Size() const { return size_; }
  // Bytes between the position and the end; 0 at or past the end.
  int32_t Remaining();
  // Set once a typed read found fewer bytes than it needed, or a string's
  // count did not fit in what was left. Readers check it after a record and
  // refuse the file, naming it; the stream itself logs nothing.
  bool Overrun() const { return overrun_; }

  // Refusing what the stream holds. A reader that finds a field it cannot
  // accept returns Refuse(reason, ...), which is always false: the stream
  // keeps the first reason (a format as for qzFormat) with the offset where
  // the last typed read began, which is the field that lies. RefuseAt names
  // the offset itself, for a record checked as a whole. An overrun is kept
  // the same way ("the file ends early" where the short read began, or the
  // string count that does not fit), unless a reason came first.
  template <class... A>
  bool Refuse(const char* format, const A&... a) {
    return RefuseAt(fieldStart_, format, a...);
  }
  template <class... A>
  bool RefuseAt(int32_t offset, const char* format, const A&... a) {
    refusal_.Note(offset, format, a...);
    return false;
  }
  const qzRefusal& Refusal() const { return refusal_; }
  // The tail a reader's refusal line ends with (qzRefusal::Tail).
  qzWideString Why() const { return refusal_.Tail(); }

  // Reads the file's leading tag. False, refused with the reason and with
  // nothing read, when the file is missing or shorter than minSize; false,
  // refused, when the tag differs.
  bool ReadTag(const char* tag, int32_t minSize);
  // Refuses when count records of at least minBytes each cannot be in what
  // is left (or count is negative); what names the records in the reason.
  bool CountFits(int32_t count, int64_t minBytes, const char* what);

  // Typed reads. Short of bytes, the missing ones read as zero.
  uint8_t ReadByte();
  int16_t ReadShort();
  int32_t ReadInt();
  float ReadFloat();
  // count floats in a row, as count ReadFloat calls read them (a short
  // stream refuses at the first float that is missing), in one Read.
  void ReadFloats(float* out, int32_t count);
  int32_t* ReadIntTo(int32_t* out);
  // Three floats: x, y, z.
  qzVector3 ReadVector();
  // An 8-bit string: a 32-bit count N, then N bytes, each widened to the
  // character of the same value. A count below 0 or beyond the bytes left
  // reads as an empty string (and sets Overrun) without allocating.
  qzWideString ReadString();
  void ReadStringInto(qzWideString& target);
  // A wide string: a 32-bit count N, then N 16-bit units; bounded as above.
  qzWideString ReadWideString();
  // One Read of buffer.size bytes into buffer.data for a qzBuffer-like
  // {data, size} block; nothing when size is 0 or less.
  template <class Buffer>
  void ReadBuffer(Buffer& buffer) {
    if (buffer.size > 0) ReadExact(buffer.data, buffer.size);
  }
  void Skip(int32_t n) { Seek(n, 1); }

 protected:
  // Reads exactly byteCount bytes or zero-fills what is missing (and marks
  // the overrun); returns whether all arrived. Tell is asked once per call,
  // so it must be cheap.
  bool ReadExact(void* buffer, int32_t byteCount);
  // Resolves a Seek's origin and offset to an absolute target, or -1.
  int64_t SeekTarget(int32_t offset, int origin);

  qzWideString name_;
  int32_t size_;

 private:
  bool overrun_ = false;
  int32_t fieldStart_ = 0;
  qzRefusal refusal_;
};

// A plain file, opened for binary reading through the game-path rules.
class qzFileReadStream : public qzReadStream {
 public:
  // A file that does not open (or holds 2 GB or more) gives size -1.
  explicit qzFileReadStream(const qzWideString& path);
  ~qzFileReadStream() override;
  bool IsOpen() const { return file_ != nullptr; }

  int Seek(int32_t offset, int origin) override;
  int32_t Tell() override;
  int32_t Read(void* buffer, int32_t byteCount) override;

  // Bytes read ahead at a time. Readers take most files four bytes at a
  // time (an animation is thousands of floats), and each call into the C
  // library takes the file's lock: small reads come from this block.
  static constexpr int32_t kBlockBytes = 8192;

 private:
  FILE* file_ = nullptr;
  // Kept here: asking the C library costs a system call per typed read.
  int32_t position_ = 0;
  // The block holds the file's bytes from position_ - blockAt_ on; the file
  // itself stands at its end.
  int32_t blockAt_ = 0;
  int32_t blockEnd_ = 0;
  std::vector<uint8_t> block_;
};

// The stream of a file nobody has: size -1, reads deliver nothing and zero
// the buffer.
class qzEmptyReadStream : public qzReadStream {
 public:
  explicit qzEmptyReadStream(const qzWideString& path) : qzReadStream(path, -1) {}
  int Seek(int32_t offset, int origin) override;
  int32_t Tell() override { return 0; }
  int32_t Read(void* buffer, int32_t byteCount) override;
};

// A stream over its own copy of a block of bytes.
class qzMemoryReadStream : public qzReadStream {
 public:
  qzMemoryReadStream(const qzWideString& name, const void* data, int32_t size);

  int Seek(int32_t offset, int origin) override;
  int32_t Tell() override { return position_; }
  int32_t Read(void* buffer, int32_t byteCount) override;

 private:
  std::vector<uint8_t> bytes_;
  int32_t position_ = 0;
};
