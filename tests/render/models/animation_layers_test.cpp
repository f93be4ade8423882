// Animation layers on a skeleton: key stepping and passes, fades and layer
// removal, posing bones from channels, blending, and root motion.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "render/models/skeleton.h"
#include "tests/render/models/model_fixture.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
const qzVector3 kZ(0, 0, 1);

class Layers : public ModelFolderTest {
 protected:
  void SetUp() override {
    ModelFolderTest::SetUp();
    WriteBytes("Models/Chain.QZSK", WriteSkeletonFile(ChainSkeleton()));
    skeleton_ = std::make_unique<qzSkeleton>(u"Models\\Chain.QZSK", nullptr);
    ASSERT_EQ(skeleton_->BoneCount(), 4);
  }

  // Writes the clip, loads it and registers it with the skeleton.
  qzAnimation* Load(const qzAnimationClip& clip) {
    const std::string name = "Models/Clip" + std::to_string(clips_.size()) + ".QZA";
    WriteBytes(name, WriteAnimationFile(clip));
    clips_.push_back(std::make_unique<qzAnimation>(qzWideFromUtf8(name), true));
    skeleton_->AddAnimation(clips_.back().get());
    return clips_.back().get();
  }

  // Three keys of one second that leave the pose alone.
  qzAnimation* StillClip(float duration = 1.0f, int keys = 3) {
    std::vector<std::vector<qzAnimationSample>> k(static_cast<size_t>(keys), {qzAnimationSample()});
    return Load(Clip({u"UPPER"}, k, duration));
  }

  const qzAnimationLayer& Layer(size_t i) const { return skeleton_->Layers()[i]; }
  const qzMatrix& Matrix(const char16_t* bone) const { return skeleton_->BoneMatrix(skeleton_->FindBone(bone)->index); }

  std::unique_ptr<qzSkeleton> skeleton_;
  std::vector<std::unique_ptr<qzAnimation>> clips_;
};

TEST_F(Layers, KeysStepAndWrap) {
  qzAnimation* clip = StillClip();
  struct Case {
    const char* what;
    int32_t loops;
    std::vector<int32_t> keys;  // after each Advance of 0.5 s
    float passes;
  } cases[] = {
      // The third key's duration is never stepped through while looping.
      {"endless", -1, {0, 0, 1, 1, 0, 0, 1, 1, 0}, 2.0f},
      {"once", 1, {0, 0, 1, 1, 2, 2, 2, 2, 2}, 0.0f},
      {"twice", 2, {0, 0, 1, 1, 0, 0, 1, 1, 2}, 1.0f},
  };
  for (const auto& c : cases) {
    skeleton_->SetBlend({});
    skeleton_->PlayAnimation(clip, 0.0f, c.loops, 0.0f, 1.0f);
    for (size_t f = 0; f < c.keys.size(); ++f) {
      skeleton_->Advance(0.5f);
      EXPECT_EQ(Layer(0).key, c.keys[f]) << c.what << " frame " << f + 1;
    }
    EXPECT_EQ(Layer(0).passesCompleted, c.passes) << c.what;
    EXPECT_EQ(skeleton_->GetCurrentAnimation(), clip);
  }
}

TEST_F(Layers, DegenerateClipsDoNotHang) {
  struct Case {
    const char* what;
    float duration;
    int keys;
    int32_t key;  // where the layer rests
  } cases[] = {
      {"one key", 1.0f, 1, 0},            // holds its only key
      {"no time at all", 0.0f, 3, 2},     // rests on its last key instead of wrapping forever
      {"almost no time", 1e-30f, 3, -1},  // bounded work per frame; any key will do
  };
  for (const auto& c : cases) {
    qzAnimation* clip = StillClip(c.duration, c.keys);
    skeleton_->SetBlend({});
    skeleton_->PlayAnimation(clip, 0.0f, -1, 0.0f, 1.0f);
    for (int f = 0; f < 3; ++f) skeleton_->Advance(0.5f);
    if (c.key >= 0) {
      EXPECT_EQ(Layer(0).key, c.key) << c.what;
    }
    EXPECT_EQ(Layer(0).loopsLeft, -1) << c.what;
  }
}

