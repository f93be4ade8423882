// Car shadows, skid marks and speed trails on the recording device: their
// per-frame limits, ageing and fading, the buffers' wraps and the pools.
#include <cstdio>

#include "effects/ground/car_shadow.h"
#include "effects/ground/skid_marks.h"
#include "effects/ground/speed_trail.h"
#include "tests/effects/effects_fixture.h"
#include "tests/support/log_capture.h"

namespace {

const qzVector3 kUp(0.0f, 1.0f, 0.0f);
const qzVector3 kForward(0.0f, 0.0f, 1.0f);

class GroundEffectsTest : public EffectsTest {
 protected:
  std::vector<int> Primitives() const {
    std::vector<int> out;
    for (const std::string& call : CallsStarting("DrawIndexedPrimitive ")) {
      unsigned type = 0;
      int base = 0, min = 0, count = 0, start = 0, prims = 0;
      if (std::sscanf(call.c_str(), "DrawIndexedPrimitive %u %d %d %d %d %d", &type, &base, &min, &count, &start,
                      &prims) == 6)
        out.push_back(prims);
    }
    return out;
  }
  static float ScalarOf(const qzShaderParams& params, const char16_t* name) {
    const qzShaderVariable* v = params.Find(InternShaderVariable(name));
    float value = -1.0f;
    if (v && v->Data()) std::memcpy(&value, v->Data(), 4);
    return value;
  }
  // A mark a unit further along the track each call.
  void Mark(qzSkidMarks& marks, int i) {
    marks.AddMark(qzVector3(0.0f, 0.0f, static_cast<float>(i)), kUp, kForward, 0.0f);
  }
};

TEST_F(GroundEffectsTest, ShadowQuadsPastSixtyFourInAFrameAreNotDrawn) {
  qzCarShadow& shadow = *qzShared.carShadow;
  LogCapture log;
  adapter_->ClearCalls();
  for (int i = 0; i < 65; ++i) {
    const qzVector3 corners[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}};
    shadow.AddQuad(corners);
  }
  EXPECT_EQ(shadow.Quads(), 64);
  EXPECT_LE(log.Count("qzCarShadow: "), 1) << "once per run";
  const std::vector<std::string> locks = CallsStarting("Lock ");
  ASSERT_EQ(locks.size(), 1u) << "one lock of 256 vertices per frame";
  EXPECT_NE(locks[0].find("size=5120"), std::string::npos) << locks[0];
  const int32_t start = shadow.Ring()->position;
  Render(2);
  EXPECT_EQ(Primitives(), std::vector<int>{128});
  EXPECT_EQ(shadow.Ring()->position, start + 256) << "the ring moves by the quads written";
  Step(kStep);
  adapter_->ClearCalls();
  Render(2);
  EXPECT_TRUE(Primitives().empty()) << "the next update begins an empty frame";
}

// The game leaves for a menu between a frame's visibility test and its render
// and the device is reset on the way back: the quads locked before are lost,
// and the next ones go into a fresh lock, never into the freed memory.
TEST_F(GroundEffectsTest, ShadowQuadsLockedBeforeADeviceResetAreDroppedAndTheNextOnesDrawn) {
  qzCarShadow& shadow = *qzShared.carShadow;
  const qzVector3 corners[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}};
  shadow.AddQuad(corners);
  shadow.AddQuad(corners);
  video->CreateOrReset(window, qzVideoSize{Width(), Height()}, nullptr);
  adapter_->ClearCalls();
  shadow.AddQuad(corners);
  EXPECT_EQ(shadow.Quads(), 1) << "the quads of the lost lock are not drawn";
  EXPECT_EQ(CallsStarting("Lock ").size(), 1u) << "a fresh lock";
  Render(2);
  EXPECT_EQ(Primitives(), std::vector<int>{2});
  Step(kStep);
  shadow.AddQuad(corners);
  video->CreateOrReset(window, qzVideoSize{Width(), Height()}, nullptr);
  adapter_->ClearCalls();
  Render(2);
  EXPECT_TRUE(Primitives().empty()) << "a render after the reset draws nothing it lost";
}

