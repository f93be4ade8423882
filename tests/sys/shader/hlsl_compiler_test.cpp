#include "sys/shader/hlsl_compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <set>

#include "sys/shader/stage_names.h"
#include "tests/sys/shader/gl_harness.h"

namespace {

// Direct3D 9 habits all at once: a returned structure with a POSITION member,
// row-vector mul, an array of light constants, a define and an include, and
// a pixel stage that reads a narrower TEXCOORD0 than the vertex stage writes.
const char* kVertex = R"(
#include "common.h"
float4x4 World;
float4 Lights[3];
float Scale;
struct VS_OUT {
  float4 Pos : POSITION;
  float4 Tex : TEXCOORD0;
  float4 Col : COLOR0;
};
VS_OUT main(float4 pos : POSITION, float2 uv : TEXCOORD0) {
  VS_OUT o;
  o.Pos = mul(pos, World);
  o.Tex = float4(uv, 0, 1);
  o.Col = Lights[1] * Scale + BIAS;
  return o;
}
)";

const char* kPixel = R"(
sampler2D DiffuseMap;
samplerCUBE Env : register(s3);
float4 Tint;
float4 main(float2 uv : TEXCOORD0, float4 c : COLOR0) : COLOR {
#ifdef NO_ENV
  return tex2D(DiffuseMap, uv) * c * Tint;
#else
  return tex2D(DiffuseMap, uv) * c * Tint + texCUBE(Env, float3(uv, 1)) * 0;
#endif
}
)";

sysHlslSource Source(sysShaderStage stage, const char* text, const char* name) {
  sysHlslSource source;
  source.stage = stage;
  source.text = text;
  source.fileName = name;
  source.include = [](const std::string& file, const std::string&, std::string* content) {
    if (file != "common.h") return false;
    *content = "#define BIAS float4(0, 0, 0, 0)\n";
    return true;
  };
  return source;
}

using HlslCompilerTest = GlHarnessTest;

// Pixel stage that just outputs a colour constant, to test vertex programs alone.
const char* kFlatPixel = R"(
float4 Colour;
float4 main() : COLOR { return Colour; }
)";

}  // namespace

TEST_F(HlslCompilerTest, ReflectsConstantsSamplersAndSemanticsAndLinks) {
  const sysCompiledShader vs = sysCompileHlsl(Source(sysShaderStage::Vertex, kVertex, "test.vsh"));
  const sysCompiledShader ps = sysCompileHlsl(Source(sysShaderStage::Pixel, kPixel, "test.psh"));
  ASSERT_TRUE(vs.ok) << vs.log;
  ASSERT_TRUE(ps.ok) << ps.log;

  // Arrays bind element by element; constants by byte range.
  std::map<std::string, std::pair<uint32_t, uint32_t>> constants;
  for (const auto& c : vs.constants) constants[c.name] = {c.offset, c.size};
  const std::map<std::string, std::pair<uint32_t, uint32_t>> expected = {
      {"World", {0, 64}}, {"Lights", {64, 16}}, {"Lights[1]", {80, 16}}, {"Lights[2]", {96, 16}}, {"Scale", {112, 4}},
  };
  EXPECT_EQ(constants, expected);
  EXPECT_EQ(vs.constantBytes, 116u);

  ASSERT_EQ(ps.samplers.size(), 2u);
  EXPECT_EQ(ps.samplers[0].name, "DiffuseMap");
  EXPECT_EQ(ps.samplers[0].stage, 0u);
  EXPECT_EQ(ps.samplers[0].type, uint32_t{sysParamSampler2D});
  EXPECT_EQ(ps.samplers[1].name, "Env");
  EXPECT_EQ(ps.samplers[1].stage, 3u);
  EXPECT_EQ(ps.samplers[1].type, uint32_t{sysParamSamplerCube});

  EXPECT_EQ(vs.inputs, (std::vector<std::string>{"POSITION0", "TEXCOORD0"}));
  EXPECT_EQ(ps.inputs, (std::vector<std::string>{"TEXCOORD0", "COLOR0"}));

  std::string error;
  const GLuint program = gl_->Link(vs.glsl, ps.glsl, &error);
  ASSERT_NE(program, 0u) << error;
  EXPECT_NE(gl_->GetUniformBlockIndex(program, sysVertexConstantBlock), GL_INVALID_INDEX);
  EXPECT_NE(gl_->GetUniformBlockIndex(program, sysPixelConstantBlock), GL_INVALID_INDEX);
  EXPECT_GE(gl_->GetUniformLocation(program, sysHalfPixelUniform), 0);
  gl_->DeleteProgram(program);
}

