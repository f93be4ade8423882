// The OpenGL device's shader objects and occlusion queries: each stage of a
// translated program compiles into a GL shader object when it is created, so
// a program the driver refuses fails at creation, as Direct3D's would.
#include "sys/video/gl_shaders.h"

namespace {

// Counts the samples that pass between a begin and an end. The device pointer is borrowed, so the
// device must outlive its queries: even the destructor uses it.
class GLQuery : public sysVideoQuery {
 public:
  GLQuery(sysGLDevice* device, GLuint name) : device_(device), name_(name) {}
  ~GLQuery() override {
    device_->MakeCurrent();
    device_->GL().DeleteQueries(1, &name_);
  }
  // Any flag other than begin ends the query. An end with no begin before it is ignored, since GL
  // treats that as an error.
  sysResult Issue(uint32_t flags) override {
    device_->MakeCurrent();
    if (flags == sysIssueBegin) {
      device_->GL().BeginQuery(GL_SAMPLES_PASSED, name_);
      issued_ = true;
    } else if (issued_) {
      device_->GL().EndQuery(GL_SAMPLES_PASSED);
    }
    return sysOk;
  }
  // Without the flush flag this never waits: it returns sysFalse and leaves pixels unwritten until
  // the result is ready.
  sysResult GetData(uint32_t* pixels, uint32_t flags) override {
    device_->MakeCurrent();
    GLuint available = 0;
    device_->GL().GetQueryObjectuiv(name_, GL_QUERY_RESULT_AVAILABLE, &available);
    // Flushing waits for the result, as a flushed Direct3D query soon has it.
    if (!available && !(flags & sysGetDataFlush)) return sysFalse;
    GLuint result = 0;
    // Asking for the result blocks until the GPU has it.
    device_->GL().GetQueryObjectuiv(name_, GL_QUERY_RESULT, &result);
    *pixels = result;
    return sysOk;
  }

 private:
  sysGLDevice* device_;
  GLuint name_;
  bool issued_ = false;
};

}  // namespace

// Returns 0 when the driver refuses the text, with the failed shader already deleted. The context
// must be current.
GLuint sysCompileGLStage(const sysGLFunctions& gl, GLenum kind, const std::string& text) {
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

// The GL shader is handed to the new object. On failure out is left as it was.
sysResult sysGLDevice::CreateVertexShader(const sysCompiledShader& code, std::unique_ptr<sysVertexShader>* out) {
  MakeCurrent();
  const GLuint shader = sysCompileGLStage(gl, GL_VERTEX_SHADER, code.glsl);
  if (!shader) return sysErrInvalidCall;
  *out = std::make_unique<sysGLVertexShader>(gl, shader, code);
  return sysOk;
}

sysResult sysGLDevice::CreatePixelShader(const sysCompiledShader& code, std::unique_ptr<sysPixelShader>* out) {
  MakeCurrent();
  const GLuint shader = sysCompileGLStage(gl, GL_FRAGMENT_SHADER, code.glsl);
  if (!shader) return sysErrInvalidCall;
  *out = std::make_unique<sysGLPixelShader>(gl, shader, code);
  return sysOk;
}

sysResult sysGLDevice::SetSoftwareVertexProcessing(bool) { return sysOk; }

sysResult sysGLDevice::ValidateDevice(uint32_t* passes) {
  *passes = 1;
  return sysOk;
}

// Occlusion is the only kind offered; other types are refused before any GL call.
sysResult sysGLDevice::CreateQuery(uint32_t type, std::unique_ptr<sysVideoQuery>* out) {
  if (type != sysQueryOcclusion) return sysErrNotAvailable;
  MakeCurrent();
  GLuint name = 0;
  gl.GenQueries(1, &name);
  if (!name) return sysErrNotAvailable;
  *out = std::make_unique<GLQuery>(this, name);
  return sysOk;
}
