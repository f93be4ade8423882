// Bullets on the test ground: sweeps, holes in the world, damage to
// entities, the shooter's own body, smoke, and release after a second.
#include "effects/projectiles/bullet.h"

#include "tests/effects/projectile_fixture.h"

namespace {

class BulletTest : public ProjectileTest {
 protected:
  bool Flying(const qzBullet* bullet) const { return bullet->GetScene() != nullptr; }
  size_t Smoke() const { return qzShared.smokeMaker->Live().size(); }
  size_t Holes() const {
    size_t n = 0;
    // A null here counts as no holes. Otherwise the total is the sum of the list sizes over the
    // map's entries.
    if (qzBulletHoles* holes = qzBulletHoles::Existing())
      for (const auto& entry : holes->holes) n += entry.second.size();
    return n;
  }
  // beam: another camera looks at the scene first, as a headlight does.
  int DecalQuadsDrawn(qzCamera* beam = nullptr) {
    adapter_->ClearCalls();
    if (beam) {
      // Dropping what is already queued makes the count cover this frame's two looks alone. The
      // beam collects first and the camera second, so a hole queued by both would come out as two
      // quads in pass 1.
      session->DecalRenderer()->ClearFrame();
      World().Visibility()->CollectVisible(beam, 1, 31);
      World().Visibility()->CollectVisible(&camera, 1, 31);
      qzRender pass1(&camera, 1);
      World().Visibility()->RenderVisible(pass1);
    } else {
      DrawDecalPass();
    }
    int quads = 0;
    for (const std::string& call : CallsStarting("DrawIndexedPrimitive ")) {
      unsigned type = 0;
      int base = 0, min = 0, count = 0, start = 0, prims = 0;
      // A call counts only if its six numbers can be read. A quad is two triangles, so a draw of 4
      // primitives adds 2 quads.
      if (std::sscanf(call.c_str(), "DrawIndexedPrimitive %u %d %d %d %d %d", &type, &base, &min, &count, &start,
                      &prims) == 6)
        quads += prims / 2;
    }
    return quads;
  }
  std::vector<std::string> CallsStarting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& call : Calls())
      if (call.compare(0, prefix.size(), prefix) == 0) out.push_back(call);
    return out;
  }
};

TEST_F(BulletTest, ATracerAtTheWallHitsInItsFourthUpdateAndLeavesOneHoleDrawnInPassOne) {
  qzBullet* bullet = qzBullet::Create(nullptr, qzVector3(0, 20, 0), qzVector3(1, 0, 0), true, 1.0f);
  ASSERT_NE(bullet, nullptr);
  // The counter holds the ID the next decal will get, so the hole this shot makes can be looked up
  // under it afterwards.
  const int32_t firstDecal = qzDecalCount;
  // After n updates the sweep has covered n - 1 segments: two after the third update, which fall
  // short of the wall, and three after the fourth. The count holds for a tracer; in EdgeCases a
  // shot without the flag reaches the same wall in its first update.
  Steps(3);
  EXPECT_TRUE(Flying(bullet)) << "the first segment is swept twice, so 300 units take four updates";
  Step();
  EXPECT_FALSE(Flying(bullet));
  EXPECT_EQ(qzBullet::Pool().back(), bullet);
  ASSERT_EQ(Holes(), 1u);
  ASSERT_EQ(qzDecalCount, firstDecal + 1);
  const qzDecal* hole = qzDecalRenderer::GetDecal(firstDecal);
  ASSERT_NE(hole, nullptr);
  for (const qzVector3& corner : hole->corners) {
    // One unit off the wall's face, a 4 x 4 square about the hit point.
    EXPECT_NEAR(corner.x, 299.0f, 1e-3f);
    // A corner 2 units from the hit point along both y and z, such as y = 22 and z = 2, gives 2 +
    // 2 = 4.
    EXPECT_NEAR(std::fabs(corner.y - 20.0f) + std::fabs(corner.z), 4.0f, 1e-3f);
  }
  EXPECT_EQ(Smoke(), 4u);
  EXPECT_EQ(DecalQuadsDrawn(), 1);
  EXPECT_EQ(DecalQuadsDrawn(), 1) << "the hole is queued again in every frame";

  // With the game's scene camera set, another camera's look (a headlight's
  // beam gathering what it lights) queues no hole a second time.
  World().camera = &camera;
  // The copy sees just what the scene's camera sees, so the hole lies in the beam's view too and a
  // second queueing would show.
  qzCamera beam = camera;
  EXPECT_EQ(DecalQuadsDrawn(&beam), 1) << "each hole drawn once a frame";
  World().camera = nullptr;
}

