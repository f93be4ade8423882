/*
 * Parses small XML descriptions of fixed-function vertex and pixel programs and checks the numbers
 * that come out, which are Direct3D 9 state values, interned variable IDs and defaults. Each test
 * passes text through one of two helpers that name the program and run its parser, then inspects
 * the returned struct. Problems in the text surface only as log messages, so a log capture is
 * opened ahead of each parse whose messages are checked.
 */
#include <gtest/gtest.h>

#include <string>

#include "render/shaders/shader_params.h"
#include "render/shaders/shader_programs.h"
#include "tests/engine/files/files_fixture.h"

namespace {

// The path is set before parsing because the parser's messages begin with it; the tests search the
// log for "TEST.VQZLS".
qzFixedVertexProgram Vertex(const std::string& text) {
  qzFixedVertexProgram program;
  program.path = u"TEST.VQZLS";
  ParseFixedVertexProgram(&program, text.data(), text.size());
  return program;
}

qzFixedPixelProgram Pixel(const std::string& text) {
  qzFixedPixelProgram program;
  program.path = u"TEST.PQZLS";
  ParseFixedPixelProgram(&program, text.data(), text.size());
  return program;
}

}  // namespace

// Element names may run on past the known word (FoggingOn, Lights), while attribute names may stop
// short of it (Tex, D, Spec).
TEST(FixedVertexDescription, ElementsByPrefixAttributesByAbbreviation) {
  LogCapture log;
  const qzFixedVertexProgram p = Vertex(R"(<RootNode Lighting="1">
      <Stage/>
      <Stage TexCoordSource="2.camspacereflection" TexTransform="FixedTexMatrix"/>
      <Stage Tex="1.SphereMap"/>
      <Stage TexCoordSource="3.CamSpaceNormal.CamSpacePosition"/>
      <FoggingOn/><Specular/>
      <Light Type="directional" Ambient="FixedAmbient" D="FixedDiffuse" Spec="FixedSpecular"
             Direction="FixedDirection"/>
      <Lights Type="Dir"/><Light Type="Positional"/><Light Type="SpotLight"/>
    </RootNode>)");
  EXPECT_TRUE(p.lighting);
  EXPECT_TRUE(p.fog);
  EXPECT_TRUE(p.specular);
  ASSERT_EQ(p.stages.size(), 4u);
  EXPECT_EQ(p.stages[0].coordinateSource, 0u);
  // Without a TexTransform the stage has no matrix variable: ID 0 would be
  // whichever name was interned first, and would load that name's matrix.
  EXPECT_EQ(p.stages[0].transformId, -1);
  // The low word is the coordinate set and the high word Direct3D's generation mode: set 2 with
  // camera-space reflection, 0x30000, gives 0x30002.
  EXPECT_EQ(p.stages[1].coordinateSource, 0x30002u);
  EXPECT_EQ(p.stages[1].transformId, InternShaderVariable(u"FixedTexMatrix"));
  EXPECT_EQ(p.stages[2].coordinateSource, 0x40001u) << "Tex abbreviates TexCoordSource, tested first";
  EXPECT_EQ(p.stages[3].coordinateSource, 0x10003u) << "the normal wins when both are named";
  ASSERT_EQ(p.lights.size(), 4u);
  // Light types are Direct3D's numbers: 1 point, 2 spot, 3 directional.
  EXPECT_EQ(p.lights[0].type, 3);
  EXPECT_EQ(p.lights[0].ambient, InternShaderVariable(u"FixedAmbient"));
  EXPECT_EQ(p.lights[0].diffuse, InternShaderVariable(u"FixedDiffuse")) << "D abbreviates Diffuse first";
  EXPECT_EQ(p.lights[0].specular, InternShaderVariable(u"FixedSpecular"));
  EXPECT_EQ(p.lights[0].direction, InternShaderVariable(u"FixedDirection"));
  // Type values, unlike attribute names, cannot be shortened: "Dir" yields the unknown marker, yet
  // the light keeps its place in the list. The message counts lights from 0.
  EXPECT_EQ(p.lights[1].type, 0x7FFFFFFF);
  EXPECT_EQ(p.lights[1].ambient, -1);
  EXPECT_EQ(p.lights[2].type, 1);
  EXPECT_EQ(p.lights[3].type, 2);
  EXPECT_TRUE(log.Saw("TEST.VQZLS: light 1 has no known Type")) << log.All();

  EXPECT_FALSE(Vertex("<Root/>").lighting);
}

