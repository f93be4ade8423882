// A bare OpenGL 3.3 core context on a hidden SDL window, with just enough
// calls to link translated programs and draw one primitive into a small
// framebuffer laid out as the OpenGL device lays out its own (row 0 on top,
// depth 0..1), for the translator and generator tests.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sys/video/gl_device.h"
#include "sys/video/gl_functions.h"

// The device's own table of entry points serves the harness too.
struct GlHarness : sysGLFunctions {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLuint framebuffer = 0;
  GLuint target = 0;
  int width = 0;
  int height = 0;

  // False (with the reason in error) when no OpenGL 3.3 context can be made.
  // A driver name ("llvmpipe", "softpipe") picks Mesa's rasteriser, which
  // is chosen once per process, before the first context.
  bool Open(std::string* error, const char* driver = nullptr) {
    if (driver) setenv("GALLIUM_DRIVER", driver, 1);
    sysKeepGLDriverLoaded();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      *error = SDL_GetError();
      return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window = SDL_CreateWindow("harness", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window) context = SDL_GL_CreateContext(window);
    if (!context) {
      *error = SDL_GetError();
      return false;
    }
    if (!Load()) {
      *error = "an OpenGL entry point is missing";
      return false;
    }
    ClipControl = reinterpret_cast<PFNGLCLIPCONTROLPROC>(SDL_GL_GetProcAddress("glClipControl"));
    if (ClipControl) ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    return true;
  }

  void Close() {
    if (framebuffer) DeleteFramebuffers(1, &framebuffer);
    if (target) DeleteTextures(1, &target);
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Compiles one stage; empty on success, else the driver's log.
  std::string CompileStage(GLenum kind, const std::string& text, GLuint* shader) {
    *shader = CreateShader(kind);
    const char* source = text.c_str();
    ShaderSource(*shader, 1, &source, nullptr);
    CompileShader(*shader);
    GLint ok = 0;
    GetShaderiv(*shader, GL_COMPILE_STATUS, &ok);
    if (ok) return "";
    char log[4096] = {};
    GetShaderInfoLog(*shader, sizeof log, nullptr, log);
    return std::string("compile: ") + log + "\n" + text;
  }

  // Links a vertex and a fragment program; 0 and the logs on failure.
  GLuint Link(const std::string& vertex, const std::string& fragment, std::string* error) {
    GLuint vs = 0, fs = 0;
    *error = CompileStage(GL_VERTEX_SHADER, vertex, &vs);
    if (error->empty()) *error = CompileStage(GL_FRAGMENT_SHADER, fragment, &fs);
    GLuint program = 0;
    if (error->empty()) {
      program = CreateProgram();
      AttachShader(program, vs);
      AttachShader(program, fs);
      LinkProgram(program);
      GLint ok = 0;
      GetProgramiv(program, GL_LINK_STATUS, &ok);
      if (!ok) {
        char log[4096] = {};
        GetProgramInfoLog(program, sizeof log, nullptr, log);
        *error = std::string("link: ") + log;
        DeleteProgram(program);
        program = 0;
      }
    }
    if (vs) DeleteShader(vs);
    if (fs) DeleteShader(fs);
    return program;
  }

  void MakeTarget(int w, int h) {
    width = w;
    height = h;
    GenTextures(1, &target);
    BindTexture(GL_TEXTURE_2D, target);
    TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    GenFramebuffers(1, &framebuffer);
    BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    Viewport(0, 0, w, h);
    ClearColor(0, 0, 0, 0);
    Clear(GL_COLOR_BUFFER_BIT);
  }

  // A w x h BGRA texture from 0xAARRGGBB texels, top row first.
  GLuint MakeTexture(int w, int h, const std::vector<uint32_t>& texels, bool linear) {
    GLuint texture = 0;
    GenTextures(1, &texture);
    BindTexture(GL_TEXTURE_2D, texture);
    TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
  }

  // Draws a triangle list from float attributes: each entry is {location,
  // component count, values for every vertex}.
  struct Attribute {
    GLuint location;
    int components;
    std::vector<float> values;
  };
  void Draw(const std::vector<Attribute>& attributes, int vertexCount) {
    GLuint vao = 0;
    GenVertexArrays(1, &vao);
    BindVertexArray(vao);
    std::vector<GLuint> buffers(attributes.size());
    GenBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    for (size_t i = 0; i < attributes.size(); ++i) {
      BindBuffer(GL_ARRAY_BUFFER, buffers[i]);
      BufferData(GL_ARRAY_BUFFER, attributes[i].values.size() * sizeof(float), attributes[i].values.data(),
                 GL_STATIC_DRAW);
      VertexAttribPointer(attributes[i].location, attributes[i].components, GL_FLOAT, GL_FALSE, 0, nullptr);
      EnableVertexAttribArray(attributes[i].location);
    }
    DrawArrays(GL_TRIANGLES, 0, vertexCount);
    DeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    BindVertexArray(0);
    DeleteVertexArrays(1, &vao);
  }

  // Uploads a uniform block's bytes at a binding point.
  GLuint BindBlock(GLuint program, const char* name, GLuint binding, const void* bytes, size_t size) {
    const GLuint index = GetUniformBlockIndex(program, name);
    if (index == GL_INVALID_INDEX) return 0;
    UniformBlockBinding(program, index, binding);
    GLuint buffer = 0;
    GenBuffers(1, &buffer);
    BindBuffer(GL_UNIFORM_BUFFER, buffer);
    BufferData(GL_UNIFORM_BUFFER, size, bytes, GL_STATIC_DRAW);
    BindBufferBase(GL_UNIFORM_BUFFER, binding, buffer);
    return buffer;
  }

  // The target's pixels as 0xAARRGGBB, top row first.
  std::vector<uint32_t> Read() {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    ReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
};

// Channel c (0 blue, 1 green, 2 red, 3 alpha) of a 0xAARRGGBB pixel.
inline int Channel(uint32_t pixel, int c) { return static_cast<int>((pixel >> (8 * c)) & 0xFF); }

// Tests that share one context per test program run.
class GlHarnessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (gl_) return;
    gl_ = new GlHarness;
    if (!gl_->Open(&error_)) {
      delete gl_;
      gl_ = nullptr;
    }
  }
  void SetUp() override { ASSERT_NE(gl_, nullptr) << "no OpenGL 3.3 context: " << error_; }

  inline static GlHarness* gl_ = nullptr;
  inline static std::string error_;
};