// Sampler stages count samplers only, in declaration order around the ones
// given a register, whatever constants come before them.
TEST_F(HlslCompilerTest, SamplersTakeTheStagesDirect3DGivesThem) {
  const struct {
    const char* declarations;
    std::vector<std::pair<std::string, uint32_t>> stages;
  } cases[] = {
      {"float4 Tint; sampler2D A;", {{"A", 0}}},
      {"float4 Tint; sampler2D A; float4 More; sampler2D B;", {{"A", 0}, {"B", 1}}},
      {"sampler2D A; float4 Tint; sampler2D B : register(s0);", {{"A", 1}, {"B", 0}}},
  };
  for (const auto& c : cases) {
    std::string text = std::string(c.declarations) +
                       "\nfloat4 main(float2 uv : TEXCOORD0) : COLOR {\n"
                       "  return tex2D(A, uv)";
    if (c.stages.size() > 1) text += " + tex2D(B, uv)";
    if (text.find("Tint") != std::string::npos) text += " * Tint";
    text += ";\n}\n";
    const sysCompiledShader ps = sysCompileHlsl(Source(sysShaderStage::Pixel, text.c_str(), "stages.psh"));
    ASSERT_TRUE(ps.ok) << ps.log;
    std::vector<std::pair<std::string, uint32_t>> got;
    for (const sysShaderSampler& sampler : ps.samplers) got.emplace_back(sampler.name, sampler.stage);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.stages) << c.declarations;
  }
}

TEST_F(HlslCompilerTest, MacrosReachThePreprocessor) {
  sysHlslSource source = Source(sysShaderStage::Pixel, kPixel, "test.psh");
  source.macros = {{"NO_ENV", "1"}};
  const sysCompiledShader ps = sysCompileHlsl(source);
  ASSERT_TRUE(ps.ok) << ps.log;
  ASSERT_EQ(ps.samplers.size(), 1u) << "the define removed the cube lookup";
}

TEST_F(HlslCompilerTest, FailuresCarryTheCompilerText) {
  struct Case {
    const char* what;
    sysShaderStage stage;
    const char* text;
    const char* logHas;
  };
  const Case cases[] = {
      {"syntax", sysShaderStage::Pixel, "float4 main() : COLOR { return 1 }\n", "broken.fx"},
      {"missing include", sysShaderStage::Pixel, "#include \"absent.h\"\nfloat4 main() : COLOR { return 1; }\n",
       "absent.h"},
      {"separate texture objects", sysShaderStage::Pixel,
       "Texture2D t; SamplerState s;\nfloat4 main(float2 uv : TEXCOORD0) : COLOR { return t.Sample(s, uv); }\n",
       "sampler2D"},
      {"vertex input past Direct3D's usage indices", sysShaderStage::Vertex,
       "float4 main(float4 p : TEXCOORD16) : POSITION { return p; }\n", "TEXCOORD16"},
      {"more vertex inputs than input registers", sysShaderStage::Vertex,
       "float4 main(float4 a : TEXCOORD0, float4 b : TEXCOORD1, float4 c : TEXCOORD2, float4 d : TEXCOORD3,\n"
       "  float4 e : TEXCOORD4, float4 f : TEXCOORD5, float4 g : TEXCOORD6, float4 h : TEXCOORD7,\n"
       "  float4 i : TEXCOORD8, float4 j : TEXCOORD9, float4 k : TEXCOORD10, float4 l : TEXCOORD11,\n"
       "  float4 m : NORMAL0, float4 n : NORMAL1, float4 o : NORMAL2, float4 p : POSITION0,\n"
       "  float4 q : COLOR0) : POSITION {\n"
       "  return a + b + c + d + e + f + g + h + i + j + k + l + m + n + o + p + q; }\n",
       "more than 16 vertex inputs"},
  };
  for (const Case& c : cases) {
    const sysCompiledShader out = sysCompileHlsl(Source(c.stage, c.text, "broken.fx"));
    EXPECT_FALSE(out.ok) << c.what;
    EXPECT_NE(out.log.find(c.logHas), std::string::npos) << c.what << ": " << out.log;
  }
}