TEST_F(Layers, FadesAndLayerRemoval) {
  qzAnimation* a = StillClip();
  qzAnimation* twoSeconds = StillClip(1.0f, 2);

  // Fade-in time 0: full weight at once.
  skeleton_->PlayAnimation(a, 0.0f, -1, 0.0f, 1.0f);
  skeleton_->Advance(0.1f);
  EXPECT_FLOAT_EQ(Layer(0).weight, 1.0f);

  // A second layer fading in over 0.5 s, at half speed: fades run on the frame
  // time. Once it is in, the layer below goes in the same step.
  skeleton_->PlayAnimation(a, 0.0f, -1, 0.5f, 0.5f);
  skeleton_->Advance(0.25f);
  ASSERT_EQ(skeleton_->Layers().size(), 2u);
  EXPECT_FLOAT_EQ(Layer(1).weight, 0.5f);
  EXPECT_FLOAT_EQ(Layer(1).elapsed, 0.125f);
  skeleton_->Advance(0.25f);
  ASSERT_EQ(skeleton_->Layers().size(), 1u);
  EXPECT_FLOAT_EQ(Layer(0).weight, 1.0f);

  // A one-pass layer with a 0.5 s fade-out on a 2 s clip: full until 1.5 s, then down to 0, and kept.
  skeleton_->PlayOnce(twoSeconds, 0.0f, 0.5f, 1.0f);
  const float weights[] = {1, 1, 1, 1, 1, 1, 0.5f, 0, 0};
  for (float w : weights) {
    skeleton_->Advance(0.25f);
    EXPECT_FLOAT_EQ(Layer(1).weight, w) << Layer(1).elapsed;
  }
  EXPECT_EQ(skeleton_->Layers().size(), 2u);
  EXPECT_FLOAT_EQ(skeleton_->GetCurrentAnimationTime(), 2.25f);

  // Fixed weights never remove anything, and stand still.
  skeleton_->SetBlend({{a, 0.5f, 0.3f}, {twoSeconds, 0.25f, 1.0f}});
  for (int f = 0; f < 5; ++f) skeleton_->Advance(0.25f);
  ASSERT_EQ(skeleton_->Layers().size(), 2u);
  EXPECT_FLOAT_EQ(Layer(0).weight, 0.3f);
  EXPECT_FLOAT_EQ(Layer(1).elapsed, 0.25f);

  // Animations that were never registered are ignored.
  qzAnimation stranger;
  skeleton_->PlayAnimation(&stranger, 0.0f, -1, 0.0f, 1.0f);
  skeleton_->SetBlend({{&stranger, 0.0f, 1.0f}});
  EXPECT_TRUE(skeleton_->Layers().empty());
  EXPECT_EQ(skeleton_->GetCurrentAnimation(), nullptr);
  EXPECT_EQ(skeleton_->GetCurrentAnimationTime(), 0.0f);
}

void ExpectMatrixNear(const qzMatrix& a, const qzMatrix& b, const std::string& what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << what << " m" << r << c;
}

qzMatrix SampleMatrix(const qzAnimationSample& s) {
  qzMatrix m;
  m.FromQuaternionTranslation(s.rotation, s.position);
  return m;
}

TEST_F(Layers, BonesFollowTheirChannelsAndParents) {
  const qzAnimationSample knee = TurnAbout({0, 1, 0}, kZ, kHalfPi);
  const qzAnimationSample hip = TurnAbout({0, 0, 0}, kZ, 0.5f);
  struct Case {
    const char* what;
    std::vector<qzWideString> channels;
    std::vector<qzAnimationSample> samples;
    qzMatrix upper, lower;
  } cases[] = {
      {"rest", {u"UPPER", u"LOWER"}, {{}, {}}, qzMatrix::Identity, qzMatrix::Identity},
      {"knee", {u"LOWER"}, {knee}, qzMatrix::Identity, SampleMatrix(knee)},
      // A bone without a channel moves with its parent; unknown channels are ignored.
      {"hip", {u"NOSUCH", u"UPPER"}, {knee, hip}, SampleMatrix(hip), SampleMatrix(hip)},
      {"both", {u"UPPER", u"LOWER"}, {hip, knee}, SampleMatrix(hip), SampleMatrix(knee) * SampleMatrix(hip)},
  };
  for (const auto& c : cases) {
    qzAnimation* clip = Load(Clip(c.channels, {c.samples, c.samples}));
    skeleton_->PlayAnimation(clip, 0.0f, -1, 0.0f, 1.0f);
    skeleton_->Advance(0.1f);
    ExpectMatrixNear(Matrix(u"UPPER"), c.upper, std::string(c.what) + " upper");
    ExpectMatrixNear(Matrix(u"LOWER"), c.lower, std::string(c.what) + " lower");
    // A rest-pose point of the bone lands where the bone took it.
    qzVector3 tail(0, 2, 0), direction(0, 1, 0);
    skeleton_->TransformByBone(skeleton_->FindBone(u"LOWER"), tail, direction);
    ExpectVectorNear(tail, qzVector3(0, 2, 0).Transform(c.lower), 1e-5f, c.what);
    ExpectVectorNear(direction, qzVector3(0, 1, 0).TransformNormal(c.lower), 1e-5f, c.what);
  }
}

