// The particle pool: allocation at capacity by mode, freeing, the group's
// integration and a particle's reset and sizes.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/particles/particle.h"

namespace {

// What one more Allocate does to a group that already holds 1000 live particles: whether it
// returns null, how many are live afterwards, and whether the oldest is handed out again.
struct AllocateCase {
  int32_t mode;
  bool refused;
  size_t liveAfter;
  bool recyclesOldest;
};

TEST(ParticleGroup, AFullGroupRefusesRecyclesTheOldestOrGrowsByMode) {
  const AllocateCase cases[] = {
      {0, true, 1000, false},
      {1, false, 1000, true},
      {2, false, 1001, false},
  };
  for (const AllocateCase& c : cases) {
    qzParticleGroup group;
    // The filling uses mode 0, the refusing mode, so each success also shows that the group was
    // not yet full.
    for (int i = 0; i < 1000; ++i) ASSERT_NE(group.Allocate(0), nullptr);
    qzParticle* oldest = group.Live().front().get();
    // Marks the oldest so that a reset can be seen: the position must return to zero, while the
    // drawn flag must survive beside the three flags that the reset sets.
    oldest->position = qzVector3(5.0f, 6.0f, 7.0f);
    oldest->flags = qzParticleDrawn;
    qzParticle* p = group.Allocate(c.mode);
    EXPECT_EQ(p == nullptr, c.refused) << c.mode;
    EXPECT_EQ(group.Live().size(), c.liveAfter) << c.mode;
    if (c.recyclesOldest) {
      EXPECT_EQ(p, oldest);
      EXPECT_EQ(group.Live().back().get(), oldest) << "the recycled particle is now the newest";
      EXPECT_EQ(p->position, qzVector3()) << "and reset";
      EXPECT_EQ(p->flags, qzParticleMoving | qzParticleVisible | qzParticleFresh | qzParticleDrawn);
    }
  }
}

TEST(ParticleGroup, FreeingMovesOnlyLiveParticlesAndAllocateReusesTheLastFreed) {
  qzParticleGroup group;
  qzParticle* a = group.Allocate(0);
  qzParticle* b = group.Allocate(0);
  qzParticle stranger;
  group.Free(&stranger);
  // With two live particles the valid indices are 0 and 1, so -1 and 2 fall just outside either
  // end and must change nothing.
  group.FreeAt(-1);
  group.FreeAt(2);
  EXPECT_EQ(group.Live().size(), 2u);
  EXPECT_TRUE(group.FreeList().empty());

  group.Free(a);
  group.Free(a);
  ASSERT_EQ(group.Live().size(), 1u);
  EXPECT_EQ(group.Live()[0].get(), b);
  EXPECT_EQ(group.FreeList().size(), 1u) << "a particle freed twice is listed once";
  // A changed alpha shows that reuse resets the particle: it must come back as 1.
  a->colour.a = 0.25f;
  EXPECT_EQ(group.Allocate(0), a);
  EXPECT_EQ(a->colour.a, 1.0f);

  group.FreeAll();
  EXPECT_TRUE(group.Live().empty());
  EXPECT_EQ(group.FreeList().size(), 2u);
}

// Positions expected after the first and the second step of half a second, for a particle starting
// at the origin with velocity (1, 0, 0).
struct MoveCase {
  const char* name;
  qzVector3 gravity;
  uint16_t extraFlags;
  qzVector3 afterOne, afterTwo;
};

TEST(ParticleGroup, UpdateIntegratesMovingParticlesAndStopsAfterOneStepWhenAsked) {
  const MoveCase cases[] = {
      {"drifting", {0, 0, 0}, 0, {0.5f, 0, 0}, {1.0f, 0, 0}},
      {"stopping", {0, 0, 0}, qzParticleStop, {0.5f, 0, 0}, {0.5f, 0, 0}},
      // The new velocity moves the particle: (1, -5) x 0.5, then (1, -10) x 0.5.
      {"falling", {0, -10, 0}, 0, {0.5f, -2.5f, 0}, {1.0f, -7.5f, 0}},
  };
  for (const MoveCase& c : cases) {
    qzParticleGroup group;
    group.SetGravity(c.gravity);
    qzParticle* p = group.Allocate(0);
    p->velocity = qzVector3(1.0f, 0.0f, 0.0f);
    p->flags |= c.extraFlags;
    // This one is given no velocity, so the falling row is the telling one: gravity would move it
    // if the cleared moving flag were ignored.
    qzParticle* still = group.Allocate(0);
    still->flags &= static_cast<uint16_t>(~qzParticleMoving);
    group.Update(0.5f);
    EXPECT_EQ(p->position, c.afterOne) << c.name;
    group.Update(0.5f);
    EXPECT_EQ(p->position, c.afterTwo) << c.name;
    EXPECT_EQ(still->position, qzVector3()) << c.name;
  }
}

TEST(ParticleGroup, ResetSetsItsOwnFlagsKeepsTheOthersAndTheTexture) {
  qzParticle p;
  // A made-up address that is only compared, never dereferenced here.
  auto* texture = reinterpret_cast<qzTexture*>(0x1234);
  p.texture = texture;
  // Stop and one-frame must be cleared by the reset, while drawn and the extra bit 0x0100 must
  // pass through it.
  p.flags = qzParticleStop | qzParticleOneFrame | qzParticleDrawn | 0x0100;
  p.blend = qzParticleBlendAdd;
  p.angle = 2.0f;
  p.quads.push_back({});
  p.Reset();
  EXPECT_EQ(p.flags, qzParticleMoving | qzParticleVisible | qzParticleFresh | qzParticleDrawn | 0x0100);
  EXPECT_EQ(p.texture, texture);
  EXPECT_EQ(p.blend, qzParticleBlendModulate);
  EXPECT_EQ(p.angle, 0.0f);
  EXPECT_TRUE(p.quads.empty());
}

TEST(ParticleGroup, RadiusReachesTheFarthestCornerAndQuadSizeCentresEverySubQuad) {
  qzParticle p;
  p.UpdateRadius();
  EXPECT_EQ(p.radius, 0.0f) << "no sub-quads";
  // This quad's corners lie about 1.41 from the centre. The next one reaches from (0, 0) to (3,
  // 4), which is 5 away and sets the radius.
  p.quads.push_back({0, 0, 1, 1, -1, -1, 2, 2});
  p.quads.push_back({0, 0, 1, 1, 0, 0, 3, 4});
  p.UpdateRadius();
  EXPECT_FLOAT_EQ(p.radius, 5.0f);
  // A size of 6 puts each quad's corner at -3, whatever offset and shape it had before.
  p.SetQuadSize(6.0f);
  for (const qzParticleSubQuad& q : p.quads) {
    EXPECT_EQ(q.x, -3.0f);
    EXPECT_EQ(q.y, -3.0f);
    EXPECT_EQ(q.width, 6.0f);
    EXPECT_EQ(q.height, 6.0f);
  }
}

}  // namespace
