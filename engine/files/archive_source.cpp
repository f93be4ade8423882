#include "engine/files/archive_source.h"

#include <unzip.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/log/log_hub.h"
#include "sys/files.h"

namespace {

// Code page 437, bytes 0x80-0xFF: what zip tools assume for member names
// that do not carry the UTF-8 flag.
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

constexpr uLong kUtf8NameFlag = 0x800;
constexpr uLong kEncryptedFlag = 0x1;
constexpr int kNameBufferSize = 1024;  // member names are cut at 1023 bytes
constexpr int32_t kSkipChunk = 64 * 1024;

qzWideString DecodeMemberName(const char* raw, size_t length, bool utf8) {
  if (utf8) return qzWideFromUtf8(std::string(raw, length));
  qzWideString name(length, u'\0');
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(raw[i]);
    name[i] = byte < 0x80 ? byte : kCp437High[byte - 0x80];
  }
  return name;
}

// Upper-cased, "\" separators, a folder entry under the folder's own name.
qzWideString IndexKey(qzWideString name) {
  qzWideUpper(name);
  std::replace(name.begin(), name.end(), u'/', u'\\');
  if (!name.empty() && name.back() == u'\\') name.pop_back();
  return name;
}

struct MemberSizes {
  ZPOS64_T uncompressed;
  ZPOS64_T compressed;
};

// The member's true sizes. This minizip does not read the zip64 extra field
// on 64-bit hosts, so sizes of 0xFFFFFFFF there are looked up here: the
// field holds, in this order, the 64-bit sizes that the header marks with
// 0xFFFFFFFF, uncompressed first.
MemberSizes Sizes(unzFile zip, const unz_file_info64& info) {
  constexpr ZPOS64_T kMarked = 0xFFFFFFFFu;
  MemberSizes sizes{info.uncompressed_size, info.compressed_size};
  const bool uncompressedMarked = info.uncompressed_size == kMarked, compressedMarked = info.compressed_size == kMarked;
  if ((!uncompressedMarked && !compressedMarked) || info.size_file_extra == 0) return sizes;
  std::vector<unsigned char> extra(info.size_file_extra);
  if (unzGetCurrentFileInfo64(zip, nullptr, nullptr, 0, extra.data(), static_cast<uLong>(extra.size()), nullptr, 0) !=
      UNZ_OK)
    return sizes;
  size_t at = 0;
  while (at + 4 <= extra.size()) {
    const unsigned id = extra[at] | extra[at + 1] << 8;
    const size_t length = extra[at + 2] | extra[at + 3] << 8;
    at += 4;
    if (length > extra.size() - at) break;
    if (id == 0x0001) {
      auto field = [&](size_t offset) {
        ZPOS64_T size = 0;
        for (int i = 7; i >= 0; --i) size = size << 8 | extra[at + offset + static_cast<size_t>(i)];
        return size;
      };
      size_t offset = 0;
      if (uncompressedMarked && offset + 8 <= length) {
        sizes.uncompressed = field(offset);
        offset += 8;
      }
      if (compressedMarked && offset + 8 <= length) sizes.compressed = field(offset);
      return sizes;
    }
    at += length;
  }
  return sizes;
}

// Deflate turns at most 258 bytes into two bits: no deflated member holds
// more than this many bytes for each compressed one.
constexpr ZPOS64_T kDeflateRatioLimit = 1032;
constexpr uLong kStored = 0;
constexpr uLong kDeflated = 8;

// Whether the compressed bytes can be what the header says they unpack to:
// a stored member is its bytes, a deflated one is bounded by the deflate
// ratio, and no member holds more compressed bytes than the archive.
bool SizesAgree(uLong method, const MemberSizes& sizes, int64_t archiveBytes) {
  if (archiveBytes >= 0 && sizes.compressed > static_cast<ZPOS64_T>(archiveBytes)) return false;
  if (method == kStored) return sizes.uncompressed == sizes.compressed;
  if (method == kDeflated) return sizes.uncompressed / kDeflateRatioLimit <= sizes.compressed;
  return true;  // minizip opens no other method
}

// The archive's length in bytes, or -1.
int64_t FileBytes(const std::string& hostPath) {
  FILE* file = sysOpenFile(hostPath, "rb");
  if (!file) return -1;
  int64_t bytes = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) bytes = std::ftell(file);
  std::fclose(file);
  return bytes;
}

// minizip refuses an archive whose end record starts the file, which is
// what an archive without members is.
bool IsEmptyArchive(const std::string& hostPath) {
  FILE* file = sysOpenFile(hostPath, "rb");
  if (!file) return false;
  unsigned char head[4] = {0, 0, 0, 0};
  const bool empty = std::fread(head, 1, 4, file) == 4 && std::memcmp(head, "PK\x05\x06", 4) == 0;
  std::fclose(file);
  return empty;
}

