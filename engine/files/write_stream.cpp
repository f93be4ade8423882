/*
 * Writes typed values as little-endian bytes, whatever the byte order of the machine, by reducing
 * each to a call of the virtual Write. The file stream passes those bytes to the C library, while
 * the memory stream grows a vector that qzSaveFile can then store as a whole file. The layouts
 * mirror the typed reads of qzReadStream, so a change to one needs the same change to the other.
 */
#include "engine/files/write_stream.h"

#include <cstring>

#include "sys/files.h"

qzFileWriteStream::qzFileWriteStream(const qzWideString& path) : file_(nullptr), path_(path) {
  // Game paths resolve as for reading, so an existing file is overwritten
  // whatever the letter case it was named with.
  file_ = sysOpenFile(qzWideToUtf8(path), "wb");
}

qzFileWriteStream::~qzFileWriteStream() {
  if (file_) std::fclose(file_);
}

uint32_t qzFileWriteStream::Tell() {
  if (!file_) return 0;
  return static_cast<uint32_t>(std::ftell(file_));
}

void qzFileWriteStream::Seek(uint32_t position) {
  // The position is sign-extended, as the engine's writers expect.
  if (file_) std::fseek(file_, static_cast<long>(static_cast<int32_t>(position)), SEEK_SET);
}

void qzFileWriteStream::Write(const void* buffer, int byteCount) {
  if (file_ && buffer && byteCount > 0) std::fwrite(buffer, 1, static_cast<size_t>(byteCount), file_);
}

void qzWriteStream::WriteByte(uint8_t value) { Write(&value, 1); }

void qzWriteStream::WriteShort(uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  Write(bytes, 2);
}

void qzWriteStream::WriteUInt(uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  Write(bytes, 4);
}

void qzWriteStream::WriteInt(int32_t value) { WriteUInt(static_cast<uint32_t>(value)); }

void qzWriteStream::WriteFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  WriteUInt(bits);
}

void qzWriteStream::WriteString(const qzWideString& text, int count) {
  // The default -1, or a count longer than the text, means the whole text, so the count written
  // always matches the characters that follow.
  if (count < 0 || count > static_cast<int>(text.size())) count = static_cast<int>(text.size());
  WriteInt(count);
  if (text.empty() || count == 0) return;
  std::string bytes(static_cast<size_t>(count), '\0');
  // Only the low byte survives: character 0x0141 is written as 0x41.
  for (int i = 0; i < count; ++i)
    bytes[static_cast<size_t>(i)] = static_cast<char>(text[static_cast<size_t>(i)] & 0xFF);
  Write(bytes.data(), count);
}

void qzWriteStream::WriteWideString(const qzWideString& text, int count) {
  // Clamped as in WriteString. The count is in 16-bit units, so a count of 3 is followed by 6
  // bytes.
  if (count < 0 || count > static_cast<int>(text.size())) count = static_cast<int>(text.size());
  WriteInt(count);
  if (text.empty() || count == 0) return;
  std::string bytes(static_cast<size_t>(count) * 2, '\0');
  for (int i = 0; i < count; ++i) {
    const char16_t c = text[static_cast<size_t>(i)];
    bytes[static_cast<size_t>(i) * 2] = static_cast<char>(c & 0xFF);
    bytes[static_cast<size_t>(i) * 2 + 1] = static_cast<char>(c >> 8);
  }
  Write(bytes.data(), count * 2);
}

void qzFileWriteStream::Flush() {
  if (file_) std::fflush(file_);
}

// A negative n works through unsigned wrap-around: from position 100, n = -4 adds 4294967292 and
// gives 96.
void qzFileWriteStream::Skip(int n) { Seek(Tell() + static_cast<uint32_t>(n)); }

void qzMemoryWriteStream::Write(const void* buffer, int byteCount) {
  if (!buffer || byteCount <= 0) return;
  const size_t end = static_cast<size_t>(position_) + static_cast<size_t>(byteCount);
  // Grows only when the write passes the present end; overwriting earlier bytes, such as a count
  // filled in afterwards, keeps the rest.
  if (end > bytes_.size()) bytes_.resize(end, 0);
  std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(byteCount));
  position_ = static_cast<uint32_t>(end);
}

bool qzSaveFile(const qzWideString& path, const std::vector<uint8_t>& bytes, std::string* reason) {
  std::string error;
  const bool saved = sysReplaceFile(qzWideToUtf8(path), bytes.data(), bytes.size(), error);
  // Set on success too, so a reason left from an earlier call does not linger.
  if (reason) *reason = error;
  return saved;
}
