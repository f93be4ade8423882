// OpenGL vertex and index buffers and vertex declarations.
#include <cstring>

#include "sys/shader/stage_names.h"
#include "sys/video/gl_resources.h"

// Keeps each buffer twice, as bytes in process memory and as an OpenGL buffer, and points vertex
// attributes at the latter. Lock hands out a pointer into the bytes and Unlock uploads the changed
// range, raising version_. WithUnitW keeps a second OpenGL buffer with edited packed words and
// uses version_ to tell when it is stale. Apply walks a declaration's elements and chooses between
// the two buffers for each one.
sysGLBufferData::sysGLBufferData(sysGLDevice* device, GLenum target, uint32_t length, bool dynamic, bool defaultPool)
    : device(device), target(target), dynamic_(dynamic), defaultPool_(defaultPool) {
  // A spare brings its own name and bytes, so nothing is allocated or cleared.
  if (defaultPool && (name = device->TakeSpareBuffer(length, dynamic, bytes_)) != 0) return;
  bytes_.resize(length);
  const sysGLFunctions& gl = device->GL();
  // Drains older errors, so that the check below sees only those of this allocation. A failure
  // leaves name at 0.
  while (gl.GetError() != GL_NO_ERROR) {
  }
  gl.GenBuffers(1, &name);
  // Index buffers bind to the draw vertex array's element slot, so they are
  // filled through the array-buffer slot, which no vertex array remembers.
  gl.BindBuffer(GL_ARRAY_BUFFER, name);
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(length), nullptr, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  if (gl.GetError() != GL_NO_ERROR && name) {
    gl.DeleteBuffers(1, &name);
    name = 0;
  }
}

sysGLBufferData::~sysGLBufferData() {
  if (!name && !unitW_) return;
  device->MakeCurrent();
  // The bytes travel with the name, so whoever takes the spare gets both halves together. The
  // edited copy is not parked.
  if (name && defaultPool_) device->ParkBuffer(name, dynamic_, std::move(bytes_));
  else if (name) device->GL().DeleteBuffers(1, &name);
  if (unitW_) device->GL().DeleteBuffers(1, &unitW_);
}

sysResult sysGLBufferData::Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) {
  if (!out || locked_ || offset > bytes_.size()) return sysErrInvalidCall;
  // Size 0 means everything from offset to the end.
  if (size == 0) size = static_cast<uint32_t>(bytes_.size()) - offset;
  // Subtracting avoids the 32-bit wrap that offset + size could have, and offset was checked
  // above. In 100 bytes, offset 60 leaves 40, so size 50 is refused.
  if (size > bytes_.size() - offset) return sysErrInvalidCall;
  locked_ = true;
  discard_ = (flags & sysLockDiscard) != 0 && dynamic_;
  // A read-only lock records an empty range, which lets Unlock return without an upload.
  lockOffset_ = (flags & sysLockReadOnly) ? 0 : offset;
  lockSize_ = (flags & sysLockReadOnly) ? 0 : size;
  *out = bytes_.data() + offset;
  return sysOk;
}

sysResult sysGLBufferData::Unlock() {
  if (!locked_) return sysErrInvalidCall;
  locked_ = false;
  if (lockSize_ == 0 && !discard_) return sysOk;
  ++version_;
  const sysGLFunctions& gl = device->GL();
  device->MakeCurrent();
  gl.BindBuffer(GL_ARRAY_BUFFER, name);
  if (discard_) {
    // A fresh store, so the driver need not wait for draws still reading the old one.
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes_.size()), nullptr, GL_DYNAMIC_DRAW);
    // The new store has undefined contents, so all the bytes must be uploaded, not just the locked
    // range.
    lockOffset_ = 0;
    lockSize_ = static_cast<uint32_t>(bytes_.size());
  }
  gl.BufferSubData(GL_ARRAY_BUFFER, lockOffset_, lockSize_, bytes_.data() + lockOffset_);
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  return sysOk;
}