unzFile OpenArchive(const std::string& hostPath) {
  zlib_filefunc64_def io;
  fill_fopen64_filefunc(&io);
  return unzOpen2_64(hostPath.c_str(), &io);
}

// Handles kept open between members: enough for the loader threads, the
// streamed sounds and the main thread to find one each.
constexpr size_t kIdleHandlesKept = 8;

struct NameParts {
  qzWideString folder;  // up to and including the last "\"
  qzWideString rest;    // the file name
  qzWideString stem;    // the file name up to and including its last "."
  qzWideString extension;
  bool hasDot;
};

NameParts Split(const qzWideString& path) {
  NameParts parts;
  const size_t slash = path.rfind(u'\\');
  const size_t restStart = slash == qzWideString::npos ? 0 : slash + 1;
  parts.folder = path.substr(0, restStart);
  parts.rest = path.substr(restStart);
  const size_t dot = parts.rest.rfind(u'.');
  parts.hasDot = dot != qzWideString::npos;
  parts.stem = parts.hasDot ? parts.rest.substr(0, dot + 1) : parts.rest;
  parts.extension = parts.hasDot ? parts.rest.substr(dot + 1) : qzWideString();
  return parts;
}

}  // namespace

namespace {

// minizip's file functions over a qzArchiveHandles: each handle has its own
// position, and reads go to the shared file at that position. minizip reads
// headers a byte at a time, so small reads are served from a block read ahead.
struct HandleCursor {
  static constexpr uint64_t kBlock = 4096;
  uint64_t position = 0;
  uint64_t blockStart = 0;
  uint64_t blockLength = 0;
  uint8_t block[kBlock];
};

voidpf OpenCursor(voidpf, const void*, int) { return new HandleCursor; }

uLong ReadCursor(voidpf opaque, voidpf stream, void* out, uLong size) {
  auto* cursor = static_cast<HandleCursor*>(stream);
  const auto* handles = static_cast<const qzArchiveHandles*>(opaque);
  const uint64_t at = cursor->position;
  uint64_t got = 0;
  if (size >= HandleCursor::kBlock) {
    got = handles->Read(at, out, size);
  } else {
    if (at < cursor->blockStart || at + size > cursor->blockStart + cursor->blockLength) {
      cursor->blockStart = at;
      cursor->blockLength = handles->Read(at, cursor->block, HandleCursor::kBlock);
    }
    const uint64_t end = cursor->blockStart + cursor->blockLength;
    got = at < end ? std::min<uint64_t>(size, end - at) : 0;
    if (got > 0) std::memcpy(out, cursor->block + (at - cursor->blockStart), static_cast<size_t>(got));
  }
  cursor->position += got;
  return static_cast<uLong>(got);
}

uLong WriteCursor(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T TellCursor(voidpf, voidpf stream) { return static_cast<HandleCursor*>(stream)->position; }

long SeekCursor(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin) {
  auto* cursor = static_cast<HandleCursor*>(stream);
  const uint64_t size = static_cast<const qzArchiveHandles*>(opaque)->Size();
  uint64_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = cursor->position;
  else if (origin == ZLIB_FILEFUNC_SEEK_END) base = size;
  else if (origin != ZLIB_FILEFUNC_SEEK_SET) return -1;
  cursor->position = base + offset;
  return 0;
}

int CloseCursor(voidpf, voidpf stream) {
  delete static_cast<HandleCursor*>(stream);
  return 0;
}

int CursorError(voidpf, voidpf) { return 0; }

// The most of an archive's end kept in memory.
constexpr uint64_t kLargestTail = 16u << 20;

}  // namespace

qzArchiveHandles::qzArchiveHandles(std::string hostPath) : hostPath_(std::move(hostPath)) {
  file_ = sysOpenFile(hostPath_, "rb");
  if (file_ && std::fseek(file_, 0, SEEK_END) == 0) {
    const long end = std::ftell(file_);
    size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
  }
  tailStart_ = size_;
}

qzArchiveHandles::~qzArchiveHandles() {
  for (void* handle : idle_) unzClose(handle);
  if (file_) std::fclose(file_);
}

void qzArchiveHandles::HoldTail(uint64_t from) {
  if (!file_ || from >= size_) return;
  from = std::max(from, size_ > kLargestTail ? size_ - kLargestTail : 0);
  std::vector<uint8_t> tail(static_cast<size_t>(size_ - from));
  if (sysReadFileAt(file_, static_cast<int64_t>(from), tail.data(), tail.size()) != static_cast<int64_t>(tail.size()))
    return;
  tail_ = std::move(tail);
  tailStart_ = from;
}

uint64_t qzArchiveHandles::Read(uint64_t at, void* out, uint64_t size) const {
  if (at >= size_) return 0;
  size = std::min(size, size_ - at);
  if (at >= tailStart_ && !tail_.empty()) {
    std::memcpy(out, tail_.data() + (at - tailStart_), static_cast<size_t>(size));
    return size;
  }
  const int64_t got = sysReadFileAt(file_, static_cast<int64_t>(at), out, static_cast<size_t>(size));
  return got > 0 ? static_cast<uint64_t>(got) : 0;
}

void* qzArchiveHandles::Take() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!idle_.empty()) {
      void* handle = idle_.back();
      idle_.pop_back();
      return handle;
    }
  }
  if (!file_) return nullptr;
  zlib_filefunc64_def io{&OpenCursor, &ReadCursor,  &WriteCursor, &TellCursor,
                         &SeekCursor, &CloseCursor, &CursorError, this};
  return unzOpen2_64(hostPath_.c_str(), &io);
}

