// Processor skinning: each vertex follows the palette entry of its bone,
// positions with translation, normals by the rotation part alone.
#include "render/models/skinning.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

  // Row vectors, translation in row 3 (worked by hand below):
  // bone 1 turns a quarter about z, then moves 10 along x;
  // bone 2 turns a quarter about y, doubles, then moves (0, 5, -1).
  qzMatrix palette[3];
  const float quarterZ[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}};
  const float quarterYDoubled[4][4] = {{0, 0, -2, 0}, {0, 2, 0, 0}, {2, 0, 0, 0}, {0, 5, -1, 1}};
  std::memcpy(palette[1].m, quarterZ, sizeof quarterZ);
  std::memcpy(palette[2].m, quarterYDoubled, sizeof quarterYDoubled);
  qzPosedVertex out[3];
  SkinVertices(vertices.data(), 3, palette, out);
  struct Posed {
    qzVector3 position, normal;
    float u, v;
  } expected[] = {
      {{1, 2, 3}, {0, 1, 0}, 0.25f, 0.75f},  // bone 0: the identity
      // (1, 2, 3): x' = -y + 10 = 8, y' = x = 1, z' = 3; the normal (0, 1, 0) -> (-1, 0, 0).
      {{8, 1, 3}, {-1, 0, 0}, 0.5f, 0.5f},
      // (-4, 0, 2): x' = 2z = 4, y' = 2y + 5 = 5, z' = -2x - 1 = 7; the normal (1, 0, 0)
      // -> (0, 0, -2), not renormalised.
      {{4, 5, 7}, {0, 0, -2}, 1.0f, 0.0f},
  };
  for (int i = 0; i < 3; ++i) {
    const std::string vertex = "vertex " + std::to_string(i);
    ExpectVectorNear(out[i].position, expected[i].position, 1e-6f, vertex + " position");
    ExpectVectorNear(out[i].normal, expected[i].normal, 1e-6f, vertex + " normal");
    EXPECT_EQ(out[i].u, expected[i].u) << vertex;
    EXPECT_EQ(out[i].v, expected[i].v) << vertex;
  }
}

}  // namespace