TEST_F(GroundEffectsTest, ASkidStripStaysOpaqueTwentySecondsThenFadesAndGoesAtForty) {
  qzSkidMarks* marks = qzSkidMarks::Acquire();
  ASSERT_EQ(marks->GetScene(), session->Scene());
  Mark(*marks, 0);
  Mark(*marks, 1);
  struct Case {
    float age;
    float alpha;
    size_t strips;
  };
  const Case cases[] = {{10.0f, 1.0f, 1}, {30.0f, 0.5f, 1}, {39.9f, 0.005f, 1}, {40.05f, -1.0f, 0}};
  float age = 0.0f;
  for (const Case& c : cases) {
    Step(c.age - age);
    age = c.age;
    ASSERT_EQ(marks->Strips().size(), c.strips) << c.age;
    if (!c.strips) continue;
    adapter_->ClearCalls();
    Render(2);
    EXPECT_EQ(Primitives(), std::vector<int>{2}) << c.age;
    EXPECT_NEAR(ScalarOf(*marks, u"Alpha"), c.alpha, 1e-4f) << c.age;
  }
}

TEST_F(GroundEffectsTest, TheTwoHundredFiftySeventhPointWrapsTheBuffersAndStartsTheNextStrip) {
  qzSkidMarks* marks = qzSkidMarks::Acquire();
  for (int i = 0; i < 256; ++i) Mark(*marks, i);
  ASSERT_EQ(marks->Strips().size(), 1u);
  EXPECT_EQ(marks->IndexCursor(), 1530);
  Mark(*marks, 256);
  ASSERT_EQ(marks->Strips().size(), 2u);
  EXPECT_EQ(marks->Strips()[0].indexCount, 1536);
  EXPECT_EQ(marks->Strips()[1].vertexStart, 0) << "the wrapping point starts the new strip";
  EXPECT_EQ(marks->NextVertex(), 2);
  EXPECT_EQ(marks->IndexCursor(), 0);
  Mark(*marks, 257);
  ASSERT_EQ(marks->Strips().size(), 1u) << "the overwritten strip goes";
  EXPECT_EQ(marks->Strips()[0].indexCount, 6);
}

TEST_F(GroundEffectsTest, EndStripStartsANewStripWhoseDistanceRestartsAtZero) {
  qzSkidMarks* marks = qzSkidMarks::Acquire();
  for (int i = 0; i < 3; ++i) Mark(*marks, 10 * i);
  EXPECT_FLOAT_EQ(marks->Distance(), 2.0f) << "a tenth of the 20 units run";
  marks->EndStrip();
  Mark(*marks, 100);
  EXPECT_EQ(marks->Strips().size(), 2u);
  EXPECT_EQ(marks->Distance(), 0.0f);
}

// One-point strips take vertices but no indices, so the index wrap never
// comes: the vertex end must wrap the buffers too, or every mark after the
// 511th would be dropped.
TEST_F(GroundEffectsTest, OnePointStripsWrapAtTheVertexEndInsteadOfDroppingLaterMarks) {
  qzSkidMarks* marks = qzSkidMarks::Acquire();
  for (int i = 0; i < 600; ++i) {
    Mark(*marks, i);
    marks->EndStrip();
    ASSERT_FALSE(marks->Strips().empty()) << i;
    EXPECT_EQ(marks->Strips().back().vertexStart, marks->NextVertex() - 2) << "mark " << i << " was placed";
    ASSERT_LE(marks->NextVertex(), qzSkidMarks::kVertices);
  }
}

// A track still being laid whose strip ages out (a long pause between
// marks, or one very long step) leaves no strip to extend: the next mark
// must open a new strip, not write into the emptied list.
TEST_F(GroundEffectsTest, AMarkAfterTheOpenStripAgedOutStartsANewStrip) {
  qzSkidMarks* marks = qzSkidMarks::Acquire();
  Mark(*marks, 0);
  Mark(*marks, 1);
  Step(41.0f);
  ASSERT_TRUE(marks->Strips().empty());
  Mark(*marks, 2);
  Mark(*marks, 3);
  ASSERT_EQ(marks->Strips().size(), 1u);
  EXPECT_EQ(marks->Strips()[0].vertexStart, 4) << "the new strip begins at the mark after the aged one";
  EXPECT_EQ(marks->Strips()[0].vertexCount, 4);
  EXPECT_EQ(marks->Strips()[0].indexCount, 6);
}

