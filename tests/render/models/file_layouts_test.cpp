// Model files laid byte by byte from their field tables, not through the
// content tools' writers: a field that reader and writer both put in the
// wrong place, or read with the wrong width, shows here.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/files/read_stream.h"
#include "render/models/animation.h"
#include "render/models/mesh_file.h"
#include "render/models/skeleton.h"
#include "tests/render/models/model_fixture.h"
#include "tests/support/byte_record.h"

namespace {

class FileLayout : public ModelFolderTest {};

// A rotation about z by a quarter turn, row vectors, translation in row 3.
ByteRecord& QuarterTurnAboutZ(ByteRecord& r, float x, float y, float z) {
  return r.Floats({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, x, y, z, 1});
}
ByteRecord& Translation(ByteRecord& r, float x, float y, float z) {
  return r.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
}

void ExpectQuarterTurnAboutZ(const qzQuaternion& q, const std::string& what) {
  // Either sign of the quaternion is the same turn: +90 degrees about z.
  const float s = q.w < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(s * q.x, 0.0f, 1e-6f) << what;
  EXPECT_NEAR(s * q.y, 0.0f, 1e-6f) << what;
  EXPECT_NEAR(s * q.z, std::sqrt(0.5f), 1e-6f) << what;
  EXPECT_NEAR(s * q.w, std::sqrt(0.5f), 1e-6f) << what;
}

TEST_F(FileLayout, AnimationInTheCurrentLayout) {
  // "QZ2", the layout tag, channel names, then per key a duration and one
  // matrix per channel.
  ByteRecord r;
  r.Raw("QZ2").Int(0x100000).Int(2).String("HIP").String("Knee").Int(2);
  r.Float(0.5f);
  Translation(r, 1, 2, 3);
  QuarterTurnAboutZ(r, 0, 0, 0);
  r.Float(0.25f);
  Translation(r, 4, 5, 6);
  Translation(r, 0, 0, 0);
  WriteBytes("Models/Kick.QZA", r.Bytes());
  LogCapture log;
  qzAnimation a(u"Models\\Kick.anm", true);
  EXPECT_TRUE(log.lines.empty()) << log.All();
  ASSERT_EQ(a.ChannelCount(), 2);
  EXPECT_EQ(a.ChannelName(0), u"HIP");
  EXPECT_EQ(a.ChannelName(1), u"Knee");
  ASSERT_EQ(a.KeyCount(), 2);
  EXPECT_EQ(a.Key(0).duration, 0.5f);
  EXPECT_EQ(a.Key(1).duration, 0.25f);
  EXPECT_EQ(a.GetDuration(false), 0.75f);
  EXPECT_EQ(a.GetDuration(true), 0.5f);
  EXPECT_EQ(a.Key(0).samples[0].position, qzVector3(1, 2, 3));
  EXPECT_EQ(a.Key(1).samples[0].position, qzVector3(4, 5, 6));
  ExpectQuarterTurnAboutZ(a.Key(0).samples[1].rotation, "knee, key 0");
  EXPECT_NEAR(std::fabs(a.Key(1).samples[1].rotation.w), 1.0f, 1e-6f);
}

TEST_F(FileLayout, AnimationInTheEarlierLayout) {
  // Any other first word, the version, a word, the length, a float, the
  // channels each with 28 unused bytes, then per key a duration, a position
  // and a rotation (x, y, z, w).
  ByteRecord r;
  r.Raw("QZ2").Int(7).Int(0x100000).Int(99).Float(2.5f).Float(9.0f).Int(1);
  r.String("HIP").Floats({11, 12, 13, 14, 15, 16}).Int(17);
  r.Int(2);
  r.Float(1.0f).Floats({1, 2, 3}).Floats({0, 0, std::sqrt(0.5f), std::sqrt(0.5f)});
  r.Float(1.25f).Floats({4, 5, 6}).Floats({0, 0, 0, 1});
  WriteBytes("Models/Old.QZA", r.Bytes());
  LogCapture log;
  qzAnimation a(u"Models\\Old.anm", true);
  EXPECT_TRUE(log.lines.empty()) << log.All();
  ASSERT_EQ(a.ChannelCount(), 1);
  EXPECT_EQ(a.ChannelName(0), u"HIP");
  ASSERT_EQ(a.KeyCount(), 2);
  EXPECT_EQ(a.GetDuration(false), 2.5f) << "the file's own length, not the keys' sum";
  EXPECT_EQ(a.GetDuration(true), 0.0f);
  EXPECT_EQ(a.Key(0).duration, 1.0f);
  EXPECT_EQ(a.Key(1).duration, 1.25f);
  EXPECT_EQ(a.Key(0).samples[0].position, qzVector3(1, 2, 3));
  EXPECT_EQ(a.Key(1).samples[0].position, qzVector3(4, 5, 6));
  ExpectQuarterTurnAboutZ(a.Key(0).samples[0].rotation, "key 0");
  EXPECT_EQ(a.Key(1).samples[0].rotation, qzQuaternion(0, 0, 0, 1));
}

TEST_F(FileLayout, SkeletonOfTheLatestVersion) {
  // "QZ2", a word, kind 4, version 4 and its extra word; then the roots,
  // each bone with name, head, tail, third point, index, shape centre and
  // size, and its children.
  ByteRecord r;
  r.Raw("QZ2").Int(0).Int(4).Int(4).Int(0).Int(1);
  r.String("ROOT").Floats({0, 0, 0}).Floats({0, 0.5f, 0}).Floats({1, 2, 3}).Int(0);
  r.Floats({0, 0.25f, 0}).Floats({0.1f, 0.5f, 0.1f}).Int(1);
  r.String("ARM").Floats({0, 1, 0}).Floats({0, 2, 0}).Floats({4, 5, 6}).Int(1);
  r.Floats({0, 1.5f, 0}).Floats({0.2f, 1, 0.3f}).Int(0);
  WriteBytes("Models/Arm.QZSK", r.Bytes());
  LogCapture log;
  qzSkeleton skeleton(u"Models\\Arm.QZSK", nullptr);
  EXPECT_TRUE(log.lines.empty()) << log.All();
  ASSERT_EQ(skeleton.BoneCount(), 2);
  ASSERT_EQ(skeleton.Roots().count, 1);
  const qzBone* root = &skeleton.Roots()[0];
  EXPECT_EQ(root->name, u"ROOT");
  ASSERT_EQ(root->children.count, 1);
  const qzBone* arm = &root->children[0];
  EXPECT_EQ(arm->name, u"ARM");
  EXPECT_EQ(root->tail, qzVector3(0, 0.5f, 0));
  EXPECT_EQ(root->third, qzVector3(1, 2, 3));
  EXPECT_EQ(root->shapeCentre, qzVector3(0, 0.25f, 0));
  EXPECT_EQ(root->shapeSize, qzVector3(0.1f, 0.5f, 0.1f));
  EXPECT_EQ(arm->index, 1);
  EXPECT_EQ(arm->head, qzVector3(0, 1, 0));
  EXPECT_EQ(arm->tail, qzVector3(0, 2, 0));
  EXPECT_EQ(arm->third, qzVector3(4, 5, 6));
  EXPECT_EQ(arm->shapeCentre, qzVector3(0, 1.5f, 0));
  EXPECT_EQ(arm->shapeSize, qzVector3(0.2f, 1, 0.3f));
  EXPECT_EQ(arm->parentOffset, qzVector3(0, 0.5f, 0)) << "head less the parent's tail";
  EXPECT_EQ(skeleton.MotionBone(), arm) << "the root's first child";
}

TEST_F(FileLayout, SkeletonOfTheFirstVersionHasNamesAndChildrenOnly) {
  ByteRecord r;
  r.Raw("QZ2").Int(0).Int(4).Int(1).Int(1);
  r.String("A").Int(1).String("B").Int(0);
  WriteBytes("Models/Old.QZSK", r.Bytes());
  LogCapture log;
  qzSkeleton skeleton(u"Models\\Old.QZSK", nullptr);
  ASSERT_EQ(skeleton.BoneCount(), 2);
  ASSERT_NE(skeleton.FindBone(u"B"), nullptr);
  EXPECT_EQ(skeleton.FindBone(u"B")->index, 1) << "numbered in reading order";
  EXPECT_EQ(log.Count("Update your AM exporter"), 2);
}

TEST(MeshFileLayout, AVersion4MeshReadsFieldByField) {
  ByteRecord r;
  // Header: magic, a word, type 3, version 4, a word, a string.
  r.Raw("QZ2").Int(77).Int(3).Int(4).Int(88).String("exporter");
  // One buffer set: two 8-byte elements (position, then the end marker),
  // three vertices in one static stream of stride 12, three indices.
  r.Int(1).Int(2);
  r.Short(0).Short(0).Byte(2).Byte(0).Byte(0).Byte(0);
  r.Short(0xFF).Short(0).Byte(17).Byte(0).Byte(0).Byte(0);
  r.Int(3).Int(1).Byte(0).Int(12).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
  r.Int(3).Int(0).Int(2).Int(1);
  // One material: shader, a texture parameter and a 16-byte one.
  r.Int(1).String("Plain.QZS").Int(2);
  r.String("DiffuseTex").Int(1).String("Road.tga");
  r.String("Tint").Int(3).Int(16).Floats({0.25f, 0.5f, 0.75f, 1});
  // One draw group: box, name, one batch (set, material, vertex range, index range).
  r.Int(1).Floats({0.5f, 0.5f, 0, 0.5f, 0.5f, 0}).String("Group").Int(1);
  r.Int(0).Int(0).Int(0).Int(3).Int(0).Int(3);
  // One node: name, position, orientation, scale, a word, second name, group, a word.
  r.Int(1).String("TRI").Floats({1, 2, 3}).Floats({0, 0, 0, 1}).Floats({2, 2, 2}).Int(5).String("Second");
  r.Int(0).Int(6);
  // One tape: name, position, second vector.
  r.Int(1).String("EXHAUST").Floats({0, -1, 2}).Floats({0, 0, 1});

  qzMemoryReadStream stream(u"Models\\Tri.QZM", r.Bytes().data(), static_cast<int32_t>(r.Size()));
  qzMeshFile mesh;
  LogCapture log;
  ASSERT_TRUE(ReadMeshFile(stream, qzMeshReadMode::Static, mesh)) << log.All();
  EXPECT_EQ(stream.Remaining(), 0) << "every field read, none left";
  EXPECT_EQ(mesh.version, 4);
  ASSERT_EQ(mesh.bufferSets.size(), 1u);
  const qzMeshFileBufferSet& set = mesh.bufferSets[0];
  ASSERT_EQ(set.elements.size(), 1u);
  EXPECT_EQ(set.elements[0].type, 2);
  EXPECT_EQ(set.elements[0].usage, 0);
  EXPECT_EQ(set.vertexCount, 3);
  ASSERT_EQ(set.streams.size(), 1u);
  EXPECT_FALSE(set.streams[0].dynamic);
  EXPECT_EQ(set.streams[0].stride, 12);
  ASSERT_EQ(set.streams[0].bytes.size(), 36u);
  float x1;
  std::memcpy(&x1, set.streams[0].bytes.data() + 12, 4);
  EXPECT_EQ(x1, 1.0f);
  EXPECT_EQ(set.indices, (std::vector<int32_t>{0, 2, 1}));
  ASSERT_EQ(mesh.materials.size(), 1u);
  EXPECT_EQ(mesh.materials[0].shader, u"Plain.QZS");
  ASSERT_EQ(mesh.materials[0].params.size(), 2u);
  EXPECT_EQ(mesh.materials[0].params[0].name, u"DiffuseTex");
  EXPECT_EQ(mesh.materials[0].params[0].kind, 1);
  EXPECT_EQ(mesh.materials[0].params[0].texture, u"Road.tga");
  EXPECT_EQ(mesh.materials[0].params[1].name, u"Tint");
  EXPECT_EQ(mesh.materials[0].params[1].kind, 3);
  ASSERT_EQ(mesh.materials[0].params[1].data.size(), 16u);
  EXPECT_EQ(mesh.materials[0].params[1].data[4 * 3 + 3], 0x3F) << "1.0f ends the data";
  ASSERT_EQ(mesh.groups.size(), 1u);
  EXPECT_EQ(mesh.groups[0].box.centre, qzVector3(0.5f, 0.5f, 0));
  EXPECT_EQ(mesh.groups[0].box.halfExtents, qzVector3(0.5f, 0.5f, 0));
  ASSERT_EQ(mesh.groups[0].batches.size(), 1u);
  const qzMeshBatchRecord& batch = mesh.groups[0].batches[0];
  EXPECT_EQ(batch.bufferSet, 0);
  EXPECT_EQ(batch.material, 0);
  EXPECT_EQ(batch.vertices.first, 0);
  EXPECT_EQ(batch.vertices.count, 3);
  EXPECT_EQ(batch.indices.first, 0);
  EXPECT_EQ(batch.indices.count, 3);
  ASSERT_EQ(mesh.nodes.size(), 1u);
  EXPECT_EQ(mesh.nodes[0].name, u"TRI");
  EXPECT_EQ(mesh.nodes[0].position, qzVector3(1, 2, 3));
  EXPECT_EQ(mesh.nodes[0].orientation, qzQuaternion(0, 0, 0, 1));
  EXPECT_EQ(mesh.nodes[0].scale, qzVector3(2, 2, 2));
  EXPECT_EQ(mesh.nodes[0].secondName, u"Second");
  EXPECT_EQ(mesh.nodes[0].group, 0);
  ASSERT_EQ(mesh.tapes.size(), 1u);
  EXPECT_EQ(mesh.tapes[0].name, u"EXHAUST");
  EXPECT_EQ(mesh.tapes[0].position, qzVector3(0, -1, 2));
  EXPECT_EQ(mesh.tapes[0].second, qzVector3(0, 0, 1));
}

}  // namespace
