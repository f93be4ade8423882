// The lens flare on the recording device: its fading, when it issues its
// occlusion query (in view, none pending, ten polls after a result) and how
// many sprites it draws for a sun on screen, off screen and behind.
#include "effects/flare/lens_flare.h"

#include <cmath>
#include <limits>

#include "tests/effects/effects_fixture.h"
#include "world/environment/sky_set.h"
#include "world/session/world_scene.h"

namespace {

// Drives one flare by hand over a sky set whose sun the tests move. Draw runs its render pass and
// Fade its update, while Queries and Sprites count the device calls recorded since the last Draw.
class LensFlareTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    camera.SetFarClip(20000.0f);
    camera.Update();
    sky = new qzSkySet;
    session->World().SetSkySet(sky);
    flare = std::make_unique<qzLensFlare>();
  }
  void TearDown() override {
    // The flare goes while the fixture's device and session still stand; left to the member's
    // destructor, it would outlive the base TearDown.
    flare.reset();
    EffectsTest::TearDown();
  }
  void Sun(float x, float y, float z) {
    sky->flareDirection[0] = x;
    sky->flareDirection[1] = y;
    sky->flareDirection[2] = z;
  }
  void Draw(int32_t pass = 28) {
    // Clearing first makes Queries and Sprites speak of this one Draw alone.
    adapter_->ClearCalls();
    qzRender render(&camera, pass);
    flare->Render(&render);
  }
  void Fade(float dt) {
    qzUpdate update{dt};
    flare->Update(&update);
  }
  int Queries() const { return static_cast<int>(CallsStarting("Query ").size()); }
  int Sprites() const { return static_cast<int>(CallsStarting("DrawIndexedPrimitive ").size()); }

  // Kept so that Sun can change the direction after SetSkySet; this fixture does not delete it.
  qzSkySet* sky = nullptr;
  std::unique_ptr<qzLensFlare> flare;
};

TEST_F(LensFlareTest, IntensityFadesOutAtFiveAndInAtTenASecondWithinZeroToOne) {
  struct Case {
    uint8_t occluded;
    float dt;
    float after;
  };
  // The rows run in order on one flare, each starting from the intensity the last one left: 0 +
  // 0.05 x 10 = 0.5, then 1.5 held to 1, and later 1 - 0.1 x 5 = 0.5. A negative or NaN step must
  // also end inside the range.
  const Case cases[] = {
      {0, 0.05f, 0.5f},
      {0, 0.1f, 1.0f},
      {0, 0.0f, 1.0f},
      {1, 0.1f, 0.5f},
      {1, 1.0f, 0.0f},
      {0, -1.0f, 0.0f},
      {0, std::numeric_limits<float>::quiet_NaN(), 0.0f},
  };
  for (const Case& c : cases) {
    flare->occludedFlag = c.occluded;
    Fade(c.dt);
    EXPECT_NEAR(flare->intensity, c.after, 1e-6f) << c.dt;
  }
}

TEST_F(LensFlareTest, AQueryGoesOutOnlyWhenNonePendsAndTenPollsFollowedTheLastResult) {
  ASSERT_NE(flare->deviceQuery, nullptr);
  Sun(0.0f, 0.0f, -1.0f);  // straight ahead
  Draw(27);
  EXPECT_EQ(Queries(), 0) << "pass 28 only";
  Draw();
  EXPECT_EQ(Queries(), 2) << "begin and end";
  Draw();
  EXPECT_EQ(Queries(), 0) << "one pends";
  video->PollQueries(true);
  EXPECT_EQ(flare->occludedFlag, 1) << "the recording query saw no pixel";
  EXPECT_EQ(flare->countdown, 10);
  // Each round draws before it polls, so the tenth draw still finds the countdown at 1 and asks
  // nothing; the tenth poll brings it to 0.
  for (int poll = 1; poll <= 10; ++poll) {
    Draw();
    EXPECT_EQ(Queries(), 0) << poll;
    video->PollQueries(false);
  }
  Draw();
  EXPECT_EQ(Queries(), 2) << "after ten polls";
}

TEST_F(LensFlareTest, TheGlowAloneOffScreenAllFiveOnScreenNothingBehind) {
  flare->intensity = 1.0f;
  // For the second row, half the field is 0.6 rad and tan 0.6 is about 0.6841, so a sun at 0.685
  // lies less than half a pixel beyond the edge. It still gets its query, but only one sprite.
  struct Case {
    const char* name;
    qzVector3 sun;
    int sprites;
    int queries;
  };
  // The camera looks down -Z with a 1.2 rad field of view across 600 pixels.
  const Case cases[] = {
      {"ahead", {0.0f, 0.0f, -1.0f}, 5, 2},
      {"just above the screen, inside the margin", {0.0f, 0.685f, -1.0f}, 1, 2},
      {"behind", {0.0f, 0.0f, 1.0f}, 0, 0},
      {"no direction", {0.0f, 0.0f, 0.0f}, 0, 0},
  };
  for (const Case& c : cases) {
    qzVector3 d = c.sun;
    const float length = d.Length();
    // The zero direction skips the division, which would turn it into NaN.
    if (length > 0.0f) d = d / length;
    Sun(d.x, d.y, d.z);
    // Without this reset, the query begun by the row before would still pend and hold back this
    // one's.
    flare->pending = 0;
    flare->countdown = 0;
    Draw();
    EXPECT_EQ(Sprites(), c.sprites) << c.name;
    EXPECT_EQ(Queries(), c.queries) << c.name;
  }
  flare->intensity = 0.0f;
  Sun(0.0f, 0.0f, -1.0f);
  Draw();
  EXPECT_EQ(Sprites(), 0) << "no intensity, no sprite";
}

}  // namespace
