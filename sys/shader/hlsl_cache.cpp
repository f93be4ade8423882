// An entry, every number little-endian:
//   "QZHL", u32 layout, u32 body bytes, u64 FNV-1a of the body, then the body:
//   the key (string translator, u8 stage, strings file name, entry point,
//   text, u32 define count and name/value strings), u32 include count and
//   per include the strings name, includer and content, then the
//   translation (strings log and GLSL, u32 constant bytes, the constants,
//   samplers, inputs and outputs, each list a u32 count first).
// A string is a u32 length and its bytes. Every count and length is checked
// against the bytes that remain before anything is made of it.
#include "sys/shader/hlsl_cache.h"

#include <fcntl.h>
#include <glslang/build_info.h>
#include <spirv_cross/spirv_cross_c.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef CORVANTIS_HLSL_TRANSLATOR
#define CORVANTIS_HLSL_TRANSLATOR "unknown"
#endif

namespace {

constexpr char kMagic[4] = {'Q', 'Z', 'H', 'L'};
constexpr uint32_t kLayout = 1;
constexpr size_t kHeaderBytes = 4 + 4 + 4 + 8;
// Far above any program's translation; a larger file is not read at all.
constexpr size_t kMaxEntryBytes = 4u << 20;

uint64_t Fnv1a(const std::string& bytes) {
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// The build of the translation: this file's translator sources (hashed by
// the build), glslang's version and SPIRV-Cross's revision.
const std::string& Translator() {
  static const std::string translator = [] {
    std::string text = CORVANTIS_HLSL_TRANSLATOR;
    text += " glslang " + std::to_string(GLSLANG_VERSION_MAJOR) + "." + std::to_string(GLSLANG_VERSION_MINOR) + "." +
            std::to_string(GLSLANG_VERSION_PATCH) + GLSLANG_VERSION_FLAVOR;
    text += " spirv-cross ";
    text += spvc_get_commit_revision_and_timestamp();
    return text;
  }();
  return translator;
}

class Writer {
 public:
  void U8(uint8_t value) { bytes.push_back(static_cast<char>(value)); }
  void U32(uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  void U64(uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  void String(const std::string& value) {
    U32(static_cast<uint32_t>(value.size()));
    bytes += value;
  }
  std::string bytes;
};

class Reader {
 public:
  Reader(const std::string& bytes, size_t at) : bytes_(bytes), at_(at) {}
  bool U8(uint8_t* value) {
    if (bytes_.size() - at_ < 1) return false;
    *value = static_cast<uint8_t>(bytes_[at_++]);
    return true;
  }
  bool U32(uint32_t* value) {
    if (bytes_.size() - at_ < 4) return false;
    *value = 0;
    for (int i = 0; i < 4; ++i) *value |= uint32_t{static_cast<uint8_t>(bytes_[at_++])} << (8 * i);
    return true;
  }
  bool U64(uint64_t* value) {
    if (bytes_.size() - at_ < 8) return false;
    *value = 0;
    for (int i = 0; i < 8; ++i) *value |= uint64_t{static_cast<uint8_t>(bytes_[at_++])} << (8 * i);
    return true;
  }
  bool String(std::string* value) {
    uint32_t size = 0;
    if (!U32(&size) || bytes_.size() - at_ < size) return false;
    value->assign(bytes_, at_, size);
    at_ += size;
    return true;
  }
  // A count of items at least minBytes each, at most what the bytes left can hold.
  bool Count(uint32_t* count, size_t minBytes) { return U32(count) && *count <= (bytes_.size() - at_) / minBytes; }
  bool Done() const { return at_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  size_t at_;
};

// Everything that decides the translation, apart from the includes (which
// are known only once the compile has asked for them).
std::string Key(const sysHlslSource& source) {
  Writer w;
  w.String(Translator());
  w.U8(source.stage == sysShaderStage::Vertex ? 0 : 1);
  w.String(source.fileName);
  w.String(source.entryPoint);
  w.String(source.text);
  w.U32(static_cast<uint32_t>(source.macros.size()));
  for (const auto& macro : source.macros) {
    w.String(macro.first);
    w.String(macro.second);
  }
  return w.bytes;
}

struct Include {
  std::string name;
  std::string includer;
  std::string content;
};

std::string EntryPath(const std::string& folder, const std::string& key) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.hlslc", static_cast<unsigned long long>(Fnv1a(key)));
  return folder + "/" + name;
}

std::string Body(const std::string& key, const std::vector<Include>& includes, const sysCompiledShader& shader) {
  Writer w;
  w.bytes = key;
  w.U32(static_cast<uint32_t>(includes.size()));
  for (const Include& include : includes) {
    w.String(include.name);
    w.String(include.includer);
    w.String(include.content);
  }
  w.String(shader.log);
  w.String(shader.glsl);
  w.U32(shader.constantBytes);
  w.U32(static_cast<uint32_t>(shader.constants.size()));
  for (const sysShaderConstant& c : shader.constants) {
    w.String(c.name);
    w.U32(c.offset);
    w.U32(c.size);
    w.U32(c.type);
  }
  w.U32(static_cast<uint32_t>(shader.samplers.size()));
  for (const sysShaderSampler& s : shader.samplers) {
    w.String(s.name);
    w.U32(s.stage);
    w.U32(s.type);
  }
  for (const std::vector<std::string>* names : {&shader.inputs, &shader.outputs}) {
    w.U32(static_cast<uint32_t>(names->size()));
    for (const std::string& name : *names) w.String(name);
  }
  return w.bytes;
}

// The whole file, when it is a regular file of at most kMaxEntryBytes.
bool ReadFile(const std::string& path, std::string* out, std::string* why) {
  // A file that cannot be opened is no entry (a folder that cannot be
  // reached is told once, when the translation cannot be kept there).
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) *why = "not a regular file";
  if (ok && (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > kMaxEntryBytes)) {
    *why = "larger than an entry can be";
    ok = false;
  }
  if (ok) {
    out->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out->size()) {
      const ssize_t got = read(fd, out->data() + done, out->size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    // A file that shrank while read is cut short like any truncated one.
    out->resize(done);
  }
  close(fd);
  return ok;
}

// The translation an entry holds for key, when the entry is whole, is for
// that key and its includes still read the same. *why says what was wrong
// with an entry that is there but refused.
bool Parse(const std::string& bytes, const std::string& key, const sysHlslSource& source, sysCompiledShader* out,
           std::string* why) {
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, 4) != 0) {
    *why = "not an entry";
    return false;
  }
  Reader header(bytes, 4);
  uint32_t layout = 0, bodyBytes = 0;
  uint64_t check = 0;
  header.U32(&layout);
  header.U32(&bodyBytes);
  header.U64(&check);
  if (layout != kLayout) {
    *why = "an entry of another layout";
    return false;
  }
  if (bodyBytes != bytes.size() - kHeaderBytes) {
    *why = bodyBytes > bytes.size() - kHeaderBytes ? "truncated" : "longer than it says";
    return false;
  }
  const std::string body = bytes.substr(kHeaderBytes);
  if (Fnv1a(body) != check) {
    *why = "corrupt";
    return false;
  }
  if (body.compare(0, key.size(), key) != 0) {
    *why = "for another program";
    return false;
  }
  Reader r(body, key.size());
  uint32_t includeCount = 0;
  if (!r.Count(&includeCount, 12)) {
    *why = "corrupt";
    return false;
  }
  for (uint32_t i = 0; i < includeCount; ++i) {
    Include include;
    std::string now;
    if (!r.String(&include.name) || !r.String(&include.includer) || !r.String(&include.content)) {
      *why = "corrupt";
      return false;
    }
    if (!source.include || !source.include(include.name, include.includer, &now) || now != include.content) {
      *why = "out of date (" + include.name + " has changed)";
      return false;
    }
  }
  sysCompiledShader shader;
  uint32_t count = 0;
  bool ok = r.String(&shader.log) && r.String(&shader.glsl) && r.U32(&shader.constantBytes) && r.Count(&count, 16);
  for (uint32_t i = 0; ok && i < count; ++i) {
    sysShaderConstant c;
    ok = r.String(&c.name) && r.U32(&c.offset) && r.U32(&c.size) && r.U32(&c.type);
    shader.constants.push_back(std::move(c));
  }
  ok = ok && r.Count(&count, 12);
  for (uint32_t i = 0; ok && i < count; ++i) {
    sysShaderSampler s;
    ok = r.String(&s.name) && r.U32(&s.stage) && r.U32(&s.type);
    shader.samplers.push_back(std::move(s));
  }
  for (std::vector<std::string>* names : {&shader.inputs, &shader.outputs}) {
    ok = ok && r.Count(&count, 4);
    for (uint32_t i = 0; ok && i < count; ++i) {
      names->emplace_back();
      ok = r.String(&names->back());
    }
  }
  if (!ok || !r.Done()) {
    *why = "corrupt";
    return false;
  }
  shader.ok = true;
  *out = std::move(shader);
  return true;
}

// Writes the entry beside its place and renames it there; false with the
// system's reason when it cannot.
bool Keep(const std::string& folder, const std::string& path, const std::string& body, std::string* why) {
  if (body.size() > kMaxEntryBytes - kHeaderBytes) {
    *why = "larger than an entry can be";
    return false;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    *why = error.message();
    return false;
  }
  Writer w;
  w.bytes.assign(kMagic, 4);
  w.U32(kLayout);
  w.U32(static_cast<uint32_t>(body.size()));
  w.U64(Fnv1a(body));
  w.bytes += body;
  std::string temp = path + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  int writeErrno = 0;
  while (done < w.bytes.size() && !writeErrno) {
    const ssize_t wrote = write(fd, w.bytes.data() + done, w.bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) writeErrno = wrote < 0 ? errno : EIO;
    else done += static_cast<size_t>(wrote);
  }
  if (close(fd) != 0 && !writeErrno) {
    *why = std::strerror(errno);
    unlink(temp.c_str());
    return false;
  }
  if (writeErrno || rename(temp.c_str(), path.c_str()) != 0) {
    *why = std::strerror(writeErrno ? writeErrno : errno);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

sysCompiledShader sysCompileHlslCached(const sysHlslSource& source, const std::string& folder,
                                       sysHlslCacheNotes* notes) {
  if (folder.empty()) return sysCompileHlsl(source);
  const std::string key = Key(source);
  const std::string path = EntryPath(folder, key);
  std::string bytes, why;
  sysCompiledShader shader;
  if (ReadFile(path, &bytes, &why) && Parse(bytes, key, source, &shader, &why)) return shader;
  if (!why.empty() && notes) notes->refused = path + ": " + why + ", compiled again";

  // The compile's includes, as it read them, so a hit can check them again.
  std::vector<Include> includes;
  sysHlslSource recorded = source;
  if (source.include) {
    recorded.include = [&source, &includes](const std::string& name, const std::string& includer,
                                            std::string* content) {
      if (!source.include(name, includer, content)) return false;
      includes.push_back({name, includer, *content});
      return true;
    };
  }
  shader = sysCompileHlsl(recorded);
  if (!shader.ok) return shader;
  if (!Keep(folder, path, Body(key, includes, shader), &why) && notes) {
    notes->unwritten = path + ": " + why;
  }
  return shader;
}

std::string sysUserHlslCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') return std::string(cache) + "/corvantis/shaders";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/corvantis/shaders";
  return "";
}
