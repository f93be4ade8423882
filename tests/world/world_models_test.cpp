// The models of the world: their squared radius and size class, falling-leaf
// parts with their unindexed copy, and the space dynamic objects collide in.
#include <cstring>

#include "engine/maths/random.h"
#include "engine/physics/physics_geom.h"
#include "render/shaders/shader_instance.h"
#include "tests/world/world_fixture.h"

namespace {

TEST_F(WorldTest, ModelsTakeTheirSquaredRadiusAndSizeClassFromTheLargestHalfExtent) {
  struct Case {
    qzVector3 half;
    float radiusSq;
    int32_t sizeClass;
  };
  // The size class looks at the largest half extent alone, with strict limits: above 300 is class
  // 0, above 200 class 1, above 100 class 2 and the rest class 3, so 300 itself is class 1. The
  // squared radius adds the squares of all three extents, e.g. 200 x 200 + 2 x 2 + 1 x 1 = 40005.
  // The cube of 100 has a radius of about 173 and still lands in class 3.
  const Case cases[] = {
      {{301, 1, 1}, 301 * 301 + 2, 0},
      {{1, 300, 1}, 300 * 300 + 2, 1},
      {{1, 1, 201}, 201 * 201 + 2, 1},
      {{200, 2, 1}, 200 * 200 + 5, 2},
      {{1, 101, 1}, 101 * 101 + 2, 2},
      {{100, 100, 100}, 30000, 3},
      {{1, 2, 3}, 14, 3},
  };
  qzWorldFile w = GroundWorld();
  const qzWorldModelRecord first = w.models[0];
  w.models.clear();
  for (const Case& c : cases) {
    qzWorldModelRecord m = first;
    m.box.halfExtents = c.half;
    w.models.push_back(m);
  }
  WriteWorld(w);
  for (int stage = 0; stage < 6; ++stage) RunStage(stage);
  ASSERT_EQ(Contents().models.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(Contents().models[i].radiusSq, cases[i].radiusSq);
    EXPECT_EQ(Contents().models[i].sizeClass, cases[i].sizeClass);
  }
}

TEST_F(WorldTest, LeafPartsAreNamedByTheShaderFileAfterItsLastBackslash) {
  struct Case {
    const char16_t* shader;
    bool leaf;
  };
  // A leaf shader's file name starts with qzDynamic_Leaf in upper or lower case, whatever follows.
  // The last three cases have the prefix in the folder, behind another word, and one letter short.
  const Case cases[] = {
      {u"Shaders\\qzDynamic_Leaf.QZS", true},      {u"QZDYNAMIC_LEAF_OAK.QZS", true},
      {u"A\\B\\qzdynamic_leafy.qzs", true},        {u"QZDYNAMIC_LEAF\\Box.QZS", false},
      {u"Shaders\\Old_qzDynamic_Leaf.QZS", false}, {u"Shaders\\qzDynamic_Lea.QZS", false},
  };
  const int32_t fallTimer = InternShaderVariable(u"FallTimer");
  for (const Case& c : cases) {
    SCOPED_TRACE(qzWideToUtf8(c.shader));
    NewWorld();
    qzWorldFile w = GroundWorld();
    w.materials[0].shader = c.shader;
    WriteWorld(w);
    for (int stage = 0; stage < 6; ++stage) RunStage(stage);
    const qzWorldModelPart& part = Contents().models.at(0).parts.at(0);
    ASSERT_NE(part.shader, nullptr);
    EXPECT_EQ(part.leafBuffer != nullptr, c.leaf);
    EXPECT_EQ(part.leafFormat != nullptr, c.leaf);
    const int32_t index = part.shader->FindIndex(fallTimer);
    EXPECT_EQ(index >= 0, c.leaf);
    // A negative index means the shader lacks the variable, so there is nothing to look up.
    if (index >= 0) {
      const qzShaderVariable& v = *part.shader->Variables()[static_cast<size_t>(index)];
      EXPECT_EQ(v.kind, qzShaderScalar);
      EXPECT_TRUE(v.Sealed());
    }
  }
}

TEST_F(WorldTest, ALeafPartCopiesEachTriangleWithTheSameTwoRandomValuesOnItsVertices) {
  qzWorldFile w = GroundWorld();
  w.materials[0].shader = u"Shaders\\qzDynamic_Leaf.QZS";
  // A second part over the last four triangles: its copy starts from its
  // own index range.
  qzWorldPartRecord second = w.models[0].parts[0];
  // Set before indexCount is overwritten, since it needs the first part's count: with 36 indices
  // the second part would start at 24.
  second.firstIndex = second.indexCount - 12;
  second.indexCount = 12;
  w.models[0].parts.push_back(second);
  WriteWorld(w);
  for (int stage = 0; stage < 5; ++stage) RunStage(stage);
  // Seeding between stages 4 and 5 shuts out whatever the earlier stages draw, so the leaf copy
  // begins with the first number of the sequence.
  qzSrand(4321);
  RunStage(5);

  // The same seed lets the checks draw the values the loader drew. One sequence runs across both
  // parts, so they must be walked in loading order: the second goes on where the first stopped.
  qzSrand(4321);
  const qzMeshFileBufferSet& set = w.bufferSets[0];
  const size_t stride = static_cast<size_t>(set.streams[0].stride);
  ASSERT_EQ(stride, 32u);
  const qzWorldModel& model = Contents().models.at(0);
  ASSERT_EQ(model.parts.size(), 2u);
  for (size_t p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    const qzWorldModelPart& part = model.parts[p];
    const qzWorldPartRecord& record = w.models[0].parts[p];
    ASSERT_NE(part.leafBuffer, nullptr);
    EXPECT_EQ(part.leafBuffer->VertexSize(), 40);
    ASSERT_EQ(part.leafBuffer->VertexCount(), record.indexCount);
    const auto* leaf = static_cast<const uint8_t*>(part.leafBuffer->Lock(qzRange{0, record.indexCount}, 0));
    ASSERT_NE(leaf, nullptr);
    float r[2] = {};
    for (int32_t i = 0; i < record.indexCount; ++i) {
      if (i % 3 == 0) {
        r[0] = RandomRange(0.0f, 1.0f);
        r[1] = RandomRange(0.0f, 1.0f);
      }
      // A copied vertex is the 32 source bytes followed by two floats, 40 bytes in all. The copy
      // has no indices, so its vertex i comes from the source vertex named by index firstIndex +
      // i; source vertex 7 would be read from byte 7 x 32 = 224.
      const uint8_t* vertex = leaf + static_cast<size_t>(i) * 40;
      const size_t source = static_cast<size_t>(set.indices[static_cast<size_t>(record.firstIndex + i)]) * stride;
      EXPECT_EQ(std::memcmp(vertex, set.streams[0].bytes.data() + source, stride), 0) << "vertex " << i;
      float stored[2];
      std::memcpy(stored, vertex + 32, 8);
      EXPECT_EQ(stored[0], r[0]) << "vertex " << i;
      EXPECT_EQ(stored[1], r[1]) << "vertex " << i;
    }
    part.leafBuffer->Unlock();
  }
  EXPECT_FALSE(model.noLeafGeometry);
}

TEST_F(WorldTest, ALeafPartInTheStreamingPoolsMarksItsModelWithoutLeafGeometry) {
  qzWorldFile w = GroundWorld();
  w.materials.push_back({u"Shaders\\qzDynamic_Leaf.QZS", {}});
  const std::vector<qzWorldPoolVertex> quad = {
      {{-5, 0, -5}, {0, 1, 0}, 0, 0}, {{-5, 0, 5}, {0, 1, 0}, 0, 1}, {{5, 0, 5}, {0, 1, 0}, 1, 1}};
  const int32_t streaming = AddStreamingModel(w, quad, {0, 1, 2}, static_cast<int32_t>(w.materials.size()) - 1, 0);
  WriteWorld(w);
  for (int stage = 0; stage < 6; ++stage) RunStage(stage);
  const qzWorldModel& model = Contents().models.at(static_cast<size_t>(streaming));
  // The flag belongs to the one model: its leaf part still gets a vertex format but no copied
  // buffer, so code that uses leafBuffer cannot rely on leafFormat being set. The ground model
  // beside it stays unmarked.
  EXPECT_TRUE(model.noLeafGeometry);
  EXPECT_NE(model.parts.at(0).leafFormat, nullptr);
  EXPECT_EQ(model.parts.at(0).leafBuffer, nullptr);
  EXPECT_FALSE(Contents().models.at(0).noLeafGeometry);
}

TEST_F(WorldTest, DynamicObjectsCollideInTheirOwnSpaceOwnedByTheWorldRender) {
  qzWorldFile w = GroundWorld();
  w.dynamics = {DynamicRecord(u"PROP", {0, 20, 0})};
  WriteWorld(w);
  for (int stage = 0; stage < 7; ++stage) RunStage(stage);
  // The stage has to run until it reports 1.0, because the space joins the world at its end. The
  // collide bits 0x6C0 are 0x400 + 0x200 + 0x80 + 0x40, which leaves out the space's own category
  // 8.
  RunStage(7);
  ASSERT_NE(qzDynamicObjectSpace, nullptr);
  EXPECT_EQ(qzDynamicObjectSpace->GetCategoryBits(), 8u);
  EXPECT_EQ(qzDynamicObjectSpace->GetCollideBits(), 0x6C0u);
  EXPECT_EQ(qzDynamicObjectSpace->GetOwner(), World().WorldRender());
  EXPECT_EQ(qzDynamicObjectSpace->GetWorld(), &World().Physics()) << "it joins the world's space at the end";
  EXPECT_NE(Scene().FindEntity(World().WorldRender()->GetId()), nullptr) << "the render object joins the game scene";
}

}  // namespace
