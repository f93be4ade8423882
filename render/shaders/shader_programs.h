// The programs that shader-file fragments name: HLSL programs translated at
// run time, and the fixed-function descriptions (files ending in "QZLS").
// Programs are shared through two caches keyed by path and macros.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/wide_string.h"
#include "sys/shader/hlsl_compiler.h"
#include "sys/video/device_shaders.h"

class qzVideo;
class qzShaderParams;
struct qzShaderVariable;

struct qzShaderMacro {
  qzWideString name;
  qzWideString value;
  bool operator==(const qzShaderMacro& o) const { return name == o.name && value == o.value; }
};

// Per fragment and program kind, the variables a program's inputs were found
// as: null = not looked up yet, MissingShaderVariable() = looked up, absent.
using qzBindingCache = std::vector<const qzShaderVariable*>;
const qzShaderVariable* MissingShaderVariable();

class qzShaderProgram {
 public:
  virtual ~qzShaderProgram();
  qzWideString path;
  std::vector<qzShaderMacro> macros;
  // Fragments that refer to the program.
  int32_t useCount = 0;
};

class qzVertexProgram : public qzShaderProgram {
 public:
  // Binds the program and feeds its inputs from the block's chain; the cache
  // remembers what each input was found as.
  virtual bool Apply(qzShaderParams* block, qzBindingCache& cache) = 0;
  virtual void Dump() const = 0;
};

class qzPixelProgram : public qzShaderProgram {
 public:
  virtual bool Apply(qzShaderParams* block, qzBindingCache& cache) = 0;
  // Tells the textures the program would bind that they are about to be used.
  virtual void Prepare(qzShaderParams* block, qzBindingCache& cache) = 0;
  // The program's path, then per input what the block's chain gives it.
  virtual void Dump(const qzShaderParams* block) const = 0;
};

// One input of an HLSL program: the variable that feeds it and where it goes
// (a byte range of the constant block, or a sampler stage).
struct qzConstantBinding {
  int32_t variableId = -1;
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t type = sysParamFloat;
  // Set once a block's chain lacked the variable and the notice went out: a
  // mesh hands its shader a fresh source (clearing every cache) on each draw,
  // so the cache alone would repeat the notice every frame.
  bool reported = false;
};

class qzHlslVertexProgram : public qzVertexProgram {
 public:
  bool Apply(qzShaderParams* block, qzBindingCache& cache) override;
  void Dump() const override;
  qzVideo* video = nullptr;
  sysCompiledShader compiled;
  std::unique_ptr<sysVertexShader> shader;
  std::vector<qzConstantBinding> bindings;
};

class qzHlslPixelProgram : public qzPixelProgram {
 public:
  bool Apply(qzShaderParams* block, qzBindingCache& cache) override;
  void Prepare(qzShaderParams* block, qzBindingCache& cache) override;
  void Dump(const qzShaderParams* block) const override;
  qzVideo* video = nullptr;
  sysCompiledShader compiled;
  std::unique_ptr<sysPixelShader> shader;
  // The profile the program was asked for after the COMPILE_TARGET rule.
  std::string target;
  std::vector<qzConstantBinding> bindings;
};

// The fixed-function descriptions hold at most this many lights and stages.
constexpr int kFixedLightLimit = 8;
constexpr int kFixedStageLimit = 8;

struct qzFixedLight {
  int32_t type = 0x7FFFFFFF;
  int32_t ambient = -1;
  int32_t diffuse = -1;
  int32_t specular = -1;
  int32_t direction = -1;
};

struct qzFixedVertexStage {
  // -1: no texture matrix (the stage's coordinates pass untransformed).
  int32_t transformId = -1;
  uint32_t coordinateSource = 0;
};

class qzFixedVertexProgram : public qzVertexProgram {
 public:
  bool Apply(qzShaderParams* block, qzBindingCache& cache) override;
  void Dump() const override {}
  qzVideo* video = nullptr;
  std::vector<qzFixedLight> lights;
  bool lighting = false;
  bool fog = false;
  bool specular = false;
  std::vector<qzFixedVertexStage> stages;
};

struct qzFixedPixelStage {
  // -1: the stage reads no texture.
  int32_t textureId = -1;
  uint32_t resultArg = 1;
  uint32_t colorOp = 4;
  uint32_t colorArg[3] = {1, 2, 0};
  uint32_t alphaOp = 4;
  uint32_t alphaArg[3] = {1, 2, 0};
  // Set once a missing texture variable has been reported for the stage.
  bool reported = false;
};

class qzFixedPixelProgram : public qzPixelProgram {
 public:
  bool Apply(qzShaderParams* block, qzBindingCache& cache) override;
  void Prepare(qzShaderParams* block, qzBindingCache& cache) override;
  void Dump(const qzShaderParams*) const override {}
  // Whether the device has the blend stages and texture units it needs.
  bool IsSupported() const;
  qzVideo* video = nullptr;
  float textureFactor[4] = {1, 1, 1, 1};
  std::vector<qzFixedPixelStage> stages;
};

// Fixed-function descriptions from the bytes of a file; the path names the
// file in the log. Malformed XML keeps what came before the error.
void ParseFixedVertexProgram(qzFixedVertexProgram* program, const char* data, size_t size);
void ParseFixedPixelProgram(qzFixedPixelProgram* program, const char* data, size_t size);

// The compile target a program is compiled with: the profile its
// "#define COMPILE_TARGET" line names, lowered to the given profile when that
// is the smaller version; the given profile when the line is absent.
std::string CompileTarget(const std::string& source, const std::string& profile);

// The shared program for a path and macros, made on first use; null when it
// cannot be made. Every successful call adds a use.
qzVertexProgram* GetVertexProgram(qzVideo* video, const qzWideString& path, const std::vector<qzShaderMacro>& macros);
qzPixelProgram* GetPixelProgram(qzVideo* video, const qzWideString& path, const std::vector<qzShaderMacro>& macros);
// Takes a use away; the last one removes the program from its cache.
void ReleaseVertexProgram(qzVertexProgram* program);
void ReleasePixelProgram(qzPixelProgram* program);
// Four floats r, g, b, a as the device's packed colour.
uint32_t PackShaderColour(const float* rgba);

// The folder where HLSL translations are kept between runs (the game gives
// the user's cache folder); empty, the default, translates every program.
void SetShaderTranslationCache(const std::string& folder);

// Forgets the material, lights and texture transforms the fixed-function
// programs last gave the device (a new or reset device holds none of them).
void ResetFixedFunctionCaches();
// Programs in the caches (tests and statistics).
size_t CachedVertexProgramCount();
size_t CachedPixelProgramCount();