TEST_F(BulletTest, AHitOnAnEntityDealsFiveTimesTheDamageAndLeavesNoHole) {
  TestTarget* shooter = AddTarget(qzVector3(-50, 10, 300), {5, 5, 5}, false);
  TestTarget* target = AddTarget(qzVector3(150, 20, 0), {10, 10, 10}, false);
  qzBullet::Create(&shooter->box, qzVector3(0, 20, 0), qzVector3(1, 0, 0), false, 2.0f);
  Step();
  ASSERT_EQ(target->damage.size(), 1u);
  EXPECT_EQ(target->damage[0].amount, 10.0f);
  EXPECT_EQ(target->damage[0].kind, qzDamageBullet);
  EXPECT_EQ(target->damage[0].source, shooter);
  EXPECT_EQ(Holes(), 0u);
  EXPECT_EQ(DecalQuadsDrawn(), 0);
}

TEST_F(BulletTest, EdgeCases) {
  struct Row {
    const char* what;
    qzVector3 from, direction;
    bool shooterInTheWay;
    // Zero means no target. Another value puts one at x = 200 and a second behind it at x = 250;
    // the hits column is compared only then.
    uint32_t targetCategory;
    int updates;
    bool flying;
    size_t holes, smoke, hits;
  };
  // The sky rows bracket the release: still flying after 75 updates, gone after 78, with the exact
  // update left open. The two target rows differ in bit 0x1000 alone (0x1204 against 0x204), which
  // takes the smoke from 4 puffs to none while the hit still counts.
  const Row rows[] = {
      {"a shot into the sky flies a second", {0, 20, 0}, {0, 1, 0}, false, 0, 75, true, 0, 0, 0},
      {"and then is released", {0, 20, 0}, {0, 1, 0}, false, 0, 78, false, 0, 0, 0},
      {"the shooter's own body lets it through to the wall", {0, 20, 0}, {1, 0, 0}, true, 0, 1, false, 1, 4, 0},
      {"a geom of category 0x1000 makes no smoke", {0, 20, 0}, {1, 0, 0}, false, 0x1204, 1, false, 0, 0, 1},
      {"two geoms in one sweep: the nearer one counts", {0, 20, 0}, {1, 0, 0}, false, 0x204, 1, false, 0, 4, 1},
  };
  for (const Row& row : rows) {
    TestTarget* shooter = row.shooterInTheWay ? AddTarget(qzVector3(150, 20, 0), {10, 10, 10}, false) : nullptr;
    TestTarget* target = row.targetCategory ? AddTarget(qzVector3(200, 20, 0), {10, 10, 10}, false) : nullptr;
    TestTarget* farther = row.targetCategory ? AddTarget(qzVector3(250, 20, 0), {10, 10, 10}, false) : nullptr;
    if (target) target->box.SetCategoryBits(row.targetCategory);
    const size_t smokeBefore = Smoke(), holesBefore = Holes();
    qzBullet* bullet = qzBullet::Create(shooter ? &shooter->box : nullptr, row.from, row.direction, false, 1.0f);
    Steps(row.updates);
    EXPECT_EQ(Flying(bullet), row.flying) << row.what;
    EXPECT_EQ(Holes() - holesBefore, row.holes) << row.what;
    EXPECT_EQ(Smoke() - smokeBefore, row.smoke) << row.what;
    if (target) {
      EXPECT_EQ(target->damage.size(), row.hits) << row.what;
    }
    if (farther) {
      EXPECT_TRUE(farther->damage.empty()) << row.what;
    }
    if (shooter) {
      EXPECT_TRUE(shooter->damage.empty()) << row.what;
    }
    // The first row ends with its bullet still in flight, so a reset comes between rows. The
    // entities must go as well: the shooter's box at x = 150 would stand in the path of the next
    // row's shot at x = 200.
    GameReset();
    for (TestTarget* t : {shooter, target, farther})
      if (t) Scene().DeleteEntity(t);
  }
}

}  // namespace

namespace {

class TracerTest : public BulletTest {};

TEST_F(TracerTest, OnlyATracerBulletIsDrawn) {
  int draws[2] = {};
  for (int tracer = 0; tracer < 2; ++tracer) {
    qzBullet* bullet = qzBullet::Create(nullptr, qzVector3(0, 20, 0), qzVector3(0, 0, 1), tracer == 1, 1.0f);
    adapter_->ClearCalls();
    // The messages go straight to the bullet and not through the scene, so the recorded draws are
    // its own. Going through 32 passes spares the test from knowing which one draws the streak.
    for (int pass = 0; pass < 32; ++pass) {
      qzRender render(&camera, pass);
      bullet->HandleMessage(qzRenderMessage.id, &render, static_cast<int32_t>(sizeof render), 0);
    }
    draws[tracer] = static_cast<int>(CallsStarting("DrawIndexedPrimitive ").size());
    GameReset();
  }
  EXPECT_EQ(draws[0], 0);
  EXPECT_GT(draws[1], 0) << "the streak model";
}

}  // namespace
