// The four makers of the session: what a particle looks like when it starts
// (with the random draws in the makers' order), how it ages at 75 Hz, their
// gravity, and the reset that frees everything.
#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world.h"
#include "render/video/texture.h"
#include "tests/effects/effects_fixture.h"
#include "world/session/world_scene.h"

namespace {

TEST_F(EffectsTest, MakersDrawTheirRandomNumbersInTheirOwnOrder) {
  ReferenceRand r;
  // Fire: the fade rate, then the spin, on every reset.
  auto* fire = static_cast<qzFireParticle*>(qzShared.fireMaker->Allocate(1));
  ASSERT_NE(fire, nullptr);
  const int fade = r.Next(), spin = r.Next();
  EXPECT_EQ(fire->fadeRate, 1.5f / static_cast<float>(2 + fade % 3));
  EXPECT_EQ(fire->spin, spin % 20 - 10);
  EXPECT_EQ(fire->blend, qzParticleBlendAdd);
  ASSERT_EQ(fire->quads.size(), 1u);
  EXPECT_EQ(fire->quads[0].width, 10.0f);

  // Smoke: the life scale and the spin once per new record, none on reuse.
  auto* smoke = static_cast<qzSmokeParticle*>(qzShared.smokeMaker->Allocate(1));
  const int scale = r.Next(), smokeSpin = r.Next();
  EXPECT_EQ(smoke->lifeScale, 2 + scale % 3);
  EXPECT_EQ(smoke->spin, smokeSpin % 20 - 10);
  qzShared.smokeMaker->Free(smoke);
  EXPECT_EQ(qzShared.smokeMaker->Allocate(1), smoke);
  EXPECT_EQ(smoke->lifeScale, 2 + scale % 3) << "kept for the record's life";

  // Spark: one uniform number for its size.
  auto* spark = static_cast<qzSparkParticle*>(qzShared.sparkMaker->Allocate(1));
  const float s = 0.25f + 0.5f * (0.0f + static_cast<float>(r.Next()) * (1.0f - 0.0f) / 32767.0f);
  ASSERT_EQ(spark->quads.size(), 1u);
  EXPECT_FLOAT_EQ(spark->quads[0].width, s);
  EXPECT_FLOAT_EQ(spark->quads[0].x, -s / 2.0f);

  // Blood draws nothing.
  auto* blood = static_cast<qzBloodParticle*>(qzShared.bloodMaker->Allocate(1));
  EXPECT_EQ(blood->quads[0].width, 1.25f);
  EXPECT_EQ(blood->life, 1.0f);
  EXPECT_EQ(qzRand(), r.Next()) << "no maker drew an extra number";
}

TEST_F(EffectsTest, MakersAgeTheirParticlesAtSeventyFiveHertz) {
  // A fire fading 0.5 a second reaches exactly 0 only in update 151: 150
  // float steps of 1/75 leave a little alpha.
  auto* fire = static_cast<qzFireParticle*>(qzShared.fireMaker->Allocate(1));
  fire->fadeRate = 0.5f;
  int fireUpdates = 0;
  while (!qzShared.fireMaker->Live().empty() && fireUpdates < 1000) {
    qzShared.fireMaker->Update(kStep);
    ++fireUpdates;
    EXPECT_GE(fire->colour.a, 0.0f);
  }
  EXPECT_EQ(fireUpdates, 151);

  // Smoke set to alpha 0.75 on a record of life scale 4 loses 0.75 a second
  // and goes at alpha 0.01, at an age of about 0.99 s.
  auto* smoke = static_cast<qzSmokeParticle*>(qzShared.smokeMaker->Allocate(1));
  smoke->lifeScale = 4;
  smoke->colour.a = 0.75f;
  int smokeUpdates = 0;
  while (!qzShared.smokeMaker->Live().empty() && smokeUpdates < 1000) {
    qzShared.smokeMaker->Update(kStep);
    ++smokeUpdates;
  }
  EXPECT_GE(smokeUpdates, 74);
  EXPECT_LE(smokeUpdates, 75);

  // Blood with a quarter of its life left shows at half alpha; sparks at
  // their life squared.
  auto* blood = static_cast<qzBloodParticle*>(qzShared.bloodMaker->Allocate(1));
  blood->life = 0.5f;
  qzShared.bloodMaker->Update(0.25f);
  EXPECT_FLOAT_EQ(blood->colour.a, 0.5f);
  auto* spark = static_cast<qzSparkParticle*>(qzShared.sparkMaker->Allocate(1));
  qzShared.sparkMaker->Update(0.5f);
  EXPECT_FLOAT_EQ(spark->colour.a, 0.25f);
}

TEST_F(EffectsTest, ParticlesExpiringTogetherAreAllFreedInThatUpdate) {
  BloodMaker& blood = *qzShared.bloodMaker;
  auto* first = static_cast<qzBloodParticle*>(blood.Allocate(1));
  auto* second = static_cast<qzBloodParticle*>(blood.Allocate(1));
  auto* third = static_cast<qzBloodParticle*>(blood.Allocate(1));
  first->life = 0.1f;
  second->life = 0.1f;
  third->life = 5.0f;
  blood.Update(0.2f);
  ASSERT_EQ(blood.Live().size(), 1u) << "the particle after a freed one still ages";
  EXPECT_EQ(blood.Live()[0].get(), third);
  EXPECT_FLOAT_EQ(third->life, 4.8f);
}

TEST_F(EffectsTest, AGameResetFreesEveryMakersParticlesForReuse) {
  qzParticleGroup* makers[4] = {qzShared.bloodMaker, qzShared.fireMaker, qzShared.smokeMaker, qzShared.sparkMaker};
  std::vector<qzParticle*> first;
  for (qzParticleGroup* maker : makers) {
    for (int i = 0; i < 3; ++i) maker->Allocate(1);
    first.push_back(maker->Live().back().get());
  }
  qzParticleGroupImpl* halo = qzShared.halos[4];
  halo->Allocate(2);
  GameReset();
  for (size_t m = 0; m < 4; ++m) {
    EXPECT_TRUE(makers[m]->Live().empty()) << m;
    EXPECT_EQ(makers[m]->Allocate(0), first[m]) << "the last freed record comes back first";
  }
  EXPECT_EQ(halo->Live().size(), 1u) << "halo groups keep what their emitters hold";
}

TEST_F(EffectsTest, MakersTakeTheirGravityTexturesAndBlendsAtConstruction) {
  const qzVector3 g = session->World().Physics().GetGravity();
  EXPECT_EQ(qzShared.bloodMaker->gravity, g * 0.16666667f);
  EXPECT_EQ(qzShared.sparkMaker->gravity, g);
  EXPECT_EQ(qzShared.fireMaker->gravity, qzVector3());
  EXPECT_EQ(qzShared.smokeMaker->gravity, qzVector3());
  const std::pair<qzParticleMaker*, const char*> textures[4] = {{qzShared.bloodMaker, "BLOOD.QZT"},
                                                                {qzShared.fireMaker, "FIRE.QZT"},
                                                                {qzShared.smokeMaker, "SMOKE.QZT"},
                                                                {qzShared.sparkMaker, "SPARK.QZT"}};
  for (const auto& [maker, name] : textures) {
    ASSERT_NE(maker->Texture(), nullptr) << name;
    EXPECT_NE(NotingAudio::FileName(maker->Texture()->Name()).find(name), std::string::npos) << name;
    EXPECT_EQ(maker->Allocate(1)->texture, maker->Texture()) << name;
  }
  // The splat material waits with the session's decal renderer.
  qzDecalMaterial* splat = qzShared.bloodMaker->SplatMaterial();
  const std::vector<qzDecalMaterial*>& materials = session->DecalRenderer()->materials;
  EXPECT_NE(std::find(materials.begin(), materials.end(), splat), materials.end());
  ASSERT_NE(splat->shader, nullptr);
  ASSERT_NE(splat->texture, nullptr);
  EXPECT_NE(NotingAudio::FileName(splat->texture->Name()).find("BLOODSPLAT.QZT"), std::string::npos);
}

}  // namespace
