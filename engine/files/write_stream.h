// Output streams: qzWriteStream, the typed little-endian writes every binary
// format of the engine is defined by, and qzFileWriteStream over a file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/wide_string.h"

// The typed writes are built on Write, so a stream only supplies Tell, Seek
// and Write.
class qzWriteStream {
 public:
  virtual ~qzWriteStream() = default;
  virtual uint32_t Tell() = 0;
  virtual void Seek(uint32_t position) = 0;
  virtual void Write(const void* buffer, int byteCount) = 0;
  virtual void WriteByte(uint8_t value);
  virtual void WriteShort(uint16_t value);
  virtual void WriteInt(int32_t value);
  virtual void WriteUInt(uint32_t value);
  virtual void WriteFloat(float value);
  // A 32-bit count, then the low byte of each of the first count characters.
  virtual void WriteString(const qzWideString& text, int count = -1);
  // A 32-bit count, then count 16-bit little-endian units.
  virtual void WriteWideString(const qzWideString& text, int count = -1);
};

class qzFileWriteStream : public qzWriteStream {
 public:
  // Creates or truncates the file. A file that cannot be created gives a
  // stream whose writes do nothing.
  explicit qzFileWriteStream(const qzWideString& path);
  ~qzFileWriteStream() override;

  bool IsOpen() const { return file_ != nullptr; }
  const qzWideString& Path() const { return path_; }

  uint32_t Tell() override;
  void Seek(uint32_t position) override;
  void Write(const void* buffer, int byteCount) override;

  void Flush();
  // Moves by n bytes from the current position; n may be negative.
  void Skip(int n);

 private:
  FILE* file_;
  qzWideString path_;
};

// A stream into memory: the bytes of a file assembled before it is saved
// whole with qzSaveFile. Seeking past the end and writing there fills the
// gap with zeros.
class qzMemoryWriteStream : public qzWriteStream {
 public:
  uint32_t Tell() override { return position_; }
  void Seek(uint32_t position) override { position_ = position; }
  void Write(const void* buffer, int byteCount) override;

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t position_ = 0;
};

// Saves a whole file by game path so that a crash or a full disk never leaves
// half of it: the bytes go to "<path>.tmp", are flushed to the disk and the
// copy is renamed over the old file. Missing folders on the way are made.
// On failure the old file stays as it was, false is returned and reason (when
// given) says why in the system's words.
bool qzSaveFile(const qzWideString& path, const std::vector<uint8_t>& bytes, std::string* reason = nullptr);

// Destroys the object through its virtual destructor, when there is one, and
// clears the pointer.
template <class T>
void DeleteAndNull(T*& pointer) {
  delete pointer;
  pointer = nullptr;
}
