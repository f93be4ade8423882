// Calls with values no caller should pass (NaN and zero vectors, odd step
// lengths, huge counts, stale and made-up decal IDs): each row must run
// without a crash and without locking outside a buffer, and the frame after
// must still render.
#include <cmath>
#include <functional>
#include <limits>

#include "effects/ground/car_shadow.h"
#include "effects/ground/skid_marks.h"
#include "effects/ground/speed_trail.h"
#include "tests/effects/effects_fixture.h"

namespace {

struct BadCase {
  const char* name;
  std::function<void()> run;
};

// The rows share one session with no reset between them, so each runs on top of what the earlier
// ones left. The checks inside are of the EXPECT kind, which lets a failed row go on to the next
// and to the clean-up at the end.
TEST_F(EffectsTest, BadValuesNeitherCrashNorLockOutsideABuffer) {
  const qzVector3 nan(kNaN, kNaN, kNaN), zero;
  qzDecalMaterial material;
  session->DecalRenderer()->AddMaterial(&material);
  const BadCase cases[] = {
      {"NaN particle positions and colours",
       [&] {
         for (qzParticleGroup* g :
              {static_cast<qzParticleGroup*>(qzShared.fireMaker), static_cast<qzParticleGroup*>(qzShared.smokeMaker)}) {
           qzParticle* p = g->Allocate(1);
           p->position = nan;
           p->velocity = nan;
           p->angle = kNaN;
           p->colour = qzColour{kNaN, kNaN, kNaN, kNaN};
         }
       }},
      {"steps of 0, negative and NaN",
       [&] {
         // The spark gives the odd step lengths a particle to work on.
         qzShared.sparkMaker->Allocate(1);
         for (float dt : {0.0f, -1.0f, kNaN, 1e30f}) Step(dt);
       }},
      {"100,000 particles in one group",
       [&] {
         for (int i = 0; i < 100000; ++i) qzShared.halos[2]->Allocate(2)->quads.push_back({0, 0, 1, 1, -1, -1, 2, 2});
       }},
      {"decal IDs -1, INT_MIN, the counter + 5 and 0x4001 decals",
       [&] {
         for (int32_t id : {-1, std::numeric_limits<int32_t>::min(), qzDecalCount + 5, qzDecalCount})
           EXPECT_FALSE(qzDecalRenderer::QueueDecal(id));
         qzDecal* decal = qzDecalRenderer::AllocDecal(&material);
         decal->corners[0] = nan;
         // The newest ID is one below the counter. It is valid, so this decal with its NaN corner
         // is queued 16,385 times.
         for (int i = 0; i < 0x4001; ++i) qzDecalRenderer::QueueDecal(qzDecalCount - 1);
       }},
      {"65 shadow quads with NaN corners",
       [&] {
         const qzVector3 corners[4] = {nan, zero, nan, zero};
         for (int i = 0; i < 65; ++i) qzShared.carShadow->AddQuad(corners);
       }},
      {"600 one-point skid strips with zero and NaN normals",
       [&] {
         qzSkidMarks* marks = qzSkidMarks::Acquire();
         for (int i = 0; i < 600; ++i) {
           // The two remainders pair zero and NaN in the four possible ways within the first four
           // marks: at i = 0 the second argument is NaN, at 1 the first, at 2 neither, at 3 both.
           marks->AddMark(i % 2 ? nan : zero, i % 3 ? zero : nan, zero, kNaN);
           marks->EndStrip();
         }
       }},
      {"trail rings on zero and NaN axes",
       [&] {
         qzSpeedTrail* trail = qzSpeedTrail::Acquire();
         for (int i = 0; i < 300; ++i) trail->AddRing(i % 2 ? nan : zero, i % 3 ? zero : nan, kNaN, 1.0f);
       }},
  };
  for (const BadCase& c : cases) {
    c.run();
    // The passes are drawn before the ordinary step, so the bad values reach the renderers as the
    // row left them.
    for (int pass : {1, 2, 3, 4}) Render(pass);
    Step(1.0f / 75.0f);
    session->DecalRenderer()->ClearFrame();
    // Positions count vertices, four to a quad, so a completely full ring stands exactly at the
    // limit.
    EXPECT_LE(qzShared.particleRenderer->Ring()->position, 4 * qzParticleRenderer::kMaxQuads) << c.name;
    EXPECT_LE(session->DecalRenderer()->Ring()->position, 4 * qzDecalRenderer::kMaxQuads) << c.name;
    EXPECT_LE(qzShared.carShadow->Ring()->position, 3072) << c.name;
  }
  // The material is a local of this test and must be forgotten before it goes out of scope, as the
  // session's renderer is still alive then.
  qzDecalRenderer::ForgetMaterial(&material);
}

}  // namespace