// The matrix a renderer stores is the transpose of the row-vector matrix
// (its rows are the constant registers); mul(pos, World) must then place the
// geometry where GLM, as an independent oracle, puts it.
TEST_F(HlslCompilerTest, RowVectorMatricesFromTransposedUploads) {
  const sysCompiledShader vs = sysCompileHlsl(Source(sysShaderStage::Vertex, R"(
float4x4 World;
float4 main(float4 pos : POSITION) : POSITION { return mul(pos, World); }
)",
                                                     "move.vsh"));
  const sysCompiledShader ps = sysCompileHlsl(Source(sysShaderStage::Pixel, kFlatPixel, "flat.psh"));
  ASSERT_TRUE(vs.ok && ps.ok) << vs.log << ps.log;
  std::string error;
  const GLuint program = gl_->Link(vs.glsl, ps.glsl, &error);
  ASSERT_NE(program, 0u) << error;

  // Scale x by 0.5 then move right by 0.5: the unit quad covers x 0..1 of the
  // clip space, the right half of an 8 x 2 target.
  const glm::mat4 transform = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.0f, 0.0f)) *
                              glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 1.0f, 1.0f));
  const glm::vec4 probe = transform * glm::vec4(1, 1, 0, 1);
  ASSERT_FLOAT_EQ(probe.x, 1.0f);
  const glm::mat4 stored = glm::transpose(transform);
  gl_->MakeTarget(8, 2);
  gl_->UseProgram(program);
  const GLuint vb =
      gl_->BindBlock(program, sysVertexConstantBlock, sysVertexConstantBinding, glm::value_ptr(stored), 64);
  const float colour[4] = {1, 0, 0, 1};
  const GLuint pb = gl_->BindBlock(program, sysPixelConstantBlock, sysPixelConstantBinding, colour, 16);
  gl_->Uniform1i(gl_->GetUniformLocation(program, sysAlphaFuncUniform), 8);
  gl_->Draw({{0, 4, {-1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1, -1, -1, 0, 1, 1, 1, 0, 1, -1, 1, 0, 1}}}, 6);
  const std::vector<uint32_t> pixels = gl_->Read();
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(pixels[x], x < 4 ? 0u : 0xFFFF0000u) << "column " << x;
  }
  gl_->DeleteBuffers(1, &vb);
  gl_->DeleteBuffers(1, &pb);
  gl_->DeleteProgram(program);
}

