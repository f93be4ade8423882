// Shader objects and occlusion queries of the OpenGL device, shared by its
// shader and draw files.
#pragma once

#include "sys/shader/stage_names.h"
#include "sys/video/gl_adapter.h"

// One stage of a translated or generated program, compiled when created.
class sysGLStage {
 public:
  sysGLStage(const sysGLFunctions& gl, GLuint shader, const sysCompiledShader& code)
      : gl_(gl), shader_(shader), code_(code) {}
  ~sysGLStage() {
    if (shader_) gl_.DeleteShader(shader_);
  }
  GLuint Shader() const { return shader_; }
  const sysCompiledShader& Code() const { return code_; }

 private:
  const sysGLFunctions& gl_;
  GLuint shader_;
  sysCompiledShader code_;
};

class sysGLVertexShader : public sysVertexShader, public sysGLStage {
 public:
  sysGLVertexShader(const sysGLFunctions& gl, GLuint shader, const sysCompiledShader& code)
      : sysGLStage(gl, shader, code) {
    std::string why;
    // The translation placed its inputs by the same map, so it takes them.
    inputs_.Place(code.inputs, &why);
  }
  // Where the program reads each vertex element.
  const sysVertexInputMap& Inputs() const { return inputs_; }

 private:
  sysVertexInputMap inputs_;
};
class sysGLPixelShader : public sysPixelShader, public sysGLStage {
  using sysGLStage::sysGLStage;
};

// A stage object for GLSL text; 0 when the driver refuses it.
GLuint sysCompileGLStage(const sysGLFunctions& gl, GLenum kind, const std::string& text);
