// Run-time translation of Direct3D 9 style HLSL programs into GLSL 330 for
// the OpenGL device: glslang's HLSL front end (Direct3D 9 compatible mode)
// to SPIR-V, then SPIRV-Cross to GLSL, with the reflection the renderer binds
// its shader variables by. Used by the shader programs of render/shaders.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

enum class sysShaderStage { Vertex, Pixel };

// Parameter types of a constant, as Direct3D's constant tables number them.
enum : uint32_t {
  sysParamFloat = 3,
  sysParamSampler1D = 11,
  sysParamSampler2D = 12,
  sysParamSampler3D = 13,
  sysParamSamplerCube = 14,
};

// One top-level constant (or one element of an array constant) of the
// program's constant block: Direct3D packs constants by HLSL rules, so the
// renderer binds them by byte range, never by register. Arrays come with one
// entry per element, the first named as the array, the others "Name[i]".
struct sysShaderConstant {
  std::string name;
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t type = sysParamFloat;
};

// A sampler and the texture stage it reads.
struct sysShaderSampler {
  std::string name;
  uint32_t stage = 0;
  uint32_t type = sysParamSampler2D;
};

struct sysHlslSource {
  sysShaderStage stage = sysShaderStage::Vertex;
  std::string text;
  // Shown in the compiler's messages.
  std::string fileName;
  std::string entryPoint = "main";
  // Written as "#define name value" lines ahead of the text.
  std::vector<std::pair<std::string, std::string>> macros;
  // Serves "#include" (the name as written, the including file's name);
  // false when the file cannot be had, which fails the compile.
  std::function<bool(const std::string& name, const std::string& includer, std::string* content)> include;
};

struct sysCompiledShader {
  bool ok = false;
  // The compiler's messages; on failure, why.
  std::string log;
  std::string glsl;
  // Bytes the program's constant block spans (0 without constants).
  uint32_t constantBytes = 0;
  std::vector<sysShaderConstant> constants;
  std::vector<sysShaderSampler> samplers;
  // Canonical semantics ("TEXCOORD0") of the stage's inputs and outputs.
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
};

sysCompiledShader sysCompileHlsl(const sysHlslSource& source);