// Direct3D 9 puts pixel centres on integer coordinates: a quad over the whole
// target with texture coordinates 0..1 and linear filtering samples each
// pixel half a texel up and left of the texel centre, so pixel i mixes texels
// i - 1 and i equally (OpenGL alone would hit texel i exactly), and the quad
// still covers every pixel, edge rows and columns included.
TEST_F(HlslCompilerTest, HalfPixelOffsetMatchesDirect3D9Sampling) {
  const sysCompiledShader vs = sysCompileHlsl(Source(sysShaderStage::Vertex, R"(
void main(float4 pos : POSITION, float2 uv : TEXCOORD0, out float4 oPos : POSITION, out float2 oUv : TEXCOORD0) {
  oPos = pos; oUv = uv;
}
)",
                                                     "quad.vsh"));
  const sysCompiledShader ps = sysCompileHlsl(Source(sysShaderStage::Pixel, R"(
sampler2D Map;
float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(Map, uv); }
)",
                                                     "quad.psh"));
  ASSERT_TRUE(vs.ok && ps.ok) << vs.log << ps.log;
  std::string error;
  const GLuint program = gl_->Link(vs.glsl, ps.glsl, &error);
  ASSERT_NE(program, 0u) << error;

  gl_->MakeTarget(4, 4);
  // Texel (x, y): red 0, 80, 160, 240 across, green the same down.
  std::vector<uint32_t> texels;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) texels.push_back(0xFF000000u | (x * 80u) << 16 | (y * 80u) << 8);
  const GLuint texture = gl_->MakeTexture(4, 4, texels, true);
  gl_->UseProgram(program);
  gl_->Uniform1i(gl_->GetUniformLocation(program, "Map"), 0);
  float shift[2];
  sysHalfPixelOffset(4, 4, shift);
  gl_->Uniform2f(gl_->GetUniformLocation(program, sysHalfPixelUniform), shift[0], shift[1]);
  gl_->Uniform1i(gl_->GetUniformLocation(program, sysAlphaFuncUniform), 8);
  // Clip-space y = 1 is the top row, where v = 0 is.
  gl_->Draw({{0, 4, {-1, 1, 0, 1, 1, 1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, -1, 0, 1, -1, -1, 0, 1}},
             {8, 2, {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1}}},
            6);
  const std::vector<uint32_t> pixels = gl_->Read();
  const int expected[4] = {0, 40, 120, 200};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_NEAR(Channel(pixels[y * 4 + x], 2), expected[x], 2) << x << "," << y;
      EXPECT_NEAR(Channel(pixels[y * 4 + x], 1), expected[y], 2) << x << "," << y;
    }
  }
  gl_->DeleteTextures(1, &texture);
  gl_->DeleteProgram(program);
}

TEST_F(HlslCompilerTest, AlphaTestDiscardsByDirect3DCompare) {
  const sysCompiledShader vs = sysCompileHlsl(Source(sysShaderStage::Vertex, R"(
float4 main(float4 pos : POSITION) : POSITION { return pos; }
)",
                                                     "pos.vsh"));
  const sysCompiledShader ps = sysCompileHlsl(Source(sysShaderStage::Pixel, kFlatPixel, "flat.psh"));
  ASSERT_TRUE(vs.ok && ps.ok) << vs.log << ps.log;
  std::string error;
  const GLuint program = gl_->Link(vs.glsl, ps.glsl, &error);
  ASSERT_NE(program, 0u) << error;
  // Alpha 0.5 is 128 of 255 (rounded).
  const float colour[4] = {0, 1, 0, 0.5f};
  struct Case {
    int func;
    float ref;
    bool drawn;
  };
  const Case cases[] = {
      {8, 255, true},  {1, 0, false},  {5, 127, true}, {5, 128, false}, {3, 128, true},
      {6, 128, false}, {2, 129, true}, {4, 128, true}, {7, 129, false},
  };
  gl_->UseProgram(program);
  const GLuint pb = gl_->BindBlock(program, sysPixelConstantBlock, sysPixelConstantBinding, colour, 16);
  for (const Case& c : cases) {
    gl_->MakeTarget(2, 2);
    gl_->Uniform1i(gl_->GetUniformLocation(program, sysAlphaFuncUniform), c.func);
    gl_->Uniform1f(gl_->GetUniformLocation(program, sysAlphaRefUniform), c.ref);
    gl_->Draw({{0, 4, {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1}}}, 3);
    EXPECT_EQ(gl_->Read()[0] != 0, c.drawn) << "func " << c.func << " ref " << c.ref;
  }
  gl_->DeleteBuffers(1, &pb);
  gl_->DeleteProgram(program);
}

