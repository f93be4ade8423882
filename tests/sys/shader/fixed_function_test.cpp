/*
 * Checks the GLSL generated for Direct3D's fixed-function pipeline by linking it on a real driver
 * and, in two of the three tests, drawing with it. A test fills a vertex key and a pixel key,
 * turns them into source, and hands both to the harness's Link. The drawing tests then set
 * uniforms, draw one triangle and compare the first pixel read back with a colour computed by
 * hand. The tests share one context whose bindings outlive a call, so the order of the calls
 * matters.
 */
#include "sys/shader/fixed_function.h"

#include <gtest/gtest.h>

#include "sys/shader/stage_names.h"
#include "tests/sys/shader/gl_harness.h"

namespace {

using FixedFunctionTest = GlHarnessTest;

// Colour and alpha get the same two arguments and differ only in the operation, so a modifier such
// as 0x10 in arg1 acts on alpha as well.
sysFixedPixelStage Stage(uint32_t colorOp, uint32_t arg1, uint32_t arg2, uint32_t alphaOp,
                         uint32_t kind = sysFixedTexture2D) {
  sysFixedPixelStage stage;
  stage.colorOp = colorOp;
  stage.colorArg[1] = arg1;
  stage.colorArg[2] = arg2;
  stage.alphaOp = alphaOp;
  stage.alphaArg[1] = arg1;
  stage.alphaArg[2] = arg2;
  stage.textureKind = kind;
  return stage;
}

}  // namespace

// Every state the descriptions can produce must give a program pair that the
// driver compiles and links.
TEST_F(FixedFunctionTest, EveryStateLinks) {
  std::vector<std::pair<sysFixedVertexKey, sysFixedPixelKey>> cases;
  sysFixedVertexKey plain;
  sysFixedPixelKey modulate;
  modulate.stages[0] = Stage(4, 2, 1, 4);
  cases.push_back({plain, modulate});

  sysFixedVertexKey lit;
  lit.lighting = lit.specular = lit.fog = 1;
  lit.hasNormal = lit.hasDiffuse = lit.hasSpecular = 1;
  lit.texCoordSize[0] = 2;
  lit.texCoordSize[3] = 3;
  lit.lightTypes[0] = 3;
  lit.lightTypes[1] = 1;
  lit.lightTypes[2] = 2;
  lit.texCoordIndex[1] = 0x10000;
  lit.texCoordIndex[2] = 0x20000;
  lit.texCoordIndex[3] = 0x30003;
  lit.texCoordIndex[4] = 0x40000;
  lit.transformFlags[0] = 2;
  lit.transformFlags[3] = 3 | 256;
  const uint32_t ops[] = {2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 24, 25, 26};
  // Eight stages per program, each with another operation.
  const size_t opCount = sizeof ops / sizeof ops[0];
  // 21 operations at eight a program make three programs, starting at entries 0, 8 and 16; the
  // modulo fills the last one's three spare stages with operations 2, 3 and 5.
  for (size_t first = 0; first < opCount; first += 8) {
    sysFixedPixelKey key;
    for (size_t s = 0; s < 8; ++s) {
      const uint32_t op = ops[(first + s) % opCount];
      // Odd stages read argument 5, the temporary register, which only stage 4 writes, so stages 1
      // and 3 read it before anything is stored there and the source must still compile.
      key.stages[s] = Stage(op, 2 | 0x30, s % 2 ? 5 : 3, op);
    }
    key.stages[1].textureKind = sysFixedTextureCube;
    key.stages[2].textureKind = sysFixedTextureVolume;
    key.stages[3].transformFlags = 3 | 256;
    key.stages[4].resultArg = 5;
    key.specular = key.fog = 1;
    cases.push_back({lit, key});
  }
  for (const auto& c : cases) {
    std::string error;
    const GLuint program = gl_->Link(sysFixedVertexGlsl(c.first), sysFixedPixelGlsl(c.second), &error);
    EXPECT_NE(program, 0u) << "colour op " << c.second.stages[0].colorOp << "\n" << error;
    if (program) gl_->DeleteProgram(program);
  }
}

