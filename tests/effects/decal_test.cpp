// The decal ring and its IDs, and the decal renderer's pass-1 drawing on the
// recording device: one lock, material by material, one draw per material.
#include <climits>
#include <cstdio>

#include "tests/effects/effects_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// The decal array and its counter outlive a session, so the tests work with IDs relative to the
// current counter. The two materials belong to the fixture and are registered with the renderer by
// address, hence they are forgotten in TearDown before the session and the fixture go away.
class DecalTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    Decals().ClearFrame();  // what earlier sessions of the process left
    for (qzDecalMaterial* m : {&red, &blue}) {
      m->shader = Decals().LoadShader(u"qzDecal_Mod.QZS");
      Decals().AddMaterial(m);
    }
  }
  void TearDown() override {
    qzDecalRenderer::ForgetMaterial(&red);
    qzDecalRenderer::ForgetMaterial(&blue);
    EffectsTest::TearDown();
  }
  qzDecalRenderer& Decals() { return *session->DecalRenderer(); }
  // A decal of the material with its corners at x = 0..1 and the given height.
  int32_t NewDecal(qzDecalMaterial* material, float y) {
    // The ID must be read before the allocation, which hands out the counter's present value and
    // then moves it on.
    const int32_t id = qzDecalCount;
    qzDecal* decal = qzDecalRenderer::AllocDecal(material);
    // The corners stand in a row at x = 0, 1, 2 and 3. The height is what tells one decal from
    // another when the vertices are read back.
    for (int k = 0; k < 4; ++k) decal->corners[k] = qzVector3(static_cast<float>(k), y, 0.0f);
    return id;
  }
  std::vector<int> DrawStarts(std::vector<int>* primitives = nullptr) const {
    std::vector<int> starts;
    for (const std::string& call : CallsStarting("DrawIndexedPrimitive ")) {
      unsigned type = 0;
      int base = 0, min = 0, count = 0, start = 0, prims = 0;
      if (std::sscanf(call.c_str(), "DrawIndexedPrimitive %u %d %d %d %d %d", &type, &base, &min, &count, &start,
                      &prims) == 6) {
        starts.push_back(start);
        if (primitives) primitives->push_back(prims);
      }
    }
    return starts;
  }

  qzDecalMaterial red, blue;
};

TEST_F(DecalTest, IdsOutsideTheLastRingfulAreGone) {
  const int32_t first = NewDecal(&red, 0.0f);
  for (int i = 0; i < 10; ++i) NewDecal(&red, 0.0f);
  struct Case {
    const char* name;
    int64_t id;
    bool valid;
  };
  // Eleven decals have been made, so the counter is first + 11 and the newest ID is one below it.
  const int32_t counter = qzDecalCount;
  const Case cases[] = {
      {"the first", first, true},
      {"the newest", counter - 1, true},
      {"minus one", -1, false},
      {"INT_MIN", INT_MIN, false},
      {"the counter, not issued yet", counter, false},
      {"the counter + 5", counter + 5, false},
  };
  for (const Case& c : cases) {
    const int32_t id = static_cast<int32_t>(c.id);
    EXPECT_EQ(qzDecalRenderer::GetDecal(id) != nullptr, c.valid) << c.name;
    EXPECT_EQ(qzDecalRenderer::QueueDecal(id), c.valid) << c.name;
  }
  // The second modulo keeps the slot in 0..4095 even for a negative ID: -1 gives -1, then 4095,
  // and stays 4095.
  EXPECT_EQ(qzDecalRenderer::GetDecal(first), &qzDecalArray[((first % 4096) + 4096) % 4096]);
  // With the 11 from above this makes 4096 decals, first among them. The next allocation lands in
  // first's slot, and its ID must then be refused although the slot holds a decal.
  for (int i = 0; i < 4096 - 11; ++i) NewDecal(&red, 0.0f);
  EXPECT_NE(qzDecalRenderer::GetDecal(first), nullptr) << "4096 decals later it is the oldest";
  NewDecal(&red, 0.0f);
  EXPECT_EQ(qzDecalRenderer::GetDecal(first), nullptr) << "4096 further allocations overwrite it";
  EXPECT_FALSE(qzDecalRenderer::QueueDecal(first));
}

