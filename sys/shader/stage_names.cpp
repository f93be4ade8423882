// Vertex-input locations and semantic names shared by the program translator,
// the fixed-function generator and the OpenGL device.
#include "sys/shader/stage_names.h"

#include <cctype>
#include <cstring>

// COLOR0 and COLOR1 take 4 and 5, TEXCOORD0 to TEXCOORD7 take 8 to 15, so TEXCOORD3 is at 11. A
// pair such as NORMAL1 gives -1 and is left for sysVertexInputMap::Place.
int sysVertexInputLocation(uint32_t usage, uint32_t usageIndex) {
  // Sixteen locations, the minimum OpenGL 3.3 guarantees: one per element a
  // model, world or sprite vertex carries.
  switch (usage) {
    case sysDeclUsagePosition:
    case sysDeclUsagePositionT: return usageIndex == 0 ? 0 : -1;
    case sysDeclUsageBlendWeight: return usageIndex == 0 ? 1 : -1;
    case sysDeclUsageBlendIndices: return usageIndex == 0 ? 2 : -1;
    case sysDeclUsageNormal: return usageIndex == 0 ? 3 : -1;
    case sysDeclUsageColor: return usageIndex < 2 ? 4 + static_cast<int>(usageIndex) : -1;
    case sysDeclUsageTangent: return usageIndex == 0 ? 6 : -1;
    case sysDeclUsageBinormal: return usageIndex == 0 ? 7 : -1;
    case sysDeclUsageTexCoord: return usageIndex < 8 ? 8 + static_cast<int>(usageIndex) : -1;
    default: return -1;
  }
}

sysVertexInputMap::sysVertexInputMap() {
  for (uint32_t u = 0; u < kUsages; ++u)
    for (uint32_t i = 0; i < kUsageIndices; ++i) location_[u][i] = static_cast<int8_t>(sysVertexInputLocation(u, i));
}

namespace {
// An input without a fixed location, while the fixed ones are placed.
constexpr int8_t kPlaceLater = -2;
}  // namespace

// Works in two passes: inputs with a fixed location claim it first, then the rest fill the gaps.
// For NORMAL1, POSITION0, TEXCOORD0 the fixed ones take 0 and 8, and NORMAL1 gets 1. After a false
// return the table is only partly filled and should not be read.
bool sysVertexInputMap::Place(const std::vector<std::string>& semantics, std::string* why) {
  // Drops the constructor's defaults or an earlier program's placement, so that Location answers
  // -1 for whatever this program does not read.
  for (auto& row : location_)
    for (int8_t& at : row) at = -1;
  struct Input {
    uint32_t usage, index;
  };
  std::vector<Input> inputs;
  bool taken[kLocations] = {};
  for (const std::string& semantic : semantics) {
    Input in{};
    // The range checks guard the table indexing below, and also catch the index 1000 that
    // SplitIndex gives for overlong numbers.
    if (!sysParseSemantic(semantic, &in.usage, &in.index) || in.usage >= kUsages || in.index >= kUsageIndices) {
      *why = "vertex input " + semantic + " is not supported";
      return false;
    }
    const int fixed = sysVertexInputLocation(in.usage, in.index);
    // POSITIONT shares POSITION's location.
    const bool twice = fixed >= 0 ? taken[fixed] : location_[in.usage][in.index] == kPlaceLater;
    if (twice) {
      *why = "vertex input " + semantic + " is read twice";
      return false;
    }
    inputs.push_back(in);
    if (fixed >= 0) taken[fixed] = true;
    // The mark does two jobs: it tells the second pass what is still to be placed, and the
    // duplicate check that this pair was already seen.
    location_[in.usage][in.index] = static_cast<int8_t>(fixed >= 0 ? fixed : kPlaceLater);
  }
  // Must come before the second pass: with at most 16 inputs, each holding one location, the
  // search for a free one cannot run past the end of taken.
  if (inputs.size() > static_cast<size_t>(kLocations)) {
    *why = "more than " + std::to_string(kLocations) + " vertex inputs";
    return false;
  }
  // The others, in the order the program declares them.
  int next = 0;
  // next never has to move back, because locations are only taken here, never released.
  for (const Input& in : inputs) {
    if (location_[in.usage][in.index] != kPlaceLater) continue;
    while (taken[next]) ++next;
    location_[in.usage][in.index] = static_cast<int8_t>(next);
    taken[next] = true;
  }
  return true;
}

int sysVertexInputMap::Location(uint32_t usage, uint32_t usageIndex) const {
  return usage < kUsages && usageIndex < kUsageIndices ? location_[usage][usageIndex] : -1;
}

