// What the Direct3D 9 shaped device offers shaders and draw calls: shader
// objects made from translated programs, constant registers by byte range,
// sampler and texture-stage states, the fixed-function transforms, material
// and lights, occlusion queries, and the draw calls (sampler states are in
// device_values.h). The numbers are
// Direct3D 9's.
#pragma once

#include <cstdint>
#include <vector>

#include "sys/shader/hlsl_compiler.h"
#include "sys/video/device_values.h"

// Shader objects of a device; each implementation derives its own.
class sysVertexShader {
 public:
  virtual ~sysVertexShader();
};
class sysPixelShader {
 public:
  virtual ~sysPixelShader();
};

// An occlusion query of a device.
class sysVideoQuery {
 public:
  virtual ~sysVideoQuery();
  // sysIssueBegin or sysIssueEnd.
  virtual sysResult Issue(uint32_t flags) = 0;
  // sysOk with the visible pixel count when the result is there, sysFalse
  // while it is not; sysGetDataFlush asks the device to hurry.
  virtual sysResult GetData(uint32_t* pixels, uint32_t flags) = 0;
};

constexpr sysResult sysFalse = 1;
enum : uint32_t {
  sysIssueEnd = 1,
  sysIssueBegin = 2,
  sysGetDataFlush = 1,
};

// Texture-stage states (D3DTEXTURESTAGESTATETYPE) and their values.
enum : uint32_t {
  sysTssColorOp = 1,
  sysTssColorArg1 = 2,
  sysTssColorArg2 = 3,
  sysTssAlphaOp = 4,
  sysTssAlphaArg1 = 5,
  sysTssAlphaArg2 = 6,
  sysTssTexCoordIndex = 11,
  sysTssTextureTransformFlags = 24,
  sysTssColorArg0 = 26,
  sysTssAlphaArg0 = 27,
  sysTssResultArg = 28,
  sysTextureStageStateCount = 32,
  sysTopDisable = 1,
  sysTopSelectArg1 = 2,
  sysTopModulate = 4,
  sysTaDiffuse = 0,
  sysTaCurrent = 1,
  sysTaTexture = 2,
};

// Transform states (D3DTRANSFORMSTATETYPE).
enum : uint32_t {
  sysTsView = 2,
  sysTsProjection = 3,
  sysTsTexture0 = 16,
  sysTsWorld = 256,
};

// Light types (D3DLIGHTTYPE).
enum : uint32_t {
  sysLightPoint = 1,
  sysLightSpot = 2,
  sysLightDirectional = 3,
};

struct sysColourValue {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

struct sysMaterial {
  sysColourValue diffuse;
  sysColourValue ambient;
  sysColourValue specular;
  sysColourValue emissive;
  float power = 0.0f;
};

struct sysLight {
  uint32_t type = 0;
  sysColourValue diffuse;
  sysColourValue specular;
  sysColourValue ambient;
  float position[3] = {0, 0, 0};
  float direction[3] = {0, 0, 0};
  float range = 0.0f;
  float falloff = 0.0f;
  float attenuation0 = 0.0f;
  float attenuation1 = 0.0f;
  float attenuation2 = 0.0f;
  float theta = 0.0f;
  float phi = 0.0f;
};

// The render states a new or reset Direct3D 9 device starts with (depth test
// on, as with an automatic depth buffer), indexed by state number.
std::vector<uint32_t> sysDefaultRenderStates();

// Render states the fixed-function program sets besides device_values.h's.
enum : uint32_t {
  sysRsFogVertexModeLinear = 3,
};
