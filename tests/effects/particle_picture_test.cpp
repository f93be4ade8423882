// Effects drawn by OpenGL and read back: an additive fire, a smoke puff and a
// street-lamp halo, each where GLM projects it; a decal, a fading skid strip
// and the flare's glow, probed; with the sample textures of the game folder.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "effects/flare/lens_flare.h"
#include "effects/ground/skid_marks.h"
#include "tests/effects/effects_fixture.h"
#include "tests/engine/maths/maths_oracle.h"
#include "tests/support/other_rasteriser.h"
#include "world/environment/sky_set.h"
#include "world/session/world_scene.h"

namespace {

class ParticlePictureTestBase : public EffectsTestOn<GLGuiTest> {
 protected:
  std::vector<uint32_t> Frame() {
    qzWorldScene& world = session->World();
    video->BeginScene();
    video->SetViewport(&world, qzRect{0, 0, 800, 600}, 0.0f, 1.0f);
    video->Clear(qzClearTarget | qzClearDepth, qzColour{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    world.SetViewAndProjection(camera.View(), camera.Projection());
    Render(4);
    video->EndScene();
    video->Present();
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(video->ReadFrontBuffer(pixels));
    return pixels;
  }
  // A fire, a blue-tinted smoke puff and a street-lamp halo, seen from 100 units.
  std::vector<uint32_t> Scene3() {
    camera.SetPosition(qzVector3(0.0f, 0.0f, 100.0f));
    camera.Update();
    qzParticle* fire = qzShared.fireMaker->Allocate(1);
    fire->position = firePlace;
    qzParticle* smoke = qzShared.smokeMaker->Allocate(1);
    smoke->position = smokePlace;
    smoke->colour = qzColour{0.2f, 0.4f, 1.0f, 1.0f};
    qzParticle* halo = qzShared.halos[4]->Allocate(2);
    halo->position = haloPlace;
    halo->quads.push_back({0.0f, 0.0f, 1.0f, 1.0f, -5.0f, -5.0f, 10.0f, 10.0f});
    return Frame();
  }
  const qzVector3 firePlace{-25.0f, 0.0f, 0.0f}, smokePlace{25.0f, 0.0f, 0.0f}, haloPlace{0.0f, 25.0f, 0.0f};

  // Where GLM's view and projection put a world point, in pixels.
  glm::dvec2 OnScreen(const qzVector3& p) const {
    const glm::dmat4 view = glm::rotate(glm::dmat4(1.0), 3.14159265358979, glm::dvec3(0, 1, 0)) *
                            glm::translate(glm::dmat4(1.0), -ToGlm(camera.Position()));
    const glm::dvec4 clip =
        glm::perspectiveLH_ZO<double>(1.2, 800.0 / 600.0, 1.0, 4000.0) * view * glm::dvec4(ToGlm(p), 1.0);
    return {(1.0 + clip.x / clip.w) * 400.0, (1.0 - clip.y / clip.w) * 300.0};
  }
};

class ParticlePictureTest : public ParticlePictureTestBase {};

TEST_F(ParticlePictureTest, FireSmokeAndAHaloShowWhereGlmProjectsThem) {
  const std::vector<uint32_t> pixels = Scene3();
  SavePicture("particles", pixels, 800, 600);
  ASSERT_EQ(pixels.size(), 800u * 600u);
  auto at = [&](const glm::dvec2& p) {
    return pixels[static_cast<size_t>(static_cast<int>(p.y)) * 800 + static_cast<size_t>(static_cast<int>(p.x))];
  };
  const uint32_t fireCentre = at(OnScreen(firePlace));
  EXPECT_GT(Channel(fireCentre, 16), 200) << std::hex << fireCentre;  // orange: strong red
  EXPECT_GT(Channel(fireCentre, 8), 80);
  EXPECT_LT(Channel(fireCentre, 0), 80);
  const uint32_t smokeCentre = at(OnScreen(smokePlace));
  EXPECT_GT(Channel(smokeCentre, 0), Channel(smokeCentre, 16) + 40) << std::hex << smokeCentre;  // tinted blue
  const uint32_t haloCentre = at(OnScreen(haloPlace));
  EXPECT_GT(Channel(haloCentre, 16), 150) << std::hex << haloCentre;
  // The fire is a 20-unit square at 100 units: 10 x cot(0.6) / 100 x 300
  // pixels from its centre to an edge; a little beyond that the frame is black.
  const double half = 10.0 / std::tan(0.6) / 100.0 * 300.0;
  EXPECT_EQ(at(OnScreen(firePlace) + glm::dvec2(0.0, half + 4.0)) & 0xFFFFFF, 0u);
  EXPECT_EQ(at({5.0, 5.0}) & 0xFFFFFF, 0u);
}

TEST_F(ParticlePictureTest, OtherRasteriserAgrees) {
  const std::vector<uint32_t> here = Scene3();
  if (WriteFramesForTheParent(here)) return;
  const std::vector<uint32_t> there =
      FramesOnTheOtherRasteriser("ParticlePictureTest.OtherRasteriserAgrees", Path("frames.bin"), here.size());
  ASSERT_EQ(there.size(), here.size());
  int differing = 0;
  for (size_t i = 0; i < here.size(); ++i) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
      worst = std::max(worst, std::abs(Channel(here[i], shift) - Channel(there[i], shift)));
    differing += worst > 2;
  }
  EXPECT_LE(differing, 400) << "texels that differ by more than 2 between " << ThisRasteriser() << " and "
                            << OtherRasteriser();
}

}  // namespace

namespace {

class GroundPictureTest : public ParticlePictureTestBase {};

// A decal and a skid strip facing the camera over a grey frame: the decal's
// texels where GLM puts its centre, the 30-s strip at half its alpha; then
// the flare's glow alone on black, at alpha sqrt(0.2).
TEST_F(GroundPictureTest, ADecalASkidStripAtHalfAlphaAndTheGlowShowAsProbed) {
  camera.SetPosition(qzVector3(0.0f, 0.0f, 100.0f));
  camera.SetFarClip(20000.0f);
  camera.Update();
  qzDecalMaterial* splat = qzShared.bloodMaker->SplatMaterial();
  const int32_t id = qzDecalCount;
  qzDecal* decal = qzDecalRenderer::AllocDecal(splat);
  const qzVector3 decalCorners[4] = {{-40, -20, 0}, {-40, 20, 0}, {0, -20, 0}, {0, 20, 0}};
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int k = 0; k < 4; ++k) {
    decal->corners[k] = decalCorners[k];
    decal->uv[k][0] = uv[k][0];
    decal->uv[k][1] = uv[k][1];
  }
  qzSkidMarks* marks = qzSkidMarks::Acquire();
  for (int i = 0; i < 8; ++i)
    marks->AddMark(qzVector3(25.0f, -20.0f + 5.0f * i, 0.0f), qzVector3(0, 0, 1), qzVector3(0, 1, 0), 0.0f);
  Step(30.0f);
  ASSERT_EQ(marks->Strips().size(), 1u);

