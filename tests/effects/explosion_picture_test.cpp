// A blast's shock wave drawn by OpenGL and read back.
#include <algorithm>
#include <vector>

#include "effects/explosions/explosion.h"
#include "tests/effects/effects_fixture.h"

namespace {

int Green(uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }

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
  SavePicture("shock_wave", pixels, 800, 600);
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

}  // namespace
