// The shared view ray on the test ground: the nearest surface below a point,
// and whether a target is the first thing along a line.
#include "tests/effects/projectile_fixture.h"

namespace {

using ViewRayTest = ProjectileTest;

TEST_F(ViewRayTest, CastNearestFindsTheGroundAndLeavesTheOutPositionAloneOnAMiss) {
  qzViewRay& ray = *qzShared.viewRay;
  qzVector3 out(7, 7, 7);
  ray.Set(qzVector3(0, 100, 0), qzVector3(0, -1, 0));
  ASSERT_TRUE(ray.CastNearest(1000.0f, out));
  EXPECT_NEAR(out.y, 0.0f, 1e-3f);
  EXPECT_NEAR(ray.hitNormal.y, 1.0f, 1e-4f);

  // Over the pit, whose floor lies 1200 below the ground.
  out = qzVector3(7, 7, 7);
  ray.Set(qzVector3(600, 100, 0), qzVector3(0, -1, 0));
  EXPECT_FALSE(ray.CastNearest(1000.0f, out));
  EXPECT_EQ(out, qzVector3(7, 7, 7));
  ASSERT_TRUE(ray.CastNearest(2000.0f, out)) << "a longer cast reaches the pit's floor";
  EXPECT_NEAR(out.y, -1200.0f, 1e-2f);
}

TEST_F(ViewRayTest, TestIsTrueOnlyWhenTheTargetIsTheNearestHit) {
  struct Row {
    const char* what;
    qzVector3 target;
    qzVector3 from, direction;
    bool sees;
  };
  const Row rows[] = {
      {"a target before the wall", {150, 20, 0}, {0, 20, 0}, {1, 0, 0}, true},
      {"a target behind the wall", {400, 20, 0}, {0, 20, 0}, {1, 0, 0}, false},
      {"a target the ray does not reach, nothing else hit", {0, 20, 500}, {0, 20, 0}, {0, 1, 0}, false},
  };
  for (const Row& row : rows) {
    TestTarget* target = AddTarget(row.target, {10, 10, 10}, false);
    qzViewRay& ray = *qzShared.viewRay;
    ray.Set(row.from, row.direction);
    ray.target = &target->box;
    EXPECT_EQ(ray.Test(nullptr, 50000.0f), row.sees) << row.what;
    ray.target = nullptr;
    Scene().DeleteEntity(target);
  }
  // Without a target any hit counts: the wall's face is the plane x = 300.
  qzViewRay& ray = *qzShared.viewRay;
  ray.Set(qzVector3(0, 20, 0), qzVector3(1, 0, 0));
  ASSERT_TRUE(ray.Test(nullptr, 50000.0f));
  EXPECT_NEAR(ray.hitPoint.x, 300.0f, 1e-2f);
  EXPECT_NEAR(ray.hitNormal.x, -1.0f, 1e-4f);
}

TEST_F(ViewRayTest, TheSecondGeomIsTestedOnlyWhenGiven) {
  // The crate of the dynamic-object space stands at z 190..210.
  qzViewRay& ray = *qzShared.viewRay;
  ray.Set(qzVector3(-100, 10, 0), qzVector3(0, 0, 1));
  ray.target = nullptr;
  EXPECT_FALSE(ray.Test(nullptr, 1000.0f));
  ASSERT_TRUE(ray.Test(qzDynamicObjectSpace.get(), 1000.0f));
  EXPECT_NEAR(ray.hitPoint.z, 200.0f - 10.0f * 1.01f, 1e-2f) << "the loader makes prop boxes 1% larger";
}

}  // namespace