// Returns a buffer in which W, the top two bits of each listed word, is 01 in every vertex, so it
// reads as 1 both as an unsigned integer and as a signed normalized value. For example, 0xFFFFFFFF
// becomes 0x7FFFFFFF. The bytes that Lock exposes stay unedited.
GLuint sysGLBufferData::WithUnitW(uint32_t offset, uint32_t stride, const std::vector<uint32_t>& words) {
  // Only one edited copy is kept, so a change of contents, offset, stride or word list rebuilds
  // it.
  if (unitW_ && unitWVersion_ == version_ && unitWOffset_ == offset && unitWStride_ == stride && unitWWords_ == words) {
    return unitW_;
  }
  std::vector<uint8_t> copy(bytes_.begin(), bytes_.end());
  for (uint32_t word : words) {
    // The 64-bit position cannot wrap, and a word cut off by the end is left alone. With offset 0,
    // word 12, stride 16 and 40 bytes, the words at 12 and 28 are edited and 44 ends the loop.
    for (uint64_t at = static_cast<uint64_t>(offset) + word; at + 4 <= copy.size(); at += stride) {
      uint32_t value;
      std::memcpy(&value, &copy[at], 4);
      value = (value & 0x3FFFFFFFu) | 0x40000000u;
      std::memcpy(&copy[at], &value, 4);
      // With stride 0 the position never advances, so the loop must end after one edit.
      if (stride == 0) break;
    }
  }
  const sysGLFunctions& gl = device->GL();
  if (!unitW_) gl.GenBuffers(1, &unitW_);
  gl.BindBuffer(GL_ARRAY_BUFFER, unitW_);
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(copy.size()), copy.data(), GL_DYNAMIC_DRAW);
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  unitWVersion_ = version_;
  unitWOffset_ = offset;
  unitWStride_ = stride;
  unitWWords_ = words;
  return unitW_;
}

namespace {

bool IsPacked(uint32_t declType) { return declType == sysDeclTypeUDec3 || declType == sysDeclTypeDec3N; }

// The format arguments of glVertexAttribPointer; size 0 marks a type that Apply skips.
struct AttributeFormat {
  GLint size;
  GLenum type;
  GLboolean normalized;
};

AttributeFormat FormatOf(uint32_t declType) {
  switch (declType) {
    case sysDeclTypeFloat1: return {1, GL_FLOAT, GL_FALSE};
    case sysDeclTypeFloat2: return {2, GL_FLOAT, GL_FALSE};
    case sysDeclTypeFloat3: return {3, GL_FLOAT, GL_FALSE};
    case sysDeclTypeFloat4: return {4, GL_FLOAT, GL_FALSE};
    // Bytes B, G, R, A in memory.
    case sysDeclTypeD3DColor: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case sysDeclTypeUByte4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case sysDeclTypeShort2: return {2, GL_SHORT, GL_FALSE};
    case sysDeclTypeShort4: return {4, GL_SHORT, GL_FALSE};
    // Normalized, so byte 255 reaches the shader as 1.0; in UByte4 above it arrives as 255.0.
    case sysDeclTypeUByte4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case sysDeclTypeShort2N: return {2, GL_SHORT, GL_TRUE};
    case sysDeclTypeShort4N: return {4, GL_SHORT, GL_TRUE};
    case sysDeclTypeUShort2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case sysDeclTypeUShort4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    case sysDeclTypeUDec3: return {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE};
    case sysDeclTypeDec3N: return {4, GL_INT_2_10_10_10_REV, GL_TRUE};
    case sysDeclTypeFloat16x2: return {2, GL_HALF_FLOAT, GL_FALSE};
    case sysDeclTypeFloat16x4: return {4, GL_HALF_FLOAT, GL_FALSE};
    default: return {0, 0, GL_FALSE};
  }
}

}  // namespace

uint32_t sysGLVertexDeclaration::Apply(const sysGLFunctions& gl, const sysGLStream* streams, uint32_t streamCount,
                                       const sysVertexInputMap& inputs) const {
  uint32_t enabled = 0;
  for (const sysVertexElement& e : Elements()) {
    const int at = inputs.Location(e.usage, e.usageIndex);
    const AttributeFormat format = FormatOf(e.type);
    // Locations stop at 31 because the returned mask has 32 bits.
    if (at < 0 || at >= 32 || e.stream >= streamCount || format.size == 0) continue;
    const sysGLStream& stream = streams[e.stream];
    if (!stream.buffer) continue;
    GLuint source = stream.buffer->data.name;
    if (IsPacked(e.type)) {
      std::vector<uint32_t> words;
      // Collects the packed words of the whole stream, not just this element's, so that all its
      // packed elements share one cached copy instead of rebuilding it in turn.
      for (const sysVertexElement& other : Elements()) {
        if (other.stream == e.stream && IsPacked(other.type)) words.push_back(other.offset);
      }
      source = stream.buffer->data.WithUnitW(stream.offset, stream.stride, words);
    }
    // glVertexAttribPointer records the buffer bound at this moment. The bind must follow
    // WithUnitW, which can leave the slot empty, and the unbind after the loop does not disturb
    // the attributes.
    gl.BindBuffer(GL_ARRAY_BUFFER, source);
    const uintptr_t offset = static_cast<uintptr_t>(stream.offset) + e.offset;
    gl.VertexAttribPointer(static_cast<GLuint>(at), format.size, format.type, format.normalized,
                           static_cast<GLsizei>(stream.stride), reinterpret_cast<const void*>(offset));
    gl.EnableVertexAttribArray(static_cast<GLuint>(at));
    // Locations 0 and 3, for example, give a mask of 9.
    enabled |= 1u << at;
  }
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  return enabled;
}