void sysHalfPixelOffset(int width, int height, float out[2]) {
  // Two clip-space units span the viewport; 127/256 pixel lies on the
  // rasteriser's sub-pixel grid.
  const float shift = 2.0f * 127.0f / 256.0f;
  // The shift is 0.9921875 clip units divided by the size, about 0.00155 for a width of 640. It is
  // negative in y because clip space points up while pixel rows run down. An empty viewport gives
  // 0 instead of dividing by zero.
  out[0] = width > 0 ? shift / static_cast<float>(width) : 0.0f;
  out[1] = height > 0 ? -shift / static_cast<float>(height) : 0.0f;
}

// Alpha is rounded to a whole number before comparing: 0.5 gives floor(127.5 + 0.5) = 128, which
// passes function 7 against a reference of 128. Function 8 falls to the default, which passes. The
// caller must declare both uniforms ahead of this text.
std::string sysAlphaTestGlsl() {
  // Direct3D compares the 8-bit alpha with the reference.
  return std::string("bool qz_AlphaPasses(float alpha)\n{\n") +
         "    float a = floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);\n" + "    float r = " + sysAlphaRefUniform +
         ";\n" + "    switch (" + sysAlphaFuncUniform + ") {\n" +
         "    case 1: return false;\n    case 2: return a < r;\n    case 3: return a == r;\n" +
         "    case 4: return a <= r;\n    case 5: return a > r;\n    case 6: return a != r;\n" +
         "    case 7: return a >= r;\n    default: return true;\n    }\n}\n";
}

namespace {
struct SemanticName {
  const char* name;
  uint32_t usage;
};
// Longer names first where one begins another (POSITIONT, POSITION).
const SemanticName kSemantics[] = {
    {"POSITIONT", sysDeclUsagePositionT},
    {"POSITION", sysDeclUsagePosition},
    {"SV_POSITION", sysDeclUsagePosition},
    {"BLENDWEIGHT", sysDeclUsageBlendWeight},
    {"BLENDINDICES", sysDeclUsageBlendIndices},
    {"NORMAL", sysDeclUsageNormal},
    {"PSIZE", sysDeclUsagePSize},
    {"TEXCOORD", sysDeclUsageTexCoord},
    {"TANGENT", sysDeclUsageTangent},
    {"BINORMAL", sysDeclUsageBinormal},
    {"TESSFACTOR", sysDeclUsageTessFactor},
    {"COLOR", sysDeclUsageColor},
    {"FOG", sysDeclUsageFog},
    {"DEPTH", sysDeclUsageDepth},
};

std::string Upper(const std::string& s) {
  std::string out = s;
  // toupper is undefined for negative values, so a char goes through unsigned char first.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Splits "TEXCOORD12" into "TEXCOORD" and 12; no digits give index 0.
void SplitIndex(const std::string& upper, std::string* base, uint32_t* index) {
  size_t end = upper.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(upper[end - 1]))) --end;
  *base = upper.substr(0, end);
  *index = 0;
  // Semantic indices are small; more digits than that name no input.
  if (upper.size() - end > 3) {
    *index = 1000;
    return;
  }
  // At most three digits get here, so the sum cannot overflow: "12" gives 1, then 1 * 10 + 2 = 12.
  for (size_t i = end; i < upper.size(); ++i) *index = *index * 10 + (upper[i] - '0');
}
}  // namespace

// Case does not matter, and a missing index reads as 0. usageIndex is written even when the result
// is false; usage only on a match.
bool sysParseSemantic(const std::string& semantic, uint32_t* usage, uint32_t* usageIndex) {
  std::string base;
  SplitIndex(Upper(semantic), &base, usageIndex);
  for (const SemanticName& s : kSemantics) {
    // The whole base has to match, so "POSITIONT" is not taken for "POSITION" with something left
    // over.
    if (base == s.name) {
      *usage = s.usage;
      return true;
    }
  }
  return false;
}

// "sv_target" becomes "COLOR0" and "Texcoord2" becomes "TEXCOORD2". Digits are kept as written.
std::string sysCanonicalSemantic(const std::string& semantic) {
  const std::string upper = Upper(semantic);
  size_t end = upper.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(upper[end - 1]))) --end;
  std::string base = upper.substr(0, end);
  // The newer system-value names are folded into the Direct3D 9 ones, so both spellings link and
  // are placed alike.
  if (base == "SV_POSITION") base = "POSITION";
  if (base == "SV_TARGET") base = "COLOR";
  return base + (end == upper.size() ? std::string("0") : upper.substr(end));
}

// Both stages build the name from the canonical semantic, so equal semantics give equal names and
// OpenGL links them.
std::string sysVaryingName(const std::string& canonicalSemantic) { return "qz_v_" + canonicalSemantic; }
