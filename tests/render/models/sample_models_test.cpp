// The sample models of the built game folder load cleanly and the walking
// figure walks: its walk moves the hips forward as root motion and swings
// the legs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/models/mesh_file.h"
#include "render/models/skeleton.h"
#include "tests/render/models/model_fixture.h"
#include "tests/render/video/texture_file_fixture.h"
#include "tests/support/log_capture.h"

namespace {

class SampleModels : public ModelFolderTest {
 protected:
  void SetUp() override {
    ModelFolderTest::SetUp();
    for (const char* name : {"CarBody.QZM", "Building.QZM", "Walker.QZM", "Walker.QZSK", "Walk.QZA"}) {
      const std::vector<uint8_t> bytes = ReadBytes(SampleGameDir() + "/Models/" + name);
      ASSERT_FALSE(bytes.empty()) << name << " is not in the built game folder";
      WriteBytes(std::string("Models/") + name, bytes);
    }
  }
};

TEST_F(SampleModels, MeshesReadWithTheirShaders) {
  const struct {
    const char16_t* file;
    qzMeshReadMode mode;
    const char* shader;
    float top;  // highest point
  } cases[] = {{u"Models\\CarBody.QZM", qzMeshReadMode::Static, "Model.QZS", 1.35f},
               {u"Models\\Building.QZM", qzMeshReadMode::Static, "Model.QZS", 20.0f},
               {u"Models\\Walker.QZM", qzMeshReadMode::Skinned, "QZSKIN.QZS", 1.77f}};
  for (const auto& c : cases) {
    LogCapture log;
    std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(c.file));
    qzMeshFile file;
    ASSERT_TRUE(ReadMeshFile(*stream, c.mode, file)) << qzWideToUtf8(c.file);
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];
    EXPECT_EQ(qzWideToUtf8(file.materials.at(0).shader), c.shader);
    const qzBox& box = file.groups.at(0).box;
    EXPECT_NEAR(box.centre.y + box.halfExtents.y, c.top, 1e-5f) << qzWideToUtf8(c.file);
    // The models are boxes of 24 vertices, a quad of 4 per face: every
    // vertex's normal points from its box's centre to its face's centre.
    const qzMeshFileStream& s = file.bufferSets.at(0).streams.at(0);
    const size_t normalAt = c.mode == qzMeshReadMode::Skinned ? 16 : 12;
    auto read = [&](int32_t v, size_t at) {
      float f[3];
      std::memcpy(f, s.bytes.data() + static_cast<size_t>(v) * s.stride + at, 12);
      return qzVector3(f[0], f[1], f[2]);
    };
    const int32_t vertices = file.bufferSets[0].vertexCount;
    ASSERT_EQ(vertices % 24, 0) << qzWideToUtf8(c.file);
    for (int32_t box = 0; box < vertices; box += 24) {
      qzVector3 centre = qzVector3::Zero;
      for (int32_t v = box; v < box + 24; ++v) centre = centre + read(v, 0) * (1.0f / 24);
      for (int32_t face = box; face < box + 24; face += 4) {
        qzVector3 middle = qzVector3::Zero;
        for (int32_t v = face; v < face + 4; ++v) middle = middle + read(v, 0) * 0.25f;
        qzVector3 outwards = middle - centre;
        outwards.Normalize();
        for (int32_t v = face; v < face + 4; ++v)
          ExpectVectorNear(read(v, normalAt), outwards, 1e-5f, qzWideToUtf8(c.file) + " vertex " + std::to_string(v));
      }
    }
  }
}

TEST_F(SampleModels, WalkerWalksForward) {
  qzSkeleton skeleton(u"Models\\Walker.QZSK", nullptr);
  ASSERT_EQ(skeleton.BoneCount(), 10);
  ASSERT_NE(skeleton.MotionBone(), nullptr);
  EXPECT_EQ(qzWideToUtf8(skeleton.MotionBone()->name), "HIPS");
  qzAnimation walk(u"Models\\Walk.QZA", true);
  skeleton.AddAnimation(&walk);
  skeleton.PlayAnimation(&walk, 0.0f, -1, 0.0f, 1.0f);
  // A whole pass (four keys of a quarter second) moves the hips 1.4 forward.
  float forward = 0.0f;
  float swing = 0.0f;
  for (int i = 0; i < 8; ++i) {
    skeleton.Advance(0.125f);
    forward += skeleton.TakeRootMotion().z;
    qzVector3 foot(-0.1f, 0, 0);
    skeleton.TransformPointByBone(skeleton.FindBone(u"leftshin"), foot);
    swing = std::max(swing, std::fabs(foot.z));
  }
  EXPECT_NEAR(forward, 1.4f, 1e-4f);
  EXPECT_GT(swing, 0.3f);
}

}  // namespace
