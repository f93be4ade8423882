// A blast's shock wave drawn by OpenGL and read back.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/explosions/explosion.h"
#include "tests/effects/effects_fixture.h"
#include "tests/support/other_rasteriser.h"

namespace {

int Green(uint32_t pixel) { return Channel(pixel, 8); }

class ExplosionPictureTest : public EffectsTestOn<GLGuiTest> {
 protected:
  bool WantsModels() const override { return true; }

  // The one entity drawn in every pass over black, seen from 100 units.
  std::vector<uint32_t> Frame(qzEntity* entity) {
    qzWorldScene& world = session->World();
    video->BeginScene();
    video->SetViewport(&world, qzRect{0, 0, 800, 600}, 0.0f, 1.0f);
    video->Clear(qzClearTarget | qzClearDepth, qzColour{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    world.SetViewAndProjection(camera.View(), camera.Projection());
    for (int32_t pass = 0; pass < 5; ++pass) {
      qzRender render(&camera, pass);
      entity->HandleMessage(qzRenderMessage.id, &render, static_cast<int32_t>(sizeof render), 0);
    }
    video->EndScene();
    video->Present();
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(video->ReadFrontBuffer(pixels));
    return pixels;
  }
};

// A blast on a wall that faces the camera: its wave is ten nested rings,
// each faded by its own AlphaFader, the outermost at a tenth of the
// innermost's strength. Drawn with a shader that never read the fader, every
// ring showed at full strength and the wave never faded on screen; and a wall
// facing straight along z gave the wave no frame at all, so nothing showed.
TEST_F(ExplosionPictureTest, TheShockWaveFadesRingByRingOutwards) {
  camera.SetPosition(qzVector3(0.0f, 0.0f, 100.0f));
  camera.Update();
  qzExplosion* blast = qzExplosion::Create(nullptr, qzVector3(), qzVector3(0.0f, 0.0f, 1.0f), 0, 0);
  ASSERT_NE(blast, nullptr);
  const std::vector<uint32_t> pixels = Frame(blast);
  SavePicture("shock_wave_" + ThisRasteriser(), pixels, 800, 600);
  ASSERT_EQ(pixels.size(), 800u * 600u);

  // The rings cross the row through the blast's centre (the middle of the
  // frame) as runs of lit pixels; the inner rings overlap into one run, the
  // outermost stands apart.
  std::vector<std::vector<int>> runs;
  bool inRun = false;
  for (int x = 400; x < 800; ++x) {
    const int g = Green(pixels[300u * 800u + static_cast<size_t>(x)]);
    if (g > 2 && !inRun) runs.emplace_back();
    if (g > 2) runs.back().push_back(g);
    inRun = g > 2;
  }
  ASSERT_GE(runs.size(), 2u) << "nested rings";
  const int innermost = runs.front().front();
  const int outermost = *std::max_element(runs.back().begin(), runs.back().end());
  EXPECT_GT(innermost, 40) << "the innermost ring shows";
  EXPECT_LT(runs.front().back(), innermost) << "fainter outwards";
  EXPECT_LT(outermost * 4, innermost) << "the outermost ring is far fainter";
}

// Mesa's two software rasterisers, llvmpipe here and softpipe in a child
// process (this test run again, writing its frame for the parent), draw the
// same half-grown blast. Both cover pixels by the same rules and blend in
// eight bits, so the wave's rings land on the same pixels; only the
// shader's arithmetic differs (llvmpipe's vectorised floats against
// softpipe's interpreter), which moves a channel by a step or two. A ring
// edge that falls on a pixel's centre may still round into a neighbour, so
// some pixels differ by more: ten, by 25 at most, when this was written;
// the test allows a hundred of the frame's 480,000, by a quarter of the
// scale. A missing, shifted or unfaded ring would differ along its whole
// length: thousands of pixels, by its full level.
TEST_F(ExplosionPictureTest, TheOtherRasteriserDrawsTheSameBlast) {
  camera.SetPosition(qzVector3(0.0f, 0.0f, 100.0f));
  camera.Update();
  qzExplosion* blast = qzExplosion::Create(nullptr, qzVector3(), qzVector3(0.0f, 0.0f, 1.0f), 0, 0);
  ASSERT_NE(blast, nullptr);
  for (int i = 0; i < 30; ++i) Step(1.0f / 75.0f);
  ASSERT_FALSE(qzExplosion::Live().empty()) << "still growing";
  const std::vector<uint32_t> here = Frame(blast);
  ASSERT_EQ(here.size(), 800u * 600u);
  if (WriteFramesForTheParent(here)) return;
  SavePicture("blast_" + ThisRasteriser(), here, 800, 600);
  const std::vector<uint32_t> there = FramesOnTheOtherRasteriser(
      "ExplosionPictureTest.TheOtherRasteriserDrawsTheSameBlast", Path("frame.bin"), here.size());
  ASSERT_EQ(there.size(), here.size());
  SavePicture("blast_" + OtherRasteriser(), there, 800, 600);
  int lit = 0, differing = 0, worst = 0;
  for (size_t i = 0; i < here.size(); ++i) {
    int diff = 0;
    for (int shift = 0; shift < 24; shift += 8)
      diff = std::max(diff, std::abs(Channel(here[i], shift) - Channel(there[i], shift)));
    lit += Green(here[i]) > 2;
    differing += diff > 2;
    worst = std::max(worst, diff);
  }
  std::printf("%d lit pixels; %d differ by more than 2, by %d at most\n", lit, differing, worst);
  EXPECT_GT(lit, 5000) << "the wave shows";
  EXPECT_LE(differing, 100) << ThisRasteriser() << " and " << OtherRasteriser();
  EXPECT_LE(worst, 64);
}

}  // namespace
