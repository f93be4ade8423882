// Shared by the model tests: a game folder with the loose-file source, small
// skeletons and clips written with the content tools' writers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/files/folder_source.h"
#include "render/models/skeleton.h"
#include "tests/engine/files/files_fixture.h"
#include "tools/models/qza_writer.h"
#include "tools/models/qzsk_writer.h"

class ModelFolderTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    qzFileSystem::AddSource(new qzFolderSource);
  }
  void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    Write(path, std::string(bytes.begin(), bytes.end()));
  }
};

inline qzBone MakeBone(const char16_t* name, int32_t index, qzVector3 head, qzVector3 tail) {
  qzBone b;
  b.name = name;
  b.index = index;
  b.head = head;
  b.tail = tail;
  return b;
}

inline void AddChild(qzBone& parent, const qzBone& child) {
  qzArray<qzBone> grown;
  grown.Assign(parent.children.count + 1, qzBone());
  for (int32_t i = 0; i < parent.children.count; ++i) grown[i] = parent.children[i];
  grown[parent.children.count] = child;
  parent.children = std::move(grown);
}

// ROOT -> MOTION (a point at the origin) -> UPPER (0,0,0)-(0,1,0) -> LOWER (0,1,0)-(0,2,0).
inline std::vector<qzBone> ChainSkeleton() {
  qzBone lower = MakeBone(u"LOWER", 3, {0, 1, 0}, {0, 2, 0});
  qzBone upper = MakeBone(u"UPPER", 2, {0, 0, 0}, {0, 1, 0});
  AddChild(upper, lower);
  qzBone motion = MakeBone(u"MOTION", 1, {0, 0, 0}, {0, 0, 0});
  AddChild(motion, upper);
  qzBone root = MakeBone(u"ROOT", 0, {0, 0, 0}, {0, 0, 0});
  AddChild(root, motion);
  return {root};
}

// A sample that turns a bone about the point pivot: T(-pivot) R T(pivot).
inline qzAnimationSample TurnAbout(const qzVector3& pivot, const qzVector3& axis, float angle) {
  qzAnimationSample s;
  s.rotation = qzQuaternion::FromAxisAngle(axis, angle);
  qzMatrix r;
  r.SetRotation(s.rotation);
  s.position = pivot - pivot.TransformNormal(r);
  return s;
}

// A clip whose keys all have the given duration and the given samples.
inline qzAnimationClip Clip(std::vector<qzWideString> channels, std::vector<std::vector<qzAnimationSample>> keys,
                            float duration = 1.0f) {
  qzAnimationClip clip;
  clip.channels = std::move(channels);
  for (auto& samples : keys) clip.keys.push_back({duration, std::move(samples)});
  return clip;
}

inline void ExpectVectorNear(const qzVector3& a, const qzVector3& b, float tolerance, const std::string& what = "") {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}