// A lit, textured, fogged quad, against colours worked out by hand from
// Direct3D's formulas.
TEST_F(FixedFunctionTest, LightingTextureAndFogFollowDirect3D) {
  using namespace sysFixedUniform;
  sysFixedVertexKey vertex;
  vertex.lighting = 1;
  vertex.fog = 1;
  vertex.hasNormal = 1;
  vertex.texCoordSize[0] = 2;
  vertex.lightTypes[0] = 3;
  sysFixedPixelKey pixel;
  pixel.stages[0] = Stage(4, 2, 1, 2);  // colour texture x current, alpha from the texture
  pixel.fog = 1;
  std::string error;
  const GLuint program = gl_->Link(sysFixedVertexGlsl(vertex), sysFixedPixelGlsl(pixel), &error);
  ASSERT_NE(program, 0u) << error;
  // Uniform calls act on the current program, so this has to come before them.
  gl_->UseProgram(program);
  auto location = [&](const char* name) { return gl_->GetUniformLocation(program, name); };
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  gl_->UniformMatrix4fv(location(World), 1, GL_FALSE, identity);
  gl_->UniformMatrix4fv(location(View), 1, GL_FALSE, identity);
  gl_->UniformMatrix4fv(location(Projection), 1, GL_FALSE, identity);
  // Ambient and diffuse add up to 1 in red, green and blue, but in different shares: at half light
  // red is 0.5 x 0.2 + 0.5 x 0.8 = 0.5, and a lost ambient term would leave 0.4 there while blue
  // stayed right.
  const float emissive[4] = {0, 0, 0, 1}, ambient[4] = {0.2f, 0.4f, 0, 1}, diffuse[4] = {0.8f, 0.6f, 1, 0.5f},
              globalAmbient[4] = {0, 0, 0, 0};
  gl_->Uniform4fv(location(MaterialEmissive), 1, emissive);
  gl_->Uniform4fv(location(MaterialAmbient), 1, ambient);
  gl_->Uniform4fv(location(MaterialDiffuse), 1, diffuse);
  gl_->Uniform4fv(location(Ambient), 1, globalAmbient);
  // The light shines along +z, into the screen, onto a quad facing the viewer.
  const float half[4] = {0.5f, 0.5f, 0.5f, 1}, direction[3] = {0, 0, 1};
  gl_->Uniform4fv(location("qz_LightAmbient[0]"), 1, half);
  gl_->Uniform4fv(location("qz_LightDiffuse[0]"), 1, half);
  gl_->Uniform3fv(location("qz_LightDirection[0]"), 1, direction);
  const float blue[4] = {0, 0, 1, 1};
  gl_->Uniform4fv(location(FogColor), 1, blue);
  gl_->Uniform2f(location(FogRange), 0.0f, 2.0f);
  gl_->Uniform1i(location("qz_Texture0"), 0);
  gl_->Uniform1i(location(sysAlphaFuncUniform), 8);

  // Has to precede MakeTexture: both bind to the same texture unit, and the other way round the
  // sampler would read the render target.
  gl_->MakeTarget(2, 2);
  const GLuint texture = gl_->MakeTexture(1, 1, {0x80FF8040u}, false);
  const float z = 0.5f;
  // A triangle reaching out to 3 covers the whole clip square without a diagonal seam. The normals
  // point straight against the light, so the diffuse cosine is 1.
  gl_->Draw({{0, 4, {-1, -1, z, 1, 3, -1, z, 1, -1, 3, z, 1}},
             {3, 3, {0, 0, -1, 0, 0, -1, 0, 0, -1}},
             {8, 2, {0, 0, 0, 0, 0, 0}}},
            3);
  // Lit colour: ambient 0.5 x material ambient + 0.5 x material diffuse =
  // (0.5, 0.5, 0.5); times the texel (1, 0.5, 0.25); fog factor
  // (2 - 0.5) / 2 = 0.75 towards blue.
  const uint32_t pixel0 = gl_->Read()[0];
  EXPECT_NEAR(Channel(pixel0, 2), 0.75 * 0.5 * 255, 2);
  EXPECT_NEAR(Channel(pixel0, 1), 0.75 * 0.5 * 128, 2);
  EXPECT_NEAR(Channel(pixel0, 0), 0.75 * 0.5 * 64 + 0.25 * 255, 2);
  EXPECT_NEAR(Channel(pixel0, 3), 128, 1) << "alpha selected from the texture";
  gl_->DeleteTextures(1, &texture);
  gl_->DeleteProgram(program);
}

