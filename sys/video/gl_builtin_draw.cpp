// The device's own textured draw, for tests of textures, buffers and
// declarations that need no shader program of the engine's.
#include "sys/video/gl_device.h"
#include "sys/video/gl_resources.h"

namespace {

const char* const kVertexProgram = R"(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 uv;
uniform vec2 viewport;
out vec2 texel;
void main() {
  // Direct3D 9 puts pixel centres on whole coordinates, OpenGL half a pixel on.
  vec2 p = (position.xy + 0.5) / viewport;
  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, position.z, 1.0);
  texel = uv;
}
)";

const char* const kFragmentProgram = R"(#version 330 core
uniform sampler2D image;
in vec2 texel;
out vec4 colour;
void main() { colour = texture(image, texel); }
)";

int BuiltInLocation(uint32_t usage, uint32_t usageIndex) {
  if (usage == sysDeclUsagePositionT && usageIndex == 0) return 0;
  if (usage == sysDeclUsageTexCoord && usageIndex == 0) return 1;
  return -1;
}

GLenum Mode(uint32_t type, uint32_t primitives, GLsizei* count) {
  switch (type) {
    case sysPrimTriangleList: *count = static_cast<GLsizei>(primitives * 3); return GL_TRIANGLES;
    case sysPrimTriangleStrip: *count = static_cast<GLsizei>(primitives + 2); return GL_TRIANGLE_STRIP;
    case sysPrimTriangleFan: *count = static_cast<GLsizei>(primitives + 2); return GL_TRIANGLE_FAN;
    default: *count = 0; return GL_POINTS;
  }
}

GLuint Compile(const sysGLFunctions& gl, GLenum stage, const char* source) {
  GLuint shader = gl.CreateShader(stage);
  gl.ShaderSource(shader, 1, &source, nullptr);
  gl.CompileShader(shader);
  GLint ok = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    gl.DeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

bool sysGLDevice::DrawBuiltIn(uint32_t primitiveType, uint32_t startVertex,
                              uint32_t primitiveCount) {
  GLsizei count = 0;
  const GLenum mode = Mode(primitiveType, primitiveCount, &count);
  if (count == 0 || !declaration_ || !streams_[0].buffer) return false;
  MakeCurrent();
  if (!builtInProgram_) {
    const GLuint vertex = Compile(gl, GL_VERTEX_SHADER, kVertexProgram);
    const GLuint fragment = Compile(gl, GL_FRAGMENT_SHADER, kFragmentProgram);
    if (vertex && fragment) {
      builtInProgram_ = gl.CreateProgram();
      gl.AttachShader(builtInProgram_, vertex);
      gl.AttachShader(builtInProgram_, fragment);
      gl.LinkProgram(builtInProgram_);
    }
    if (vertex) gl.DeleteShader(vertex);
    if (fragment) gl.DeleteShader(fragment);
    GLint linked = 0;
    if (builtInProgram_) gl.GetProgramiv(builtInProgram_, GL_LINK_STATUS, &linked);
    if (!linked) return false;
  }
  gl.UseProgram(builtInProgram_);
  gl.Uniform1i(gl.GetUniformLocation(builtInProgram_, "image"), 0);
  gl.Uniform2f(gl.GetUniformLocation(builtInProgram_, "viewport"),
               static_cast<float>(viewport_.width), static_cast<float>(viewport_.height));
  gl.BindVertexArray(drawVertexArray_);
  for (GLuint at = 0; at < 32; ++at) {
    if (enabledAttributes_ & (1u << at)) gl.DisableVertexAttribArray(at);
  }
  enabledAttributes_ = declaration_->Apply(gl, streams_.get(), sysMaxVertexStreams, BuiltInLocation);
  gl.DrawArrays(mode, static_cast<GLint>(startVertex), count);
  gl.BindVertexArray(0);
  gl.UseProgram(0);
  return gl.GetError() == GL_NO_ERROR;
}

bool sysDrawBuiltIn(sysVideoDevice* device, uint32_t primitiveType, uint32_t startVertex,
                    uint32_t primitiveCount) {
  auto* gl = dynamic_cast<sysGLDevice*>(device);
  return gl && gl->DrawBuiltIn(primitiveType, startVertex, primitiveCount);
}
