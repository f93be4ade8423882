// OpenGL vertex and index buffers and vertex declarations.
#include "sys/video/gl_resources.h"


sysGLBufferData::sysGLBufferData(sysGLDevice* device, GLenum target, uint32_t length, bool dynamic)
    : device(device), target(target), bytes_(length), dynamic_(dynamic) {
  const sysGLFunctions& gl = device->GL();
  while (gl.GetError() != GL_NO_ERROR) {
  }
  gl.GenBuffers(1, &name);
  // Index buffers bind to the draw vertex array's element slot, so they are
  // filled through the array-buffer slot, which no vertex array remembers.
  gl.BindBuffer(GL_ARRAY_BUFFER, name);
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(length), nullptr,
                dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  if (gl.GetError() != GL_NO_ERROR && name) {
    gl.DeleteBuffers(1, &name);
    name = 0;
  }
}

sysGLBufferData::~sysGLBufferData() {
  if (!name) return;
  device->MakeCurrent();
  device->GL().DeleteBuffers(1, &name);
}

sysResult sysGLBufferData::Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) {
  if (!out || locked_ || offset > bytes_.size()) return sysErrInvalidCall;
  if (size == 0) size = static_cast<uint32_t>(bytes_.size()) - offset;
  if (size > bytes_.size() - offset) return sysErrInvalidCall;
  locked_ = true;
  discard_ = (flags & sysLockDiscard) != 0 && dynamic_;
  lockOffset_ = (flags & sysLockReadOnly) ? 0 : offset;
  lockSize_ = (flags & sysLockReadOnly) ? 0 : size;
  *out = bytes_.data() + offset;
  return sysOk;
}

sysResult sysGLBufferData::Unlock() {
  if (!locked_) return sysErrInvalidCall;
  locked_ = false;
  if (lockSize_ == 0 && !discard_) return sysOk;
  const sysGLFunctions& gl = device->GL();
  device->MakeCurrent();
  gl.BindBuffer(GL_ARRAY_BUFFER, name);
  if (discard_) {
    // A fresh store, so the driver need not wait for draws still reading the old one.
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes_.size()), nullptr,
                  GL_DYNAMIC_DRAW);
    lockOffset_ = 0;
    lockSize_ = static_cast<uint32_t>(bytes_.size());
  }
  gl.BufferSubData(GL_ARRAY_BUFFER, lockOffset_, lockSize_, bytes_.data() + lockOffset_);
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  return sysOk;
}

namespace {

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

uint32_t sysGLVertexDeclaration::Apply(const sysGLFunctions& gl, const sysGLStream* streams,
                                       uint32_t streamCount,
                                       int (*location)(uint32_t usage, uint32_t usageIndex)) const {
  uint32_t enabled = 0;
  for (const sysVertexElement& e : Elements()) {
    const int at = location(e.usage, e.usageIndex);
    const AttributeFormat format = FormatOf(e.type);
    if (at < 0 || at >= 32 || e.stream >= streamCount || format.size == 0) continue;
    const sysGLStream& stream = streams[e.stream];
    if (!stream.buffer) continue;
    gl.BindBuffer(GL_ARRAY_BUFFER, stream.buffer->data.name);
    const uintptr_t offset = static_cast<uintptr_t>(stream.offset) + e.offset;
    gl.VertexAttribPointer(static_cast<GLuint>(at), format.size, format.type, format.normalized,
                           static_cast<GLsizei>(stream.stride), reinterpret_cast<const void*>(offset));
    gl.EnableVertexAttribArray(static_cast<GLuint>(at));
    enabled |= 1u << at;
  }
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  return enabled;
}
