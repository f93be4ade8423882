// The OpenGL device's shader objects: each stage of a translated or
// generated program compiles into a GL shader object when it is created, so
// a program the driver refuses fails at creation, as Direct3D's would. Draw
// calls assemble programs, vertex arrays and state from the vertex buffers
// and declarations, which the resource layer adds to this device; until then
// the device refuses draws and queries rather than pretend to draw.
#include "sys/video/gl_adapter.h"

namespace {

class GLStageShader {
 public:
  GLStageShader(const sysGLFunctions& gl, GLuint shader, const sysCompiledShader& code)
      : gl_(gl), shader_(shader), code_(code) {}
  ~GLStageShader() {
    if (shader_) gl_.DeleteShader(shader_);
  }
  GLuint Shader() const { return shader_; }
  const sysCompiledShader& Code() const { return code_; }

 private:
  const sysGLFunctions& gl_;
  GLuint shader_;
  sysCompiledShader code_;
};

class GLVertexShader : public sysVertexShader, public GLStageShader {
  using GLStageShader::GLStageShader;
};
class GLPixelShader : public sysPixelShader, public GLStageShader {
  using GLStageShader::GLStageShader;
};

GLuint CompileStage(const sysGLFunctions& gl, GLenum kind, const std::string& text) {
  const GLuint shader = gl.CreateShader(kind);
  const char* source = text.c_str();
  gl.ShaderSource(shader, 1, &source, nullptr);
  gl.CompileShader(shader);
  GLint ok = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  gl.DeleteShader(shader);
  return 0;
}

}  // namespace

sysResult sysGLDevice::CreateVertexShader(const sysCompiledShader& code,
                                          std::unique_ptr<sysVertexShader>* out) {
  MakeCurrent();
  const GLuint shader = CompileStage(gl, GL_VERTEX_SHADER, code.glsl);
  if (!shader) return sysErrInvalidCall;
  *out = std::make_unique<GLVertexShader>(gl, shader, code);
  return sysOk;
}

sysResult sysGLDevice::CreatePixelShader(const sysCompiledShader& code,
                                         std::unique_ptr<sysPixelShader>* out) {
  MakeCurrent();
  const GLuint shader = CompileStage(gl, GL_FRAGMENT_SHADER, code.glsl);
  if (!shader) return sysErrInvalidCall;
  *out = std::make_unique<GLPixelShader>(gl, shader, code);
  return sysOk;
}

sysResult sysGLDevice::SetVertexShaderConstants(uint32_t, const void*, uint32_t) { return sysOk; }
sysResult sysGLDevice::SetPixelShaderConstants(uint32_t, const void*, uint32_t) { return sysOk; }
sysResult sysGLDevice::SetTextureStageState(uint32_t, uint32_t, uint32_t) { return sysOk; }
sysResult sysGLDevice::SetTransform(uint32_t, const float*) { return sysOk; }
sysResult sysGLDevice::SetMaterial(const sysMaterial&) { return sysOk; }
sysResult sysGLDevice::SetLight(uint32_t, const sysLight&) { return sysOk; }
sysResult sysGLDevice::LightEnable(uint32_t, bool) { return sysOk; }
sysResult sysGLDevice::SetSoftwareVertexProcessing(bool) { return sysOk; }

sysResult sysGLDevice::ValidateDevice(uint32_t* passes) {
  *passes = 1;
  return sysOk;
}

sysResult sysGLDevice::DrawPrimitive(uint32_t, uint32_t, uint32_t) { return sysErrNotAvailable; }
sysResult sysGLDevice::DrawIndexedPrimitive(uint32_t, int32_t, uint32_t, uint32_t, uint32_t,
                                            uint32_t) {
  return sysErrNotAvailable;
}
sysResult sysGLDevice::DrawPrimitiveUP(uint32_t, uint32_t, const void*, uint32_t) {
  return sysErrNotAvailable;
}
sysResult sysGLDevice::CreateQuery(uint32_t, std::unique_ptr<sysVideoQuery>*) {
  return sysErrNotAvailable;
}
