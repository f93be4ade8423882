// The OpenGL device's draw state: the bound shaders, the constant registers,
// the fixed-function state and the programs linked from them. Shared by the
// gl_shader_draw files only.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sys/shader/fixed_function.h"
#include "sys/video/gl_shaders.h"

constexpr uint32_t kGLVertexConstantBytes = 256 * 16;
constexpr uint32_t kGLPixelConstantBytes = 2048;

// Where a linked program keeps the fixed-function uniforms, looked up once
// when it is linked; -1 for those it does not use. The lights are arrays of
// eight, each set with one call.
struct sysGLFixedUniforms {
  GLint world = -1, view = -1, projection = -1, textureMatrix = -1;
  GLint materialDiffuse = -1, materialAmbient = -1, materialSpecular = -1, materialEmissive = -1, materialPower = -1;
  GLint ambient = -1;
  GLint lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1, lightPosition = -1, lightDirection = -1,
        lightAttenuation = -1, lightSpot = -1;
  GLint fogColour = -1, fogRange = -1, screenViewport = -1, textureFactor = -1;
};

struct sysGLDrawProgram {
  GLuint name = 0;
  bool linked = false;
  GLint halfPixel = -1;
  GLint alphaFunc = -1;
  GLint alphaRef = -1;
  sysGLFixedUniforms fixed;
};

// A render-state float, stored as its bits in a 32-bit state.
inline float sysFloatFromBits(uint32_t bits) {
  float f = 0.0f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

struct sysGLDevice::ShaderState {
  sysGLVertexShader* vertex = nullptr;
  sysGLPixelShader* pixel = nullptr;
  std::vector<uint8_t> vertexConstants = std::vector<uint8_t>(kGLVertexConstantBytes, 0);
  std::vector<uint8_t> pixelConstants = std::vector<uint8_t>(kGLPixelConstantBytes, 0);
  GLuint vertexBuffer = 0;
  GLuint pixelBuffer = 0;
  bool vertexDirty = true;
  bool pixelDirty = true;
  uint32_t stages[8][sysTextureStageStateCount] = {};
  float world[16], view[16], projection[16], texture[8][16];
  sysMaterial material;
  sysLight lights[8];
  bool lightOn[8] = {};
  std::map<std::string, GLuint> fixedVertex;
  std::map<std::string, GLuint> fixedPixel;
  std::map<std::pair<GLuint, GLuint>, sysGLDrawProgram> programs;

  ShaderState();
};
