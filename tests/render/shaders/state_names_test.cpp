// Every compare, stencil-operation and blend name a shader file may use,
// against the Direct3D 9 number the device is handed for it (D3DCMPFUNC,
// D3DSTENCILOP, D3DBLEND, D3DCULL), written out here from those enumerations rather
// than taken from the parser's tables.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "render/shaders/shader_file.h"

namespace {

// The name goes into the attribute exactly as spelled here, and the number is what the parsed
// field must then hold.
struct StateName {
  const char* name;
  int32_t direct3D;
};

// The numbers all differ, so an attribute the parser ignored, whose field keeps one default, could
// match at most one row and would fail the others.
const StateName kCompares[] = {
    {"Never", 1},   {"Less", 2},     {"Equal", 3},        {"LessEqual", 4},
    {"Greater", 5}, {"NotEqual", 6}, {"GreaterEqual", 7}, {"Always", 8},
};
// "Set" is Direct3D's REPLACE. The Sat forms clamp at the ends of the range, while plain Incr and
// Decr wrap round.
const StateName kStencilOps[] = {
    {"Keep", 1}, {"Zero", 2}, {"Set", 3}, {"IncrSat", 4}, {"DecrSat", 5}, {"Invert", 6}, {"Incr", 7}, {"Decr", 8},
};
// "Zero" is 1 here but 2 among the stencil operations, so each attribute must be tested against
// the table of its own kind.
const StateName kBlends[] = {
    {"Zero", 1},         {"One", 2},           {"SrcColor", 3},         {"InvSrcColor", 4},  {"SrcAlpha", 5},
    {"InvSrcAlpha", 6},  {"DestAlpha", 7},     {"InvDestAlpha", 8},     {"DestColor", 9},    {"InvDestColor", 10},
    {"SrcAlphaSat", 11}, {"BothSrcAlpha", 12}, {"BothInvSrcAlpha", 13}, {"BlendFactor", 14}, {"InvBlendFactor", 15},
};

// The member pointer lets one helper read whichever field an attribute sets; it accepts int32_t
// members only.
struct Attribute {
  const char* name;
  int32_t qzShaderFragment::*field;
};

// The fragment's field the attribute sets, as read from a one-fragment file.
int32_t Parsed(const Attribute& attribute, const std::string& value) {
  // The value is pasted in unescaped, so names must hold no quotes or markup: ZTest and Less give
  // ZTest="Less".
  const std::string text = std::string("<Shader><Style><Technique><Pass><Fragment ") + attribute.name + "=\"" + value +
                           "\"/></Pass></Technique></Style></Shader>";
  qzShaderFile file(nullptr, u"SHADERS\\NAMES.QZS", text.data(), text.size());
  // The postfix operators bind before .*, so attribute.field is looked up first and then applied
  // to the fragment. The number is copied out before the file is destroyed.
  return file.Styles().at(0).techniques.at(0).passes.at(0).fragments.at(0).*attribute.field;
}

template <size_t N>
void ExpectEveryName(const StateName (&names)[N], std::initializer_list<Attribute> attributes) {
  for (const Attribute& attribute : attributes) {
    // Each pair parses a file of its own, so no value carries over from the name before.
    for (const StateName& n : names) {
      EXPECT_EQ(Parsed(attribute, n.name), n.direct3D) << attribute.name << "=" << n.name;
    }
  }
}

TEST(ShaderStateNames, ComparesAreDirect3DCompareFunctions) {
  ExpectEveryName(kCompares, {{"ZTest", &qzShaderFragment::depthTest},
                              {"AlphaTest", &qzShaderFragment::alphaTest},
                              {"StencilTest", &qzShaderFragment::stencilTest},
                              {"StencilTest2", &qzShaderFragment::backStencilTest}});
}

TEST(ShaderStateNames, StencilOperationsAreDirect3DStencilOperations) {
  // Only one attribute is set per file, so a front value stored in the back field would leave the
  // expected field at its default and show up.
  ExpectEveryName(kStencilOps, {{"StencilFail", &qzShaderFragment::stencilFail},
                                {"StencilZFail", &qzShaderFragment::stencilDepthFail},
                                {"StencilPass", &qzShaderFragment::stencilPass},
                                {"StencilFail2", &qzShaderFragment::backStencilFail},
                                {"StencilZFail2", &qzShaderFragment::backStencilDepthFail},
                                {"StencilPass2", &qzShaderFragment::backStencilPass}});
}

TEST(ShaderStateNames, BlendsAreDirect3DBlendFactors) {
  ExpectEveryName(kBlends, {{"SrcBlend", &qzShaderFragment::sourceBlend},
                            {"DestBlend", &qzShaderFragment::destinationBlend},
                            {"SrcBlendAlpha", &qzShaderFragment::alphaSourceBlend},
                            {"DestBlendAlpha", &qzShaderFragment::alphaDestinationBlend}});
}

TEST(ShaderStateNames, CullingNamesAreDirect3DCullModes) {
  const StateName culling[] = {{"None", 1}, {"CW", 2}, {"CCW", 3}};
  ExpectEveryName(culling, {{"Culling", &qzShaderFragment::cullMode}});
}

}  // namespace