// The stage chain stops at the first disabled stage; an argument's alpha
// replicate and complement modifiers apply in that order.
TEST_F(FixedFunctionTest, StageChainAndArgumentModifiers) {
  sysFixedVertexKey vertex;
  vertex.hasDiffuse = 1;
  struct Case {
    const char* what;
    sysFixedPixelStage stages[3];
    uint32_t expected;
  };
  // Vertex colour (0.2, 0.4, 0.6, 0.8) as 0xAARRGGBB ~ 0xCC336699.
  sysFixedPixelStage disabled;
  // Complement turns each byte v into 255 - v, so red 0x33 becomes 0xCC. The addition doubles the
  // vertex colour: 0x33 gives 0x66, 0x66 gives 0xCC, and 0x99 saturates at 0xFF. Its third stage
  // would replace that with the complement, 0x33CC9966, if the chain ran on past the disabled one.
  const Case cases[] = {
      {"diffuse alone", {disabled, disabled, disabled}, 0xCC336699u},
      {"complement", {Stage(2, 0 | 0x10, 0, 2, sysFixedTextureNone), disabled, disabled}, 0x33CC9966u},
      {"alpha replicate then complement",
       {Stage(2, 0 | 0x30, 0, 2, sysFixedTextureNone), disabled, disabled},
       0x33333333u},
      {"stops at the disabled stage",
       {Stage(7, 0, 0, 1, sysFixedTextureNone), disabled, Stage(2, 0x10, 0, 2, sysFixedTextureNone)},
       0xCC66CCFFu},
      {"temp result is not current",
       {[] {
          // The complement goes to the temporary register, and the next stage fetches only its
          // colour. Alpha therefore stays the vertex's 0xCC; had this stage written to current, it
          // would be 0x33.
          sysFixedPixelStage s = Stage(2, 0x10, 0, 2, sysFixedTextureNone);
          s.resultArg = 5;
          return s;
        }(),
        Stage(2, 5, 0, 1, sysFixedTextureNone), disabled},
       0xCCCC9966u},
  };
  for (const Case& c : cases) {
    sysFixedPixelKey pixel;
    for (int s = 0; s < 3; ++s) pixel.stages[s] = c.stages[s];
    std::string error;
    const GLuint program = gl_->Link(sysFixedVertexGlsl(vertex), sysFixedPixelGlsl(pixel), &error);
    ASSERT_NE(program, 0u) << error;
    gl_->UseProgram(program);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const char* m : {sysFixedUniform::World, sysFixedUniform::View, sysFixedUniform::Projection})
      gl_->UniformMatrix4fv(gl_->GetUniformLocation(program, m), 1, GL_FALSE, identity);
    gl_->Uniform1i(gl_->GetUniformLocation(program, sysAlphaFuncUniform), 8);
    // A newly cleared target for each case, so a draw that produces nothing reads as zero and not
    // as the previous case's colour.
    gl_->MakeTarget(1, 1);
    gl_->Draw({{0, 4, {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1}},
               {4, 4, {0.2f, 0.4f, 0.6f, 0.8f, 0.2f, 0.4f, 0.6f, 0.8f, 0.2f, 0.4f, 0.6f, 0.8f}}},
              3);
    const uint32_t got = gl_->Read()[0];
    for (int ch = 0; ch < 4; ++ch) {
      EXPECT_NEAR(Channel(got, ch), Channel(c.expected, ch), 1) << c.what << " channel " << ch;
    }
    gl_->DeleteProgram(program);
  }
}