// A reset takes the object out of the scene; taken again from the queue it
// must come back, or its marks would never age or show again.
TEST_F(GroundEffectsTest, ASkidObjectTakenFromTheQueueAfterAResetRejoinsTheScene) {
  qzSkidMarks* marks = qzSkidMarks::Acquire();
  marks->Recycle();
  GameReset();
  EXPECT_EQ(marks->GetScene(), nullptr);
  EXPECT_TRUE(marks->Strips().empty());
  ASSERT_EQ(qzSkidMarks::Acquire(), marks) << "the front of the queue";
  EXPECT_EQ(marks->GetScene(), session->Scene());
  Mark(*marks, 0);
  Step(41.0f);
  EXPECT_TRUE(marks->Strips().empty()) << "its strips age again";
  EXPECT_NE(qzSkidMarks::Acquire(), marks) << "the queue was empty";
}

TEST_F(GroundEffectsTest, ATrailRingExpiresWhenTheTimerPassesItsBirthAndThreePointOne) {
  qzSpeedTrail* trail = qzSpeedTrail::Acquire();
  trail->AddRing(qzVector3(), kForward, 1.0f, 1.0f);
  trail->AddRing(qzVector3(0, 0, 1), kForward, 1.0f, 1.0f);
  ASSERT_EQ(trail->Segments().size(), 1u);
  EXPECT_EQ(trail->Segments()[0].indexCount, 90);
  // 33 steps of 7/75 reach 3.08, 34 reach 3.17: the ring goes in update 34.
  for (int i = 1; i <= 34; ++i) {
    Step(kStep);
    if (i == 33) {
      ASSERT_EQ(trail->Segments().size(), 1u);
      EXPECT_EQ(trail->Segments()[0].expiry.size(), 1u) << i;
    }
  }
  EXPECT_TRUE(trail->Segments().empty()) << "no ring left and a timer past 1";
}

TEST_F(GroundEffectsTest, TrailCursorsWrapTogetherAndTheRingStartsANewSegment) {
  qzSpeedTrail* trail = qzSpeedTrail::Acquire();
  for (int i = 0; i < 81; ++i) trail->AddRing(qzVector3(0, 0, static_cast<float>(i)), kForward, 1.0f, 1.0f);
  // Ring 81 ends at index 7200 (>= 7186): both cursors start over and the
  // same ring opens a segment at the start of the buffers.
  ASSERT_EQ(trail->Segments().size(), 2u);
  EXPECT_EQ(trail->Segments()[0].indexCount, 7200);
  EXPECT_EQ(trail->Segments()[1].vertexStart, 0);
  EXPECT_EQ(trail->VertexCursor(), 15);
  EXPECT_EQ(trail->IndexCursor(), 0);
  EXPECT_TRUE(trail->Active());
  // Separate first rings use vertices only; the vertex end wraps as well.
  for (int i = 0; i < 200; ++i) {
    trail->Recycle();
    ASSERT_EQ(qzSpeedTrail::Acquire(), trail);
    trail->AddRing(qzVector3(), kForward, 1.0f, 1.0f);
    ASSERT_LE(trail->VertexCursor(), qzSpeedTrail::kVertices);
  }
}

TEST_F(GroundEffectsTest, AResetDestroysTrailsAndTakesThemOutOfTheQueue) {
  qzSpeedTrail* waiting = qzSpeedTrail::Acquire();
  qzSpeedTrail* used = qzSpeedTrail::Acquire();
  EXPECT_NE(waiting, used);
  waiting->Recycle();
  const size_t entities = Scene().Entities().size();
  GameReset();
  Scene().DeletePending();
  EXPECT_EQ(Scene().Entities().size(), entities - 2);
  EXPECT_TRUE(qzSpeedTrail::FreeQueue().empty());
}

}  // namespace