void qzArchiveHandles::Give(void* handle) {
  if (!handle) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (idle_.size() < kIdleHandlesKept) {
      idle_.push_back(handle);
      return;
    }
  }
  unzClose(handle);
}

bool MatchWildcardPart(const qzWideString& pattern, const qzWideString& name) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    if (c == u'*') return true;
    if (c == u'?') continue;
    if (i >= name.size() || name[i] != c) return false;
  }
  // The name must end with the pattern: "QZT" does not match "QZTX".
  return name.size() <= pattern.size();
}

qzArchiveSource::qzArchiveSource(const qzWideString& archiveName) : name_(archiveName) {
  const std::string utf8 = qzWideToUtf8(archiveName);
  if (!sysIsFile(utf8)) return;  // no archive: all content comes from folders
  // The absolute path, fixed now: member streams open the same file the
  // index was built from, however long the current folder's path is.
  hostPath_ = sysAbsolutePath(sysResolveGamePath(utf8));
  archiveBytes_ = FileBytes(hostPath_);
  unzFile zip = OpenArchive(hostPath_);
  if (!zip && IsEmptyArchive(hostPath_)) return;
  if (!zip) {
    LogWarning(g_logHub, "qzArchiveSource: %s is not a readable archive", name_);
    return;
  }
  unz_global_info64 global;
  if (unzGetGlobalInfo64(zip, &global) == UNZ_OK && global.number_entry == 0) {
    unzClose(zip);
    return;
  }
  uint64_t directory = UINT64_MAX;  // where the central directory starts
  int rc = unzGoToFirstFile(zip);
  while (rc == UNZ_OK) {
    unz_file_info64 info;
    char raw[kNameBufferSize];
    rc = unzGetCurrentFileInfo64(zip, &info, raw, kNameBufferSize - 1, nullptr, 0, nullptr, 0);
    if (rc != UNZ_OK) break;
    const size_t length = strnlen(raw, std::min<uLong>(info.size_filename, kNameBufferSize - 1));
    const qzWideString key = IndexKey(DecodeMemberName(raw, length, (info.flag & kUtf8NameFlag) != 0));
    unz64_file_pos position;
    if (!key.empty() && unzGetFilePos64(zip, &position) == UNZ_OK) {
      index_.emplace(key, qzArchivePosition{position.pos_in_zip_directory, position.num_of_file});  // first wins
      directory = std::min<uint64_t>(directory, position.pos_in_zip_directory);
    }
    rc = unzGoToNextFile(zip);
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE)
    LogWarning(g_logHub, "qzArchiveSource: %s is damaged; %d members indexed", name_, static_cast<int>(index_.size()));
  unzClose(zip);
  handles_ = std::make_shared<qzArchiveHandles>(hostPath_);
  handles_->HoldTail(directory);
}

bool qzArchiveSource::CanRead(const qzWideString& path) const {
  qzWideString key = path;
  qzWideUpper(key);
  return index_.count(key) != 0;
}

qzReadStream* qzArchiveSource::Open(const qzWideString& path) const {
  qzWideString key = path;
  qzWideUpper(key);
  const auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  auto* stream = new qzArchiveReadStream(*this, path, it->second);
  if (stream->Size() != -1) return stream;
  delete stream;
  return nullptr;
}

