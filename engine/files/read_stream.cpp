/*
 * Builds the engine's typed little-endian reads on three primitives, Seek, Tell and Read, which
 * the file, memory and empty streams each supply. The typed reads go through ReadExact, which
 * zero-fills missing bytes, marks the overrun and notes where the field began. A reader can
 * therefore parse a whole record without testing each value, then check Overrun once and end its
 * log line with Why. Counts read from the data are compared with Remaining before memory is
 * allocated for them.
 */
#include "engine/files/read_stream.h"

#include <algorithm>
#include <limits>

#include "sys/files.h"

// A missing file (size -1) has nothing left, and a position past the end gives 0 rather than a
// negative number, so the count checks can compare against it directly.
int32_t qzReadStream::Remaining() {
  if (size_ <= 0) return 0;
  const int32_t position = Tell();
  return position >= size_ ? 0 : size_ - std::max(position, 0);
}

bool qzReadStream::ReadExact(void* buffer, int32_t byteCount) {
  if (byteCount <= 0) return true;
  // Taken before Read moves the position, so a refusal names the start of the field. With 2 bytes
  // left, a 4-byte read gets those two, then two zeros, and returns false.
  fieldStart_ = Tell();
  int32_t got = Read(buffer, byteCount);
  if (got < 0) got = 0;
  if (got >= byteCount) return true;
  std::memset(static_cast<uint8_t*>(buffer) + got, 0, static_cast<size_t>(byteCount - got));
  overrun_ = true;
  refusal_.Note(fieldStart_, "the file ends early");
  return false;
}

bool qzReadStream::ReadTag(const char* tag, int32_t minSize) {
  // Both size checks come before the first read, so a file refused here still stands where it
  // stood.
  if (size_ < 0) return RefuseAt(-1, "the file is missing");
  if (size_ < minSize) return RefuseAt(0, "it holds %d bytes, fewer than a header", size_);
  const int32_t length = static_cast<int32_t>(std::strlen(tag));
  std::vector<char> bytes(static_cast<size_t>(length));
  if (!ReadExact(bytes.data(), length)) return false;
  if (std::memcmp(bytes.data(), tag, static_cast<size_t>(length)) != 0)
    return Refuse("it does not start with \"%hs\"", tag);
  return true;
}

// The sum is made in 64 bits, so a large offset cannot wrap round. An origin other than 0 or 1
// counts from the end, and a missing file counts as 0 bytes long.
int64_t qzReadStream::SeekTarget(int32_t offset, int origin) {
  int64_t base = 0;
  if (origin == 1) base = Tell();
  else if (origin != 0) base = size_ < 0 ? 0 : size_;
  const int64_t target = base + offset;
  return target < 0 ? -1 : target;
}

uint8_t qzReadStream::ReadByte() {
  uint8_t value;
  ReadExact(&value, 1);
  return value;
}

int16_t qzReadStream::ReadShort() {
  uint8_t b[2];
  ReadExact(b, 2);
  // The bytes join as an unsigned value and the cast then gives the sign: FF FF reads as -1.
  return static_cast<int16_t>(b[0] | (b[1] << 8));
}

