// The sample models of the built game folder load cleanly and the walking
// figure walks: its walk moves the hips forward as root motion and swings
// the legs.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(SampleModels, WalkerHipsStayAtTheirRestHeight) {
  // The motion bone is posed without translation: its travel is root motion,
  // and a pose built on the last step's own position would rise by the rest
  // height of the hips at every step.
  qzSkeleton skeleton(u"Models\\Walker.QZSK", nullptr);
  qzAnimation walk(u"Models\\Walk.QZA", true);
  skeleton.AddAnimation(&walk);
  skeleton.PlayAnimation(&walk, 0.0f, -1, 0.0f, 1.0f);
  for (int step = 0; step < 100; ++step) {
    skeleton.Advance(0.05f);
    skeleton.TakeRootMotion();
    qzVector3 hips(0, 0.95f, 0);
    skeleton.TransformPointByBone(skeleton.MotionBone(), hips);
    ASSERT_NEAR(hips.y, 0.95f, 1e-4f) << "step " << step;
  }
}

TEST_F(SampleModels, WalkerBendsItsKneesForward) {
  // A knee bends towards where the walker goes (+z): at every pose it lies
  // on the line from hip to foot or ahead of it, never behind, and some pose
  // bends each knee clearly.
  qzSkeleton skeleton(u"Models\\Walker.QZSK", nullptr);
  qzAnimation walk(u"Models\\Walk.QZA", true);
  skeleton.AddAnimation(&walk);
  skeleton.PlayAnimation(&walk, 0.0f, -1, 0.0f, 1.0f);
  const struct {
    const char16_t* thigh;
    const char16_t* shin;
    float x;
  } legs[] = {{u"LEFTTHIGH", u"LEFTSHIN", -0.1f}, {u"RIGHTTHIGH", u"RIGHTSHIN", 0.1f}};
  float bent[2] = {0.0f, 0.0f};
  for (int step = 0; step < 16; ++step) {
    skeleton.Advance(0.0625f);
    for (int leg = 0; leg < 2; ++leg) {
      qzVector3 hip(legs[leg].x, 0.95f, 0), knee(legs[leg].x, 0.5f, 0), foot(legs[leg].x, 0, 0);
      skeleton.TransformPointByBone(skeleton.FindBone(legs[leg].thigh), hip);
      skeleton.TransformPointByBone(skeleton.FindBone(legs[leg].shin), knee);
      skeleton.TransformPointByBone(skeleton.FindBone(legs[leg].shin), foot);
      // Where the hip-foot line passes at the knee's height.
      const float t = (hip.y - knee.y) / (hip.y - foot.y);
      const float ahead = knee.z - (hip.z + t * (foot.z - hip.z));
      EXPECT_GE(ahead, -1e-4f) << "step " << step << ": the knee of leg " << leg << " bends backwards";
      bent[leg] = std::max(bent[leg], ahead);
    }
  }
  EXPECT_GT(bent[0], 0.05f);
  EXPECT_GT(bent[1], 0.05f);
}

}  // namespace