TEST_F(Layers, BoneShapesDoNotChangeTheSkinning) {
  // The same turn on a skeleton whose bones carry explicit shapes.
  std::vector<qzBone> roots = ChainSkeleton();
  qzBone& upper = roots[0].children[0].children[0];
  upper.shapeCentre = qzVector3(0.1f, 0.2f, 0.7f);
  upper.shapeSize = qzVector3(0.2f, 0.2f, 1.0f);
  upper.children[0].shapeCentre = qzVector3(-0.3f, 0.0f, 0.5f);
  upper.children[0].shapeSize = qzVector3(1, 1, 1);
  WriteBytes("Models/Shaped.QZSK", WriteSkeletonFile(roots));
  skeleton_ = std::make_unique<qzSkeleton>(u"Models\\Shaped.QZSK", nullptr);
  const qzAnimationSample hip = TurnAbout({0, 0, 0}, {1, 0, 0}, 0.7f);
  const qzAnimationSample knee = TurnAbout({0, 1, 0}, kZ, -1.2f);
  qzAnimation* clip = Load(Clip({u"UPPER", u"LOWER"}, {{hip, knee}}));
  skeleton_->PlayAnimation(clip, 0.0f, -1, 0.0f, 1.0f);
  skeleton_->Advance(0.1f);
  ExpectMatrixNear(Matrix(u"LOWER"), SampleMatrix(knee) * SampleMatrix(hip), "lower");
}

TEST_F(Layers, LayersBlendOnBoneShapes) {
  const qzAnimationSample knee = TurnAbout({0, 1, 0}, kZ, kHalfPi);
  qzAnimation* rest = Load(Clip({u"LOWER"}, {{qzAnimationSample()}}));
  qzAnimation* bent = Load(Clip({u"LOWER"}, {{knee}}));
  struct Case {
    float weight;
    float angle;
  } cases[] = {{0.0f, 0.0f}, {0.5f, kHalfPi / 2}, {1.0f, kHalfPi}, {2.0f, kHalfPi}, {-1.0f, 0.0f}};
  for (const auto& c : cases) {
    // The bottom layer's own weight does not enter the pose.
    skeleton_->SetBlend({{rest, 0.0f, 0.1f}, {bent, 0.0f, c.weight}});
    skeleton_->Advance(0.1f);
    const qzMatrix& m = Matrix(u"LOWER");
    EXPECT_NEAR(std::atan2(m.m[0][1], m.m[0][0]), c.angle, 1e-5f) << c.weight;
    // The shape's centre moves along the straight line between the two poses.
    const float w = Clamp(c.weight, 0.0f, 1.0f);
    const qzVector3 restCentre(0, 1.5f, 0);
    const qzVector3 bentCentre = restCentre.Transform(SampleMatrix(knee));
    ExpectVectorNear(restCentre.Transform(m), restCentre + (bentCentre - restCentre) * w, 1e-5f,
                     std::to_string(c.weight));
  }
}

TEST_F(Layers, RootMotionLeavesThePoseAndIsTakenOnce) {
  // The motion bone walks 1 unit a second along z and turns a little.
  const qzQuaternion turn = qzQuaternion::FromAxisAngle({0, 1, 0}, 0.3f);
  qzAnimation* walk = Load(Clip({u"MOTION"}, {{{{0, 0, 0}, turn}}, {{{0, 0, 1}, turn}}, {{{0, 0, 2}, turn}}}));
  skeleton_->PlayAnimation(walk, 0.0f, -1, 0.0f, 1.0f);
  float travelled = 0.0f;
  for (int f = 0; f < 10; ++f) {
    skeleton_->Advance(0.5f);
    const qzVector3 motion = skeleton_->TakeRootMotion();
    EXPECT_EQ(skeleton_->TakeRootMotion(), motion) << "taken again without an Advance";
    EXPECT_NEAR(motion.z, 0.5f, 1e-5f) << "frame " << f;  // steady across the wraps
    travelled += motion.z;
    // The pose keeps the turn about the origin but none of the travel.
    qzMatrix expected;
    expected.SetRotation(turn);
    ExpectMatrixNear(Matrix(u"MOTION"), expected, "motion bone");
    ExpectMatrixNear(Matrix(u"LOWER"), expected, "lower");
  }
  EXPECT_NEAR(travelled, 5.0f, 1e-4f);
  EXPECT_EQ(skeleton_->BoneMatrix(0), qzMatrix::Identity);  // outside the motion bone's subtree

  // Without root motion the motion bone is posed like any other and nothing is taken.
  skeleton_->SetRootMotionEnabled(false);
  skeleton_->SetBlend({});
  skeleton_->PlayAnimation(walk, 0.0f, -1, 0.0f, 1.0f);
  skeleton_->Advance(0.5f);
  EXPECT_EQ(skeleton_->TakeRootMotion(), qzVector3::Zero);
  EXPECT_NEAR(Matrix(u"UPPER").m[3][2], 0.5f, 1e-5f);
}

}  // namespace
