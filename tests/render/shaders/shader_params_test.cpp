/*
 * Checks the table that turns shader variable names into IDs and the parameter blocks that hold
 * values under those IDs. A block looks a variable up in itself first and then in its parent, and
 * a write follows the same path unless the parent's variable is sealed. Each write raises the
 * variable's version, which the tests use to see where it landed.
 */
#include "render/shaders/shader_params.h"

#include <gtest/gtest.h>

// The name table is one for the whole program, so every test uses names of
// its own.

TEST(ShaderNames, InternSharesTheZeroSuffixAndNeverReusesIds) {
  const int32_t lights = InternShaderVariable(u"NamesLights[0]");
  EXPECT_EQ(InternShaderVariable(u"NamesLights"), lights);
  EXPECT_EQ(ShaderVariableName(lights), u"NamesLights");
  const int32_t second = InternShaderVariable(u"NamesLights[1]");
  EXPECT_NE(second, lights);
  // An empty name gets no ID, and -1 maps back to an empty name.
  EXPECT_EQ(InternShaderVariable(u""), -1);
  EXPECT_EQ(ShaderVariableName(-1), u"");
  EXPECT_EQ(InternShaderVariable(u"nameslights"), InternShaderVariable(u"nameslights"));
  EXPECT_NE(InternShaderVariable(u"nameslights"), lights) << "names compare case-sensitively";

  int32_t removed = -1;
  {
    qzShaderParams block;
    removed = block.AddVariable(u"NamesTemporary", qzShaderScalar, false);
    EXPECT_EQ(ShaderVariableReferences(removed), 2) << "created by AddVariable: 1 + 1";
    // Adding a name twice keeps one variable in the block but still takes another reference, so
    // the count goes from 2 to 3.
    EXPECT_EQ(block.AddVariable(u"NamesTemporary", qzShaderScalar, false), removed);
    EXPECT_EQ(block.Variables().size(), 1u);
    EXPECT_EQ(ShaderVariableReferences(removed), 3);
    block.RemoveVariable(removed);
    // The second removal finds nothing in the block and must not drop a further reference.
    block.RemoveVariable(removed);
    EXPECT_EQ(ShaderVariableReferences(removed), 2) << "one removal per variable held";
  }
  qzShaderParams other;
  other.AddVariable(u"NamesGone", qzShaderScalar, false);
  other.RemoveVariable(InternShaderVariable(u"NamesGone"));
  // The name outlives the variable that introduced it.
  EXPECT_EQ(ShaderVariableName(InternShaderVariable(u"NamesGone")), u"NamesGone");
  const int32_t fresh = InternShaderVariable(u"NamesFresh");
  EXPECT_GT(fresh, removed);
  EXPECT_GT(fresh, lights);
}

TEST(ShaderParams, ChainsFindAndSealedVariablesSetOnlyOnTheirOwnBlock) {
  qzShaderParams world;
  qzShaderParams mesh;
  mesh.SetParent(&world);
  const int32_t view = world.AddVariable(u"ChainView", qzShaderMatrix, true);
  const int32_t fog = world.AddVariable(u"ChainFog", qzShaderVector4, false);
  const int32_t tint = world.AddVariable(u"ChainTint", qzShaderVector4, false);
  // The child gets a variable of its own under the same ID, which hides the parent's.
  EXPECT_EQ(mesh.AddVariable(u"ChainTint", qzShaderVector4, false), tint);

  float matrix[16] = {1};
  mesh.SetMatrix(view, matrix);
  ASSERT_NE(mesh.Find(view), nullptr) << "found through the child";
  EXPECT_EQ(mesh.Find(view)->owner, &world);
  EXPECT_EQ(mesh.Find(view)->version, 0) << "sealed: not set through the child";
  EXPECT_EQ(mesh.FindWritable(view), nullptr);
  world.SetMatrix(view, matrix);
  EXPECT_EQ(world.Find(view)->version, 1);
  EXPECT_EQ(world.Find(view)->Size(), 64u);
  // Size and flags share one word, so Size() has to mask the flags off to give 64.
  EXPECT_EQ(world.Find(view)->sizeAndFlags, 64u | qzShaderSealed | qzShaderSizeFlag);

  const float colour[4] = {0.5f, 0.5f, 0.5f, 1};
  mesh.SetData(fog, colour, 16);
  EXPECT_EQ(world.Find(fog)->version, 1) << "unsealed parent variable set through the child";
  // The block keeps the caller's pointer rather than a copy, so the array must outlive its use.
  EXPECT_EQ(world.Find(fog)->Data(), colour);

  mesh.SetValue(tint, 2.0f);
  EXPECT_EQ(mesh.Find(tint)->owner, &mesh) << "the child's own variable wins";
  EXPECT_EQ(mesh.Find(tint)->version, 1);
  EXPECT_EQ(world.Find(tint)->version, 0);
  // SetValue was given a temporary, so here the value itself is stored.
  EXPECT_EQ(*static_cast<const float*>(mesh.Find(tint)->Data()), 2.0f);

  EXPECT_EQ(mesh.Find(-1), nullptr);
  mesh.SetValue(InternShaderVariable(u"ChainNobody"), 1u);  // nothing to set: no effect
  EXPECT_EQ(mesh.Find(InternShaderVariable(u"ChainNobody")), nullptr);

  // The top two bits are set on purpose: masking leaves 0x10, or 16, and the caller can't seal a
  // variable through its size.
  const uint32_t hugeSize = 0xC0000010u;
  mesh.SetData(tint, colour, hugeSize);
  EXPECT_EQ(mesh.Find(tint)->Size(), 16u) << "only the low 30 bits are the size";
  EXPECT_FALSE(mesh.Find(tint)->Sealed());
}
