// Output streams: qzWriteStream, the typed little-endian writes every binary
// format of the engine is defined by, and qzFileWriteStream over a file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/core/wide_string.h"

class qzWriteStream {
 public:
  virtual ~qzWriteStream() = default;
  virtual uint32_t Tell() = 0;
  virtual void Seek(uint32_t position) = 0;
  virtual void WriteByte(uint8_t value) = 0;
  virtual void WriteShort(uint16_t value) = 0;
  virtual void WriteInt(int32_t value) = 0;
  virtual void WriteUInt(uint32_t value) = 0;
  virtual void WriteFloat(float value) = 0;
  // A 32-bit count, then the low byte of each of the first count characters.
  virtual void WriteString(const qzWideString& text, int count = -1) = 0;
  // A 32-bit count, then count 16-bit little-endian units.
  virtual void WriteWideString(const qzWideString& text, int count = -1) = 0;
  virtual void Write(const void* buffer, int byteCount) = 0;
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
  void WriteByte(uint8_t value) override;
  void WriteShort(uint16_t value) override;
  void WriteInt(int32_t value) override;
  void WriteUInt(uint32_t value) override;
  void WriteFloat(float value) override;
  void WriteString(const qzWideString& text, int count = -1) override;
  void WriteWideString(const qzWideString& text, int count = -1) override;
  void Write(const void* buffer, int byteCount) override;

  void Flush();
  // Moves by n bytes from the current position; n may be negative.
  void Skip(int n);

 private:
  FILE* file_;
  qzWideString path_;
};

// Destroys the object through its virtual destructor, when there is one, and
// clears the pointer.
template <class T>
void DeleteAndNull(T*& pointer) {
  delete pointer;
  pointer = nullptr;
}
