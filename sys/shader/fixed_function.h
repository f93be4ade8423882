// GLSL programs that reproduce Direct3D 9's fixed-function pipeline for the
// state the fixed-function descriptions set: transforms, lights and material,
// linear vertex fog, texture-coordinate generation and transforms, and the
// texture-stage combiners. The OpenGL device generates one pair per distinct
// state and feeds it through the uniforms named here.
#pragma once

#include <cstdint>
#include <string>

// Everything the vertex program depends on. Plain 32-bit fields, compared
// and hashed as bytes.
struct sysFixedVertexKey {
  uint32_t lighting = 0;
  uint32_t specular = 0;  // SPECULARENABLE
  uint32_t fog = 0;       // linear vertex fog
  // What the bound vertex declaration supplies. A POSITIONT position is
  // already on screen: no transform, lighting or vertex fog.
  uint32_t positionT = 0;
  uint32_t hasNormal = 0;
  uint32_t hasDiffuse = 0;
  uint32_t hasSpecular = 0;
  uint32_t texCoordSize[8] = {};  // components of TEXCOORDn, 0 when absent
  // Per light: 0 off, else the Direct3D light type (1 point, 2 spot, 3 directional).
  uint32_t lightTypes[8] = {};
  // Per texture stage: TEXCOORDINDEX (set, and generation in the high half)
  // and TEXTURETRANSFORMFLAGS (coordinate count, 256 = projected).
  uint32_t texCoordIndex[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  uint32_t transformFlags[8] = {};
};

enum : uint32_t {
  sysFixedTextureNone = 0,
  sysFixedTexture2D = 1,
  sysFixedTextureCube = 2,
  sysFixedTextureVolume = 3,
};

struct sysFixedPixelStage {
  uint32_t colorOp = 1;
  uint32_t colorArg[3] = {1, 2, 1};  // ARG0, ARG1, ARG2
  uint32_t alphaOp = 1;
  uint32_t alphaArg[3] = {1, 2, 1};
  uint32_t resultArg = 1;
  uint32_t textureKind = sysFixedTextureNone;
  uint32_t transformFlags = 0;
};

struct sysFixedPixelKey {
  sysFixedPixelStage stages[8];
  uint32_t specular = 0;
  uint32_t fog = 0;
};

std::string sysFixedVertexGlsl(const sysFixedVertexKey& key);
std::string sysFixedPixelGlsl(const sysFixedPixelKey& key);

// Uniforms of the generated programs. Matrices are Direct3D's row-vector
// matrices as they are (16 floats, uploaded untransposed).
namespace sysFixedUniform {
constexpr const char* World = "qz_World";
constexpr const char* View = "qz_View";
constexpr const char* Projection = "qz_Proj";
constexpr const char* TextureMatrix = "qz_TexMatrix";  // [8]
constexpr const char* MaterialDiffuse = "qz_MaterialDiffuse";
constexpr const char* MaterialAmbient = "qz_MaterialAmbient";
constexpr const char* MaterialSpecular = "qz_MaterialSpecular";
constexpr const char* MaterialEmissive = "qz_MaterialEmissive";
constexpr const char* MaterialPower = "qz_MaterialPower";
constexpr const char* Ambient = "qz_Ambient";                    // render state AMBIENT
constexpr const char* LightDiffuse = "qz_LightDiffuse";          // vec4[8]
constexpr const char* LightSpecular = "qz_LightSpecular";        // vec4[8]
constexpr const char* LightAmbient = "qz_LightAmbient";          // vec4[8]
constexpr const char* LightPosition = "qz_LightPosition";        // vec3[8], world space
constexpr const char* LightDirection = "qz_LightDirection";      // vec3[8], world space
constexpr const char* LightAttenuation = "qz_LightAttenuation";  // vec4[8]: a0, a1, a2, range
constexpr const char* LightSpot = "qz_LightSpot";                // vec3[8]: falloff, cos(theta/2), cos(phi/2)
constexpr const char* FogColor = "qz_FogColor";                  // vec4
constexpr const char* FogRange = "qz_FogRange";                  // vec2: start, end
constexpr const char* TextureFactor = "qz_TextureFactor";        // vec4
// vec4: the viewport's x, y, width and height in pixels, for POSITIONT vertices.
constexpr const char* ScreenViewport = "qz_ScreenViewport";
constexpr const char* Texture = "qz_Texture";  // qz_Texture0 .. qz_Texture7
}  // namespace sysFixedUniform