TEST(FixedVertexDescription, LimitsAndBrokenXml) {
  std::string text = "<Root>";
  // Ten of each overrun both limits by two; the extra ones are dropped and the first eight stay.
  for (int i = 0; i < 10; ++i) text += "<Light Type=\"Directional\"/><Stage/>";
  LogCapture log;
  const qzFixedVertexProgram p = Vertex(text + "</Root>");
  EXPECT_EQ(p.lights.size(), 8u);
  EXPECT_EQ(p.stages.size(), 8u);
  EXPECT_TRUE(log.Saw("TEST.VQZLS has more than 8 lights")) << log.All();
  EXPECT_TRUE(log.Saw("TEST.VQZLS has more than 8 texture stages")) << log.All();

  LogCapture broken;
  // What precedes the error still takes effect. The root tag is 19 bytes and the fog element 10,
  // so the unclosed tag starts at byte offset 29.
  const qzFixedVertexProgram q = Vertex("<Root Lighting=\"1\"><Fogging/><Stage");
  EXPECT_TRUE(q.lighting);
  EXPECT_TRUE(q.fog);
  EXPECT_TRUE(broken.Saw("TEST.VQZLS contains errors: unclosed token on line 1 (at byte 29)")) << broken.All();
}

TEST(FixedPixelDescription, OperationsArgumentsAndDefaults) {
  LogCapture log;
  const qzFixedPixelProgram p = Pixel(R"(<Root>
      <Stage/>
      <Stage Texture="FixedBase" ColorOp="Modulate2x" AlphaOp="selectarg1"
             ColorArg1="Texture.Alpha.Complement" ColorArg2="diffuse" ColorArg0="TFactor"
             AlphaArg1="Specular.Complement" AlphaArg2="Temp" AlphaArg0="Current.Alpha"
             ResultArg="Temp"/>
      <StageThree Texture="" ColorOp="AddSigned2x" AlphaOp="Add"/>
      <Stage ColorOp="AddSmooth" AlphaOp="DotProduct3"/>
      <Stage ColorOp="Modulate4x" AlphaOp="Lerp"/>
      <Stage ColorOp="Mad" AlphaOp="Subtract" ColorArg1="Nonsense" AlphaOp2="x"/>
    </Root>)");
  ASSERT_EQ(p.stages.size(), 6u);
  // An empty stage modulates texture (2) by diffuse (0); the array index is the digit in the
  // argument's name, so ColorArg1 is colorArg[1].
  const qzFixedPixelStage& d = p.stages[0];
  EXPECT_EQ(d.textureId, -1) << "no Texture: no variable (ID 0 would bind whichever name was interned first)";
  EXPECT_EQ(d.resultArg, 1u);
  EXPECT_EQ(d.colorOp, 4u);
  EXPECT_EQ(d.colorArg[0], 1u);
  EXPECT_EQ(d.colorArg[1], 2u);
  EXPECT_EQ(d.colorArg[2], 0u);
  EXPECT_EQ(d.alphaOp, 4u);

  const qzFixedPixelStage& s = p.stages[1];
  EXPECT_EQ(s.textureId, InternShaderVariable(u"FixedBase"));
  EXPECT_EQ(s.colorOp, 5u) << "Modulate2x before Modulate";
  EXPECT_EQ(s.alphaOp, 2u);
  // Modifiers are added as bits to the source: texture 2, alpha replicate 0x20 and complement 0x10
  // make 0x32.
  EXPECT_EQ(s.colorArg[1], 2u | 0x20u | 0x10u);
  EXPECT_EQ(s.colorArg[2], 0u);
  EXPECT_EQ(s.colorArg[0], 3u);
  EXPECT_EQ(s.alphaArg[1], 4u | 0x10u);
  EXPECT_EQ(s.alphaArg[2], 5u);
  EXPECT_EQ(s.alphaArg[0], 1u | 0x20u);
  EXPECT_EQ(s.resultArg, 5u);

  EXPECT_EQ(p.stages[2].textureId, -1) << "an empty texture name: no texture";
  // The longer name has to win here too: stopping at "Add" would give 7, the value AlphaOp expects
  // below.
  EXPECT_EQ(p.stages[2].colorOp, 9u);
  EXPECT_EQ(p.stages[2].alphaOp, 7u);
  EXPECT_EQ(p.stages[3].colorOp, 11u);
  EXPECT_EQ(p.stages[3].alphaOp, 24u);
  EXPECT_EQ(p.stages[4].colorOp, 6u);
  EXPECT_EQ(p.stages[4].alphaOp, 26u);
  EXPECT_EQ(p.stages[5].colorOp, 25u);
  // An unknown name keeps the default rather than handing 0x7FFFFFFF to the
  // device as an argument, and is reported with the file's name.
  EXPECT_EQ(p.stages[5].colorArg[1], 2u);
  EXPECT_TRUE(log.Saw("TEST.PQZLS: ColorArg1=\"Nonsense\" is not a known value")) << log.All();
  EXPECT_EQ(p.stages[5].alphaOp, 10u) << "AlphaOp2 is no beginning of AlphaOp";
  EXPECT_EQ(p.textureFactor[0], 1.0f);
}