TEST(StageNames, SemanticsAndLocations) {
  struct Case {
    const char* semantic;
    const char* canonical;
    int location;
  };
  const Case cases[] = {
      {"POSITION", "POSITION0", 0},
      {"normal", "NORMAL0", 3},
      {"COLOR", "COLOR0", 4},
      {"COLOR1", "COLOR1", 5},
      {"TEXCOORD7", "TEXCOORD7", 15},
      {"TEXCOORD8", "TEXCOORD8", -1},
      {"BLENDWEIGHT", "BLENDWEIGHT0", 1},
      {"TANGENT", "TANGENT0", 6},
      {"PSIZE", "PSIZE0", -1},
      {"TEXCOORD99999", "TEXCOORD99999", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sysCanonicalSemantic(c.semantic), c.canonical);
    uint32_t usage = 0, index = 0;
    ASSERT_TRUE(sysParseSemantic(c.semantic, &usage, &index)) << c.semantic;
    EXPECT_EQ(sysVertexInputLocation(usage, index), c.location) << c.semantic;
  }
  uint32_t usage = 0, index = 0;
  EXPECT_FALSE(sysParseSemantic("WOBBLE", &usage, &index));
  // Every location 0..15 belongs to exactly one input.
  std::map<int, int> seen;
  for (uint32_t u = 0; u <= sysDeclUsageSample; ++u)
    for (uint32_t i = 0; i < 16; ++i)
      if (u != sysDeclUsagePositionT && sysVertexInputLocation(u, i) >= 0) ++seen[sysVertexInputLocation(u, i)];
  EXPECT_EQ(seen.size(), 16u);
  for (const auto& s : seen) EXPECT_EQ(s.second, 1) << "location " << s.first;
}

// A program's inputs keep their fixed locations; the ones Direct3D declares
// beyond them (a speed trail's axis is NORMAL1) take the locations the
// program leaves free, in the order it reads them. Those inputs were once
// refused, and the trail never drew.
TEST(StageNames, InputsWithoutAFixedLocationTakeOnesTheProgramLeavesFree) {
  struct Case {
    std::vector<std::string> inputs;
    std::vector<int> locations;  // of the inputs, in order; empty when refused
  };
  const Case cases[] = {
      {{"POSITION0", "NORMAL0", "NORMAL1", "TEXCOORD0", "TEXCOORD1", "TEXCOORD2"}, {0, 3, 1, 8, 9, 10}},
      {{"TEXCOORD9", "BLENDWEIGHT0", "COLOR2", "NORMAL15"}, {0, 1, 2, 3}},
      {{"NORMAL1", "POSITION0", "BLENDWEIGHT0", "BLENDINDICES0"}, {3, 0, 1, 2}},
      {{"NORMAL16"}, {}},
      {{"POSITION0", "POSITIONT0"}, {}},
      {{"NORMAL1", "NORMAL1"}, {}},
      {{"WOBBLE0"}, {}},
  };
  for (const Case& c : cases) {
    sysVertexInputMap map;
    std::string why;
    const bool placed = map.Place(c.inputs, &why);
    EXPECT_EQ(placed, !c.locations.empty()) << c.inputs[0] << " " << why;
    if (!placed) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    for (size_t i = 0; i < c.inputs.size(); ++i) {
      uint32_t usage = 0, index = 0;
      ASSERT_TRUE(sysParseSemantic(c.inputs[i], &usage, &index));
      EXPECT_EQ(map.Location(usage, index), c.locations[i]) << c.inputs[i];
    }
    EXPECT_EQ(map.Location(sysDeclUsageTangent, 0), -1) << "an element the program does not read is left out";
  }
  // Sixteen inputs of any usages fill the sixteen locations.
  std::vector<std::string> sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back("NORMAL" + std::to_string(i));
  sysVertexInputMap map;
  std::string why;
  ASSERT_TRUE(map.Place(sixteen, &why)) << why;
  std::set<int> used;
  for (uint32_t i = 0; i < 16; ++i) used.insert(map.Location(sysDeclUsageNormal, i));
  EXPECT_EQ(used.size(), 16u);
  EXPECT_EQ(*used.begin(), 0);
  EXPECT_EQ(*used.rbegin(), 15);
  // Without a program, the fixed locations.
  const sysVertexInputMap fixed;
  EXPECT_EQ(fixed.Location(sysDeclUsageTexCoord, 7), 15);
  EXPECT_EQ(fixed.Location(sysDeclUsageNormal, 1), -1);
  EXPECT_EQ(fixed.Location(99, 0), -1);
}