  qzWorldScene& world = session->World();
  video->BeginScene();
  video->SetViewport(&world, qzRect{0, 0, 800, 600}, 0.0f, 1.0f);
  video->Clear(qzClearTarget | qzClearDepth, qzColour{0.5f, 0.5f, 0.5f, 1.0f}, 1.0f, 0);
  world.SetViewAndProjection(camera.View(), camera.Projection());
  ASSERT_TRUE(qzDecalRenderer::QueueDecal(id));
  Render(1);
  Render(2);
  video->EndScene();
  video->Present();
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(video->ReadFrontBuffer(pixels));
  SavePicture("decal_and_skid", pixels, 800, 600);
  ASSERT_EQ(pixels.size(), 800u * 600u);
  auto at = [&](const glm::dvec2& p) {
    return pixels[static_cast<size_t>(static_cast<int>(p.y)) * 800 + static_cast<size_t>(static_cast<int>(p.x))];
  };
  const uint32_t splatCentre = at(OnScreen({-20.0f, 0.0f, 0.0f}));
  EXPECT_GT(Channel(splatCentre, 16), Channel(splatCentre, 8) + 30) << std::hex << splatCentre << " dark red";
  // Skid texels (20, 20, 20) at 0.8 alpha, halved at 30 s: 20 x 0.4 + 128 x 0.6.
  const uint32_t skid = at(OnScreen({25.0f, 0.0f, 0.0f}));
  EXPECT_NEAR(Channel(skid, 16), 85, 6) << std::hex << skid;
  EXPECT_NEAR(Channel(at({790.0, 590.0}), 16), 127, 2) << "the grey frame";

  // The sun up and to the right, so that the ghosts lie away from the glow.
  qzVector3 sun(0.456f, 0.228f, -1.0f);
  sun.Normalize();
  qzLensFlare flare;
  auto* sky = new qzSkySet;
  sky->flareDirection[0] = sun.x;
  sky->flareDirection[1] = sun.y;
  sky->flareDirection[2] = sun.z;
  world.SetSkySet(sky);
  flare.intensity = 1.0f;
  video->BeginScene();
  video->SetViewport(&world, qzRect{0, 0, 800, 600}, 0.0f, 1.0f);
  video->Clear(qzClearTarget | qzClearDepth, qzColour{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
  qzRender render(&camera, 28);
  flare.Render(&render);
  video->EndScene();
  video->Present();
  ASSERT_TRUE(video->ReadFrontBuffer(pixels));
  SavePicture("flare_glow", pixels, 800, 600);
  // The glow's centre texel (255, 255, 224) added at alpha sqrt(0.2) = 0.447.
  const glm::dvec2 q = OnScreen(sun * 10000.0f + camera.Position());
  ASSERT_TRUE(q.x > 0.0 && q.x < 800.0 && q.y > 0.0 && q.y < 600.0) << q.x << " " << q.y;
  const uint32_t glow = at(q);
  EXPECT_NEAR(Channel(glow, 16), 114, 8) << std::hex << glow;
}

}  // namespace
