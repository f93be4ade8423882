// The lens flare's occlusion query on Mesa's OpenGL: a real query on the box
// far out in the sun's direction, drawn behind whatever the frame drew first.
// A flare that never heard "occluded" would shine through walls; one that
// asked every frame would stall the device; one whose probe box is smaller
// than a pixel (ten units at ten thousand) hears "occluded" under an open sky
// and never shows.
#include <memory>

#include "effects/flare/lens_flare.h"
#include "tests/effects/effects_fixture.h"
#include "world/environment/sky_set.h"
#include "world/session/session_shared.h"
#include "world/session/world_scene.h"

namespace {

class FlareOcclusionTest : public EffectsTestOn<GLGuiTest> {
 protected:
  bool WantsModels() const override { return true; }
  void SetUp() override {
    EffectsTestOn<GLGuiTest>::SetUp();
    camera.SetFarClip(20000.0f);
    camera.Update();
    // The sun a little above straight ahead (the unturned camera looks down -z).
    qzVector3 sun(0.0f, 0.2f, -1.0f);
    sun.Normalize();
    auto* sky = new qzSkySet;
    sky->flareDirection[0] = sun.x;
    sky->flareDirection[1] = sun.y;
    sky->flareDirection[2] = sun.z;
    session->World().SetSkySet(sky);
    flare = std::make_unique<qzLensFlare>();
  }
  void TearDown() override {
    flare.reset();
    EffectsTestOn<GLGuiTest>::TearDown();
  }
  // One frame: the wall (when standing) drawn first, then the flare's pass;
  // the present polls the query. True when a result came in this frame.
  bool Frame(bool wall) {
    qzWorldScene& world = session->World();
    video->BeginScene();
    video->SetViewport(&world, qzRect{0, 0, 800, 600}, 0.0f, 1.0f);
    video->Clear(qzClearTarget | qzClearDepth, qzColour{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    world.SetViewAndProjection(camera.View(), camera.Projection());
    if (wall) {
      // 4000 units square, 500 units ahead: the sun's line crosses it 100 up.
      qzMatrix m;
      m.Scale(qzVector3(4000.0f, 4000.0f, 10.0f));
      m.Translate(qzVector3(0.0f, 0.0f, -500.0f));
      qzShared.unitBox->Render(m, 1, 0);
    }
    const int32_t before = flare->countdown;
    qzRender render(&camera, 28);
    flare->Render(&render);
    video->EndScene();
    video->Present();
    // A result sets the countdown to 10 after the poll has counted it down.
    return flare->countdown == 10 && before != 10;
  }
  void Fade(float dt) {
    qzUpdate update{dt};
    flare->Update(&update);
  }

  std::unique_ptr<qzLensFlare> flare;
};

TEST_F(FlareOcclusionTest, AWallBeforeTheSunHidesTheFlareAtTheNextQueryAndFadesItOut) {
  ASSERT_NE(qzShared.unitBox, nullptr);
  ASSERT_NE(flare->deviceQuery, nullptr) << "the device gives real queries";
  // Open sky: the first result says clear and the flare fades in.
  int frames = 0;
  while (!Frame(false) && ++frames < 5) {
  }
  ASSERT_LT(frames, 5) << "the first query is answered";
  EXPECT_EQ(flare->occludedFlag, 0);
  for (int i = 0; i < 10; ++i) Fade(1.0f / 75.0f);
  EXPECT_FLOAT_EQ(flare->intensity, 1.0f);

  // The wall goes up. The flare waits its ten polls, asks once more, and
  // that answer says occluded; in between it asks nothing.
  frames = 0;
  int results = 0;
  while (flare->occludedFlag == 0 && frames < 30) {
    results += Frame(true) ? 1 : 0;
    ++frames;
  }
  EXPECT_EQ(flare->occludedFlag, 1);
  EXPECT_EQ(results, 1) << "one query after the wait";
  EXPECT_GE(frames, 10) << "the ten polls after the last result pass first";
  EXPECT_LE(frames, 12);

  // From that result the flare is gone within a fifth of a second.
  for (int i = 0; i < 15; ++i) Fade(1.0f / 75.0f);
  EXPECT_LT(flare->intensity, 1e-6f);
  Fade(1.0f / 75.0f);
  EXPECT_EQ(flare->intensity, 0.0f);

  // Down again: the next answer says clear.
  frames = 0;
  while (flare->occludedFlag == 1 && frames < 30) {
    Frame(false);
    ++frames;
  }
  EXPECT_EQ(flare->occludedFlag, 0);
}

}  // namespace