TEST_F(DecalTest, AGameResetOrClearDecalsMakesEveryIdStaleAndTheCountGoesOn) {
  const int32_t before = NewDecal(&red, 0.0f);
  GameReset();
  EXPECT_EQ(qzDecalRenderer::GetDecal(before), nullptr);
  const int32_t after = NewDecal(&red, 0.0f);
  // The reset moves the counter on by a whole ring. If before is 100, the counter goes from 101 to
  // 4197, and ID 100 is then more than 4096 behind it.
  EXPECT_EQ(after, before + 1 + 4096);
  EXPECT_NE(qzDecalRenderer::GetDecal(after), nullptr);
  session->ClearDecals();
  EXPECT_EQ(qzDecalRenderer::GetDecal(after), nullptr);
}

TEST_F(DecalTest, PassOneDrawsMaterialByMaterialFromOneLockThenEmptiesTheFrame) {
  const int32_t r1 = NewDecal(&red, 1.0f), b1 = NewDecal(&blue, 2.0f), r2 = NewDecal(&red, 3.0f);
  for (int32_t id : {r1, b1, r2, b1}) ASSERT_TRUE(qzDecalRenderer::QueueDecal(id));
  // The indices are places in the frame's queue and not decal IDs: red was queued first and third,
  // blue second and fourth.
  EXPECT_EQ(red.indices, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(blue.indices, (std::vector<int32_t>{1, 3})) << "queued twice, drawn twice";
  Render(0);
  EXPECT_EQ(qzDecalFrame.size(), 4u) << "only pass 1 draws";
  adapter_->ClearCalls();
  Render(1);
  EXPECT_EQ(CallsStarting("Lock ").size(), 1u);
  std::vector<int> primitives;
  // Red's two quads are 4 triangles, or 12 indices, so blue's draw starts at index 12.
  EXPECT_EQ(DrawStarts(&primitives), (std::vector<int>{0, 12}));
  EXPECT_EQ(primitives, (std::vector<int>{4, 4}));
  EXPECT_TRUE(qzDecalFrame.empty());
  EXPECT_TRUE(red.indices.empty());
  // Red first (its decals at heights 1 and 3), then blue.
  qzVertexBuffer* ring = Decals().Ring()->vertices;
  const std::vector<uint8_t> bytes = ReadVertices(ring, ring->BaseVertex(), 16);
  ASSERT_EQ(bytes.size(), 16u * 24u);
  const float heights[4] = {1.0f, 3.0f, 2.0f, 2.0f};
  for (int q = 0; q < 4; ++q) {
    float y = 0.0f;
    // A vertex takes 24 bytes and its y follows the 4 bytes of x. The first vertex of quad 2 is at
    // 2 * 4 * 24 = 192, its height at 196.
    std::memcpy(&y, bytes.data() + static_cast<size_t>(q) * 4 * 24 + 4, 4);
    EXPECT_EQ(y, heights[q]) << q;
  }

  // Reading the vertices back took a lock of its own, which must be cleared before the next
  // frame's locks are counted.
  adapter_->ClearCalls();
  const int32_t position = Decals().Ring()->position;
  Render(1);
  EXPECT_TRUE(CallsStarting("Lock ").empty()) << "a frame with nothing queued leaves the ring alone";
  EXPECT_EQ(Decals().Ring()->position, position);
}

TEST_F(DecalTest, PastTheRingsDecalsInAFrameOnlyTheFirstAreDrawn) {
  const int32_t id = NewDecal(&red, 0.0f);
  // One decal queued again and again takes a new place each time, so the ring is filled without
  // allocating more. The blue decal is then one quad too many: it gets no draw, yet the queue must
  // still end up empty.
  for (int i = 0; i < qzDecalRenderer::kMaxQuads; ++i) qzDecalRenderer::QueueDecal(id);
  const int32_t other = NewDecal(&blue, 0.0f);
  qzDecalRenderer::QueueDecal(other);
  LogCapture log;
  adapter_->ClearCalls();
  Render(1);
  std::vector<int> primitives;
  EXPECT_EQ(DrawStarts(&primitives), std::vector<int>{0});
  EXPECT_EQ(primitives, std::vector<int>{2 * qzDecalRenderer::kMaxQuads});
  EXPECT_LE(log.Count("qzDecalRenderer: "), 1);
  EXPECT_TRUE(qzDecalFrame.empty());
}

}  // namespace
