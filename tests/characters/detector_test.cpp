// The detector: a sphere in the session's collision world from construction
// to destruction; timed ones count down by each update and go below zero or
// on a game reset; permanent ones (exactly -1.0) stay.
#include "characters/detector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/effects/effects_fixture.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

// Public, so table rows can reach the scene.
class DetectorTest : public EffectsTest {
 public:
  qzScene& Entities() { return Scene(); }
  void Reset() { GameReset(); }
};

// Looks the detector up by id because a pointer kept from Create would dangle once the scene has
// deleted it.
bool Alive(qzScene& scene, int32_t id) { return scene.FindEntity(id) != nullptr; }

// Sends one update message with a chosen step straight to the scene's entities, so a row controls
// exactly how much life each call takes off. The rows look for the detector right after it, with
// no DeletePending between.
void Update(qzScene& scene, float dt) {
  qzUpdate update{dt};
  scene.Broadcast(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
}

TEST_F(DetectorTest, CreateSetsTheSphereInOrderAndTheSceneOwnsIt) {
  // The two bit masks differ so that swapped arguments would fail below: 0x2010 has to arrive as
  // the category bits and 0x1000 as the collide bits.
  qzDetector* d = qzDetector::Create(qzVector3(1, 2, 3), 50.0f, 0x2010, 0x1000, 10.0f);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetScene(), &Scene());
  EXPECT_EQ(d->sphere.GetPosition(), qzVector3(1, 2, 3));
  EXPECT_FLOAT_EQ(d->sphere.GetRadius(), 50.0f);
  EXPECT_EQ(d->sphere.GetCategoryBits(), 0x2010u);
  EXPECT_EQ(d->sphere.GetCollideBits(), 0x1000u);
  EXPECT_EQ(d->sphere.GetWorld(), &session->World().Physics()) << "in the session's collision world";
  EXPECT_TRUE(d->sphere.flags & qzGeomProbe);
  EXPECT_EQ(d->sphere.owner, d);

  qzDetector embedded;
  EXPECT_TRUE(embedded.IsPermanent());
  EXPECT_FLOAT_EQ(embedded.sphere.GetRadius(), 1.0f);
  EXPECT_EQ(embedded.GetScene(), nullptr) << "a detector someone embeds is in no scene";
  EXPECT_EQ(embedded.sphere.GetWorld(), &session->World().Physics());
}

TEST_F(DetectorTest, EdgeCases) {
  struct Row {
    const char* what;
    float life;
    std::function<void(DetectorTest&, int32_t id)> run;
  };
  const Row rows[] = {
      {"life 0 goes at the first update with a positive step", 0.0f,
       [](DetectorTest& t, int32_t id) {
         Update(t.Entities(), 0.0f);
         EXPECT_TRUE(Alive(t.Entities(), id)) << "an update of no time leaves exactly 0";
         Update(t.Entities(), 0.01f);
         EXPECT_FALSE(Alive(t.Entities(), id));
       }},
      {"an update that leaves exactly 0 keeps it; the next one takes it", 0.5f,
       [](DetectorTest& t, int32_t id) {
         // Quarters and halves are exact in binary floats, so 0.5 - 0.25 - 0.25 is exactly 0,
         // which is not below zero; the third update makes it -0.25. Steps such as 0.1 could round
         // to either side.
         Update(t.Entities(), 0.25f);
         Update(t.Entities(), 0.25f);
         EXPECT_TRUE(Alive(t.Entities(), id));
         Update(t.Entities(), 0.25f);
         EXPECT_FALSE(Alive(t.Entities(), id));
       }},
      {"several updates in one frame each subtract their own step", 1.0f,
       [](DetectorTest& t, int32_t id) {
         // 1.0 - 3 * 0.3 leaves about 0.1; 0.3 has no exact float, hence the tolerance below.
         for (int i = 0; i < 3; ++i) Update(t.Entities(), 0.3f);
         auto* d = static_cast<qzDetector*>(t.Entities().FindEntity(id));
         ASSERT_NE(d, nullptr);
         EXPECT_NEAR(d->lifeTime, 0.1f, 1e-5f);
       }},
      {"a timed detector goes at a game reset with time left", 100.0f,
       [](DetectorTest& t, int32_t id) {
         t.Reset();
         t.Entities().DeletePending();
         EXPECT_FALSE(Alive(t.Entities(), id));
       }},
      {"-1 never times out and survives a game reset", -1.0f,
       [](DetectorTest& t, int32_t id) {
         // Counted down, -1 would already be below zero after the first update, so surviving these
         // shows that permanence is decided before the time is.
         for (int i = 0; i < 100; ++i) Update(t.Entities(), 1.0f);
         t.Reset();
         t.Entities().DeletePending();
         EXPECT_TRUE(Alive(t.Entities(), id)) << "it goes only with the scene";
       }},
      {"a life just off -1 is a life, counted down", -0.99999994f,
       [](DetectorTest& t, int32_t id) {
         // -0.99999994 is the float next to -1 on the side of zero. Already negative, it drops to
         // about -1.01 here and the detector goes at once.
         Update(t.Entities(), 0.01f);
         EXPECT_FALSE(Alive(t.Entities(), id)) << "the test for -1 is by bit pattern, not a tolerance";
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    qzDetector* d = qzDetector::Create(qzVector3(), 10.0f, 0x2010, 0x1000, row.life);
    // Taken before the row runs, since the row may delete the detector and leave d dangling.
    const int32_t id = d->GetId();
    row.run(*this, id);
    // Rows share one scene, so a survivor is removed before the next row.
    if (qzEntity* left = Scene().FindEntity(id)) Scene().DeleteEntity(left);
  }
}

}  // namespace
