// The names and locations that tie generated and translated programs to the
// OpenGL device: vertex inputs sit at a location fixed by their Direct3D
// usage, varyings are named after their semantics, and every program carries
// the same few uniforms the device sets (half-pixel offset, alpha test).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/video/device_values.h"  // the sysDeclUsage numbers

// The attribute location of a vertex input of this usage and usage index, the
// same for every program, so a vertex declaration needs no program to bind
// its elements; -1 when the pair has no location.
int sysVertexInputLocation(uint32_t usage, uint32_t usageIndex);

// Where one program reads its vertex inputs. Direct3D 9 declarations name any
// usage with an index up to 15 (a speed trail's axis is NORMAL1), more pairs
// than OpenGL 3.3 guarantees locations (16). An input with a fixed location
// keeps it; any other takes the lowest location none of the program's other
// inputs holds. A program reads at most 16 inputs (vs_1_1 has 16 input
// registers), so they always fit. The translator places a program's inputs
// by it and the draw binds the declaration's elements by it, both working it
// out from the program's input semantics alone.
class sysVertexInputMap {
 public:
  static constexpr uint32_t kUsages = sysDeclUsageSample + 1;
  static constexpr uint32_t kUsageIndices = 16;
  static constexpr int kLocations = 16;

  // The fixed locations, as the generated fixed-function programs read them.
  sysVertexInputMap();
  // A program's inputs, by their canonical semantics in declaration order.
  // False, with why, for a semantic that is no vertex input, one given twice,
  // or more inputs than there are locations.
  bool Place(const std::vector<std::string>& semantics, std::string* why);
  // -1 for a usage the program does not read.
  int Location(uint32_t usage, uint32_t usageIndex) const;

 private:
  int8_t location_[kUsages][kUsageIndices];
};
// Usage and index of a semantic such as "TEXCOORD3", "POSITION" or "COLOR";
// false for a name that is not a vertex-input semantic.
bool sysParseSemantic(const std::string& semantic, uint32_t* usage, uint32_t* usageIndex);
// "TEXCOORD0" for "texcoord", "COLOR1" for "COLOR1": upper case, index written out.
std::string sysCanonicalSemantic(const std::string& semantic);

// Varyings between the two stages are vec4 named after their semantic:
// "qz_v_TEXCOORD0". The fixed-function fog factor is the float "qz_v_FOG".
std::string sysVaryingName(const std::string& canonicalSemantic);

// Uniforms every program the device runs declares.
// vec2: added to clip-space x and y times w, so that pixel centres fall where
// Direct3D 9 puts them (half a pixel right and down of OpenGL's); the value
// for a viewport comes from sysHalfPixelOffset.
constexpr const char* sysHalfPixelUniform = "qz_HalfPixel";
// The clip-space shift for a viewport of width x height pixels (row 0 on top).
// It falls 1/256 pixel short of half a pixel: an edge then never lies exactly
// on a pixel centre, and a primitive covers the pixels Direct3D's top-left
// rule gives it whatever tie rule the rasteriser has.
void sysHalfPixelOffset(int width, int height, float out[2]);
// int: the Direct3D compare function of the alpha test (8 = always passes).
constexpr const char* sysAlphaFuncUniform = "qz_AlphaFunc";
// float: the alpha reference, 0 to 255.
constexpr const char* sysAlphaRefUniform = "qz_AlphaRef";
// GLSL of the function "bool qz_AlphaPasses(float alpha)" that applies the
// alpha test uniforms; fragment programs discard when it returns false.
std::string sysAlphaTestGlsl();

// Uniform blocks of translated HLSL programs; the device keeps one buffer of
// constant registers per stage and binds it at these binding points.
constexpr const char* sysVertexConstantBlock = "qzVertexConstants";
constexpr const char* sysPixelConstantBlock = "qzPixelConstants";
constexpr uint32_t sysVertexConstantBinding = 0;
constexpr uint32_t sysPixelConstantBinding = 1;