bool qzArchiveSource::List(std::vector<qzWideString>& names, const qzWideString& pattern, bool withFolder, bool) const {
  qzWideString upper = pattern;
  qzWideUpper(upper);
  const NameParts want = Split(upper);
  for (const auto& entry : index_) {
    const NameParts have = Split(entry.first);
    if (have.folder != want.folder) continue;
    // A pattern without an extension ("*") covers the whole name.
    const bool match =
        want.hasDot ? MatchWildcardPart(want.stem, have.stem) && MatchWildcardPart(want.extension, have.extension)
                    : MatchWildcardPart(want.rest, have.rest);
    if (match) names.push_back(withFolder ? entry.first : have.rest);
  }
  return !names.empty();
}

qzArchiveReadStream::qzArchiveReadStream(const qzArchiveSource& source, const qzWideString& callerPath,
                                         const qzArchivePosition& position)
    : qzReadStream(callerPath, -1), archiveName_(source.ArchiveName()), handles_(source.Handles()) {
  if (!handles_) return;
  archive_ = handles_->Take();
  if (!archive_) return;
  unz64_file_pos pos;
  pos.pos_in_zip_directory = position.directoryOffset;
  pos.num_of_file = position.entryNumber;
  unz_file_info64 info;
  if (unzGoToFilePos64(archive_, &pos) != UNZ_OK ||
      unzGetCurrentFileInfo64(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return;
  const MemberSizes sizes = Sizes(archive_, info);
  // Without a password an encrypted member would read as noise.
  if ((info.flag & kEncryptedFlag) != 0 ||
      sizes.uncompressed > static_cast<ZPOS64_T>(std::numeric_limits<int32_t>::max()))
    return;
  // Readers bound what they allocate by the size a stream claims: a member
  // claiming more than its bytes can hold is refused, not believed.
  if (!SizesAgree(info.compression_method, sizes, source.ArchiveBytes())) {
    LogWarning(g_logHub, "qzArchiveSource: %s in %s is damaged: %lld bytes cannot come from %lld compressed bytes",
               callerPath, archiveName_, static_cast<int64_t>(sizes.uncompressed),
               static_cast<int64_t>(sizes.compressed));
    return;
  }
  if (unzOpenCurrentFile(archive_) != UNZ_OK) return;
  memberOpen_ = true;
  reusable_ = true;
  size_ = static_cast<int32_t>(sizes.uncompressed);
}

qzArchiveReadStream::~qzArchiveReadStream() {
  if (!archive_) return;
  if (memberOpen_) CloseMember();
  // Only a handle whose member opened and closed cleanly is used again.
  if (reusable_) handles_->Give(archive_);
  else unzClose(archive_);
}

void qzArchiveReadStream::CloseMember() {
  // minizip checks the CRC when a member read to its end is closed; the
  // bytes already handed out stay as they were, but the damage is told.
  const int closed = unzCloseCurrentFile(archive_);
  if (closed == UNZ_CRCERROR && !crcReported_) {
    LogWarning(g_logHub, "qzArchiveSource: %s in %s does not match its CRC", name_, archiveName_);
    crcReported_ = true;
  }
  if (closed != UNZ_OK && closed != UNZ_CRCERROR) reusable_ = false;
  memberOpen_ = false;
}

int32_t qzArchiveReadStream::Tell() {
  if (!memberOpen_) return 0;
  const ZPOS64_T position = unztell64(archive_);
  return static_cast<int32_t>(std::min<ZPOS64_T>(position, std::numeric_limits<int32_t>::max()));
}

int32_t qzArchiveReadStream::Read(void* buffer, int32_t byteCount) {
  if (!memberOpen_ || !buffer || byteCount <= 0) return 0;
  // Never past the member's size, whatever its headers claim: a stored
  // member whose sizes lie would otherwise run on into the next one.
  byteCount = std::min(byteCount, Remaining());
  if (byteCount <= 0) return 0;
  const int got = unzReadCurrentFile(archive_, buffer, static_cast<unsigned>(byteCount));
  return got < 0 ? 0 : got;
}

int qzArchiveReadStream::Seek(int32_t offset, int origin) {
  if (!memberOpen_) return -1;
  const int64_t target = SeekTarget(offset, origin);
  if (target < 0) return -1;
  int64_t current = Tell();
  if (target < current) {
    CloseMember();
    if (unzOpenCurrentFile(archive_) != UNZ_OK) {
      reusable_ = false;
      return -1;
    }
    memberOpen_ = true;
    current = 0;
  }
  // Skipped bytes go through one bounded block, however far the seek.
  std::vector<uint8_t> scratch(static_cast<size_t>(std::min<int64_t>(target - current, kSkipChunk)));
  while (current < target) {
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(target - current, kSkipChunk));
    const int32_t got = Read(scratch.data(), want);
    if (got <= 0) break;
    current += got;
  }
  return current == target ? 0 : -1;
}