int32_t qzReadStream::ReadInt() {
  uint8_t b[4];
  ReadExact(b, 4);
  // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 128 or more
  // shifted by 24 would run into the sign bit.
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

float qzReadStream::ReadFloat() {
  const uint32_t bits = static_cast<uint32_t>(ReadInt());
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

qzVector3 qzReadStream::ReadVector() {
  qzVector3 v;
  // Separate statements fix the order of the reads; as arguments of one call they could be
  // evaluated in another order.
  v.x = ReadFloat();
  v.y = ReadFloat();
  v.z = ReadFloat();
  return v;
}

// Meant to be asked before allocating for count records. The product is 64-bit, so a huge count
// cannot wrap to a small one and pass.
bool qzReadStream::CountFits(int32_t count, int64_t minBytes, const char* what) {
  if (count < 0) return Refuse("the %hs count %d is negative", what, count);
  if (static_cast<int64_t>(count) * minBytes > Remaining())
    return Refuse("%d %hs records cannot fit in the %d bytes left", count, what, Remaining());
  return true;
}

void qzReadStream::ReadFloats(float* out, int32_t count) {
  if (count <= 0) return;
  // With too few bytes left the floats are read singly, so that the refusal names the first
  // incomplete one. With 10 bytes left and count 3, 10 / 4 is 2, and the third float, 8 bytes on,
  // is noted. Dividing avoids overflow in count * 4.
  if (count > Remaining() / 4) {
    for (int32_t i = 0; i < count; ++i) out[i] = ReadFloat();
    return;
  }
  uint8_t bytes[256];
  for (int32_t done = 0; done < count;) {
    // The buffer holds 64 floats, so 100 floats take two rounds, of 64 and 36.
    const int32_t n = std::min<int32_t>(count - done, static_cast<int32_t>(sizeof bytes / 4));
    ReadExact(bytes, n * 4);
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t* b = bytes + 4 * i;
      const uint32_t bits = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                            (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
      std::memcpy(&out[done + i], &bits, 4);
    }
    done += n;
  }
}

int32_t* qzReadStream::ReadIntTo(int32_t* out) {
  *out = ReadInt();
  return out;
}

void qzReadStream::ReadStringInto(qzWideString& target) {
  const int32_t count = ReadInt();
  // Cleared before the count is checked, so a refused string leaves target empty instead of
  // holding its old text.
  target.clear();
  if (count == 0) return;
  // A lying count must not make us allocate what the stream cannot hold.
  if (count < 0 || count > Remaining()) {
    overrun_ = true;
    refusal_.Note(fieldStart_, "a string of %d characters does not fit in the %d bytes left", count, Remaining());
    return;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  ReadExact(bytes.data(), count);
  target.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) target[static_cast<size_t>(i)] = bytes[static_cast<size_t>(i)];
}

qzWideString qzReadStream::ReadString() {
  qzWideString text;
  ReadStringInto(text);
  return text;
}

qzWideString qzReadStream::ReadWideString() {
  const int32_t count = ReadInt();
  qzWideString text;
  if (count == 0) return text;
  // Two bytes a unit: 9 bytes left allow 4 units, and a count of 5 is refused. Passing this test
  // also keeps count * 2 below within 32 bits.
  if (count < 0 || count > Remaining() / 2) {
    overrun_ = true;
    refusal_.Note(fieldStart_, "a string of %d characters does not fit in the %d bytes left", count, Remaining());
    return text;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
  ReadExact(bytes.data(), count * 2);
  text.resize(static_cast<size_t>(count));
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return text;
}

qzFileReadStream::qzFileReadStream(const qzWideString& path) : qzReadStream(path, -1) {
  file_ = sysOpenFile(qzWideToUtf8(path), "rb");
  if (!file_) return;
  // The block below is the only buffer: the C library's would copy twice.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  long end = -1;
  if (std::fseek(file_, 0, SEEK_END) == 0) end = std::ftell(file_);
  // Positions are 32-bit throughout, so a larger file is closed again. size_ is still -1 here,
  // which makes it look like a missing file to readers.
  if (end < 0 || end > std::numeric_limits<int32_t>::max() || std::fseek(file_, 0, SEEK_SET) != 0) {
    std::fclose(file_);
    file_ = nullptr;
    return;
  }
  size_ = static_cast<int32_t>(end);
}

qzFileReadStream::~qzFileReadStream() {
  if (file_) std::fclose(file_);
}

int qzFileReadStream::Seek(int32_t offset, int origin) {
  if (!file_) return -1;
  const int64_t target = SeekTarget(offset, origin);
  if (target < 0 || target > std::numeric_limits<int32_t>::max()) return -1;
  // Within the block read ahead: the file stays where it is.
  const int64_t blockStart = static_cast<int64_t>(position_) - blockAt_;
  // With position_ 100, blockAt_ 20 and blockEnd_ 50 the block covers 80 to 130. Target 130 is
  // accepted too: the block is then used up and the file already stands there for the next fill.
  if (target >= blockStart && target <= blockStart + blockEnd_) {
    blockAt_ = static_cast<int32_t>(target - blockStart);
    position_ = static_cast<int32_t>(target);
    return 0;
  }
  // The block must be dropped before the file moves, or later reads would serve bytes from the old
  // place.
  blockAt_ = blockEnd_ = 0;
  if (std::fseek(file_, static_cast<long>(target), SEEK_SET) != 0) {
    // Where a failed seek leaves the file is the C library's to say.
    const long position = std::ftell(file_);
    position_ = position < 0 ? 0 : static_cast<int32_t>(std::min<long>(position, std::numeric_limits<int32_t>::max()));
    return -1;
  }
  position_ = static_cast<int32_t>(target);
  return 0;
}

int32_t qzFileReadStream::Tell() { return position_; }

// Serves what the block still holds, then either reads the rest directly or refills the block. A
// 10000-byte read with 100 bytes buffered copies those 100 and takes 9900 straight from the file.
int32_t qzFileReadStream::Read(void* buffer, int32_t byteCount) {
  if (!file_ || !buffer || byteCount <= 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  while (done < byteCount) {
    if (blockAt_ < blockEnd_) {
      const int32_t n = std::min(byteCount - done, blockEnd_ - blockAt_);
      std::memcpy(out + done, block_.data() + blockAt_, static_cast<size_t>(n));
      blockAt_ += n;
      done += n;
      continue;
    }
    const int32_t left = byteCount - done;
    if (left >= kBlockBytes) {
      // A large read goes straight to the caller's buffer.
      done += static_cast<int32_t>(std::fread(out + done, 1, static_cast<size_t>(left), file_));
      blockAt_ = blockEnd_ = 0;
      break;
    }
    block_.resize(kBlockBytes);
    blockAt_ = 0;
    blockEnd_ = static_cast<int32_t>(std::fread(block_.data(), 1, kBlockBytes, file_));
    // Nothing more came, at the end of the file or on an error; the short count in done tells the
    // caller.
    if (blockEnd_ == 0) break;
  }
  position_ = static_cast<int32_t>(
      std::min<int64_t>(position_ + static_cast<int64_t>(done), std::numeric_limits<int32_t>::max()));
  return done;
}

// The position is fixed at 0, so only a seek that resolves to 0 succeeds.
int qzEmptyReadStream::Seek(int32_t offset, int origin) { return SeekTarget(offset, origin) == 0 ? 0 : -1; }

int32_t qzEmptyReadStream::Read(void* buffer, int32_t byteCount) {
  if (buffer && byteCount > 0) std::memset(buffer, 0, static_cast<size_t>(byteCount));
  // Reports 0 bytes despite the zeroed buffer, so typed reads still mark an overrun.
  return 0;
}

// A negative size becomes 0, which means an empty stream, not a missing one. data is not touched
// unless size is positive.
qzMemoryReadStream::qzMemoryReadStream(const qzWideString& name, const void* data, int32_t size)
    : qzReadStream(name, size < 0 ? 0 : size) {
  if (size_ > 0) bytes_.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size_);
}

int qzMemoryReadStream::Seek(int32_t offset, int origin) {
  const int64_t target = SeekTarget(offset, origin);
  // Standing exactly at the end is allowed; a target beyond it fails and leaves the position
  // unchanged.
  if (target < 0 || target > size_) return -1;
  position_ = static_cast<int32_t>(target);
  return 0;
}

int32_t qzMemoryReadStream::Read(void* buffer, int32_t byteCount) {
  if (!buffer || byteCount <= 0 || position_ >= size_) return 0;
  const int32_t n = std::min(byteCount, size_ - position_);
  std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}
