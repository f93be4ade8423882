// The OpenGL device's draws: each puts together the program (the bound
// shaders, or the fixed-function stages generated for the current state),
// what the program reads, the vertex attributes at their usage locations and
// the render states Direct3D applies to every draw
// (gl_shader_draw_programs.cpp, _uniforms.cpp, _pipeline.cpp).
#include "sys/video/gl_shader_draw.h"

#include <cstring>

#include "sys/shader/stage_names.h"
#include "sys/video/gl_resources.h"

namespace {

GLenum Mode(uint32_t type, uint32_t primitives, GLsizei* count) {
  switch (type) {
    case sysPrimPointList: *count = static_cast<GLsizei>(primitives); return GL_POINTS;
    case sysPrimLineList: *count = static_cast<GLsizei>(primitives * 2); return GL_LINES;
    case sysPrimLineStrip: *count = static_cast<GLsizei>(primitives + 1); return GL_LINE_STRIP;
    case sysPrimTriangleList: *count = static_cast<GLsizei>(primitives * 3); return GL_TRIANGLES;
    case sysPrimTriangleStrip: *count = static_cast<GLsizei>(primitives + 2); return GL_TRIANGLE_STRIP;
    case sysPrimTriangleFan: *count = static_cast<GLsizei>(primitives + 2); return GL_TRIANGLE_FAN;
    default: *count = 0; return GL_POINTS;
  }
}

}  // namespace

bool sysGLDevice::PrepareDraw() {
  if (!declaration_) return false;
  MakeCurrent();
  ShaderState& s = Shading();
  const GLuint vertexStage = s.vertex ? s.vertex->Shader() : FixedVertexStage(s);
  const GLuint pixelStage = s.pixel ? s.pixel->Shader() : FixedPixelStage(s);
  if (!vertexStage || !pixelStage) return false;
  const sysGLDrawProgram* program = LinkedProgram(s, vertexStage, pixelStage);
  if (!program) return false;
  gl.UseProgram(program->name);
  SetDrawUniforms(*program);
  SetVertexUniforms(s, *program);
  SetPixelUniforms(s, *program);
  gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
  BindVertexAttributes();
  ApplyPipelineState();
  return true;
}

void sysGLDevice::BindVertexAttributes() {
  gl.BindVertexArray(drawVertexArray_);
  for (GLuint at = 0; at < 32; ++at) {
    if (enabledAttributes_ & (1u << at)) gl.DisableVertexAttribArray(at);
  }
  // Generated fixed-function programs read the fixed locations.
  static const sysVertexInputMap fixedInputs;
  const ShaderState& s = Shading();
  enabledAttributes_ =
      declaration_->Apply(gl, streams_.get(), sysMaxVertexStreams, s.vertex ? s.vertex->Inputs() : fixedInputs);
  // Direct3D gives a vertex without colours white diffuse and black specular.
  gl.VertexAttrib4f(4, 1.0f, 1.0f, 1.0f, 1.0f);
  gl.VertexAttrib4f(5, 0.0f, 0.0f, 0.0f, 0.0f);
}

sysResult sysGLDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
  GLsizei count = 0;
  const GLenum mode = Mode(type, primitiveCount, &count);
  if (count == 0) return sysErrInvalidCall;
  if (!PrepareDraw()) return sysErrInvalidCall;
  gl.DrawArrays(mode, static_cast<GLint>(startVertex), count);
  gl.BindVertexArray(0);
  NoteRenderedInto();
  return gl.GetError() == GL_NO_ERROR ? sysOk : sysErrInvalidCall;
}

sysResult sysGLDevice::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t, uint32_t, uint32_t startIndex,
                                            uint32_t primitiveCount) {
  GLsizei count = 0;
  const GLenum mode = Mode(type, primitiveCount, &count);
  if (count == 0 || !indices_) return sysErrInvalidCall;
  const bool wide = indices_->Format() == sysFmtIndex32;
  const uint64_t end = (static_cast<uint64_t>(startIndex) + static_cast<uint64_t>(count)) * (wide ? 4 : 2);
  // Indices past the buffer would read memory that is not the buffer's.
  if (end > indices_->Length()) return sysErrInvalidCall;
  if (!PrepareDraw()) return sysErrInvalidCall;
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->data.name);
  gl.DrawElementsBaseVertex(mode, count, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                            reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * (wide ? 4 : 2)),
                            baseVertex);
  gl.BindVertexArray(0);
  NoteRenderedInto();
  return gl.GetError() == GL_NO_ERROR ? sysOk : sysErrInvalidCall;
}

// Vertices from memory go through a buffer of their own on stream 0, which
// is unbound afterwards, as Direct3D leaves it.
sysResult sysGLDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
  GLsizei count = 0;
  const GLenum mode = Mode(type, primitiveCount, &count);
  if (count == 0 || !vertices || stride == 0 || stride > 1024) return sysErrInvalidCall;
  const uint32_t length = static_cast<uint32_t>(count) * stride;
  MakeCurrent();
  sysGLVertexBuffer scratch(this, length, sysUsageDynamic | sysUsageWriteOnly, sysPoolDefault);
  if (!scratch.data.IsValid()) return sysErrOutOfMemory;
  void* bytes = nullptr;
  if (!sysSucceeded(scratch.Lock(0, length, &bytes, sysLockDiscard))) return sysErrOutOfMemory;
  std::memcpy(bytes, vertices, length);
  scratch.Unlock();
  streams_[0] = sysGLStream{&scratch, 0, stride};
  const bool prepared = PrepareDraw();
  if (prepared) gl.DrawArrays(mode, 0, count);
  gl.BindVertexArray(0);
  streams_[0] = sysGLStream{};
  if (!prepared) return sysErrInvalidCall;
  NoteRenderedInto();
  return gl.GetError() == GL_NO_ERROR ? sysOk : sysErrInvalidCall;
}
