// Processor skinning: each vertex follows the palette entry of its bone,
// positions with translation, normals by the rotation part alone.
#include "render/models/skinning.h"

#include <gtest/gtest.h>

#include "render/models/mesh_file.h"
#include "tests/render/models/model_fixture.h"
#include "tools/models/mesh_builder.h"

namespace {

TEST(Skinning, VerticesFollowTheirBones) {
  qzMeshBuilder b(true);
  b.AddMaterial(u"QZSKIN.QZS");
  b.AddVertex({{1, 2, 3}, {0, 1, 0}, 0.25f, 0.75f, 0});
  b.AddVertex({{1, 2, 3}, {0, 1, 0}, 0.5f, 0.5f, 1});
  b.AddVertex({{-4, 0, 2}, {1, 0, 0}, 1.0f, 0.0f, 2});
  qzMeshFile file = b.Build(u"F");
  // Bone indices are floats in the file and truncate toward zero: 2.9 selects bone 2.
  float bone = 2.9f;
  std::memcpy(file.bufferSets[0].streams[0].bytes.data() + 2 * 36 + 12, &bone, 4);
  std::vector<qzSkinnedVertex> vertices;
  SkinnedVerticesFromStream(file.bufferSets[0].streams[0], 3, vertices);
  ASSERT_EQ(vertices.size(), 3u);
  EXPECT_EQ(vertices[2].bone, 2);

  qzMatrix palette[3];
  palette[1].FromAxisAngleTranslation({0, 0, 1}, 0.8f, {10, 0, 0});
  palette[2].FromAxisAngleTranslation({0, 1, 0}, -2.0f, {0, 5, -1});
  palette[2].Scale({2, 2, 2});  // the normal is not renormalised
  qzPosedVertex out[3];
  SkinVertices(vertices.data(), 3, palette, out);
  for (int i = 0; i < 3; ++i) {
    const qzMatrix& m = palette[vertices[static_cast<size_t>(i)].bone];
    ExpectVectorNear(out[i].position, vertices[static_cast<size_t>(i)].position.Transform(m), 1e-5f, "position");
    ExpectVectorNear(out[i].normal, vertices[static_cast<size_t>(i)].normal.TransformNormal(m), 1e-5f, "normal");
    EXPECT_EQ(out[i].u, vertices[static_cast<size_t>(i)].u);
    EXPECT_EQ(out[i].v, vertices[static_cast<size_t>(i)].v);
  }
  EXPECT_EQ(out[0].position, qzVector3(1, 2, 3));
  EXPECT_NEAR(out[2].normal.Length(), 2.0f, 1e-5f);
}

}  // namespace
