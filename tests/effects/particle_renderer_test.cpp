// The particle renderer on the recording device, with packed and float vertex
// colours: what a fill marks and writes, its batches and draws, its limit,
// and a billboard's shape on screen against GLM's projection.
#include <cmath>
#include <cstdio>

#include "render/video/texture.h"
#include "tests/effects/effects_fixture.h"
#include "tests/engine/maths/maths_oracle.h"
#include "tests/support/log_capture.h"

namespace {

// Runs each test twice, once with packed and once with float vertex colours, by handing the test
// parameter to the engine set-up through FloatColours. The tests put particles into groups the
// fixture owns, call Fill to turn them into batches and vertices in the renderer's ring, then
// inspect the flags, the batches and the bytes, or call Draw and parse what the recording device
// noted. Fill has to come before Draw, since the draws follow the batches it left.
class ParticleRendererTest : public EffectsTestOn<GuiTest>, public ::testing::WithParamInterface<bool> {
 protected:
  bool FloatColours() const override { return GetParam(); }
  qzParticleRenderer& Renderer() { return *qzShared.particleRenderer; }
  // An additive group of the test's own; its particles take the halos' textures.
  qzParticleGroupImpl* Group() {
    // Held by pointer, so that the address handed to a test stays good when a later call makes the
    // vector grow.
    groups_.push_back(std::make_unique<qzParticleGroupImpl>(nullptr, qzParticleBlendAdd));
    return groups_.back().get();
  }
  static qzParticle* Add(qzParticleGroupImpl* group, qzTexture* texture, const qzVector3& position) {
    qzParticle* p = group->Allocate(2);
    p->texture = texture;
    p->position = position;
    // The rectangle starts at (-1, -1) and is 2 wide and high, so it is centred on the position.
    // The renderer doubles these numbers: the corners come out 2 units from the centre along each
    // axis, a side of 4 units.
    p->quads.push_back({0.0f, 0.0f, 1.0f, 1.0f, -1.0f, -1.0f, 2.0f, 2.0f});
    return p;
  }
  struct DrawCall {
    int baseVertex, minIndex, vertexCount, startIndex, primitives;
  };
  // Turns the recorded text back into numbers, in call order. A line that does not yield all six
  // numbers is left out, so a test must check the size before it indexes the result.
  std::vector<DrawCall> Draws() const {
    std::vector<DrawCall> out;
    for (const std::string& call : CallsStarting("DrawIndexedPrimitive ")) {
      DrawCall d{};
      unsigned type = 0;
      if (std::sscanf(call.c_str(), "DrawIndexedPrimitive %u %d %d %d %d %d", &type, &d.baseVertex, &d.minIndex,
                      &d.vertexCount, &d.startIndex, &d.primitives) == 6)
        out.push_back(d);
    }
    return out;
  }
  void TearDown() override {
    // The groups belong to this class and would otherwise live until the fixture's destructor,
    // after the base TearDown has run.
    groups_.clear();
    EffectsTestOn<GuiTest>::TearDown();
  }

  std::vector<std::unique_ptr<qzParticleGroupImpl>> groups_;
};

TEST_P(ParticleRendererTest, AListWithNothingVisibleDrawsNothingAndLeavesTheRingAlone) {
  qzParticleGroupImpl* group = Group();
  qzParticle* hidden = Add(group, qzShared.halos[0]->texture, {});
  // The drawn bit is set by hand: without it the last check would pass even if Fill never touched
  // the flag.
  hidden->flags = static_cast<uint16_t>(hidden->flags & ~qzParticleVisible) | qzParticleDrawn;
  const int32_t position = Renderer().Ring()->position;
  adapter_->ClearCalls();
  Renderer().Fill(camera, group->Live());
  EXPECT_TRUE(Renderer().Batches().empty());
  EXPECT_TRUE(CallsStarting("Lock ").empty());
  EXPECT_EQ(Renderer().Ring()->position, position);
  EXPECT_EQ(hidden->flags & qzParticleDrawn, 0) << "the drawn bit is cleared";
}

TEST_P(ParticleRendererTest, AOneFrameParticleIsDrawnByOneFillOnly) {
  qzParticleGroupImpl* group = Group();
  qzParticle* flash = Add(group, qzShared.halos[0]->texture, {});
  flash->flags |= qzParticleOneFrame;
  Renderer().Fill(camera, group->Live());
  ASSERT_EQ(Renderer().Batches().size(), 1u);
  // Both bits are compared at once: the fill sets drawn and takes visible away, which is why the
  // next fill skips the particle.
  EXPECT_EQ(flash->flags & (qzParticleDrawn | qzParticleVisible), qzParticleDrawn);
  Renderer().Fill(camera, group->Live());
  EXPECT_TRUE(Renderer().Batches().empty());
  EXPECT_EQ(flash->flags & qzParticleDrawn, 0);
  // The one-frame flag is still set here, so showing the particle again takes nothing more than
  // the visible bit.
  flash->flags |= qzParticleVisible;
  Renderer().Fill(camera, group->Live());
  EXPECT_EQ(Renderer().Batches().size(), 1u) << "visible again, drawn again";
}

TEST_P(ParticleRendererTest, TextureOrBlendChangesCloseBatchesAndDrawsCountEveryQuadBefore) {
  qzParticleGroupImpl* group = Group();
  qzTexture* a = qzShared.halos[0]->texture;
  qzTexture* b = qzShared.halos[1]->texture;
  // Batches follow the list order and are not sorted by texture: the second a does not join the
  // first, because b lies between them.
  for (qzTexture* t : {a, b, a, b}) Add(group, t, {});
  Add(group, b, {})->quads.push_back({0, 0, 1, 1, 0, 0, 1, 1});  // same texture and blend: joins the batch
  Add(group, b, {})->blend = qzParticleBlendModulate;
  Renderer().Fill(camera, group->Live());
  const std::vector<qzParticleBatch>& batches = Renderer().Batches();
  ASSERT_EQ(batches.size(), 5u);
  // The fourth batch holds the last b of the loop with its one quad and the next particle with
  // two, which makes 3. The modulate particle shares that texture but still starts a batch of its
  // own.
  const int quads[5] = {1, 1, 1, 3, 1};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(batches[i].quads, quads[i]) << i;
  EXPECT_EQ(batches[1].texture, b);
  EXPECT_EQ(batches[4].blend, qzParticleBlendModulate);

  adapter_->ClearCalls();
  qzRender render(&camera, 4);
  Renderer().Draw(render);
  const std::vector<DrawCall> draws = Draws();
  ASSERT_EQ(draws.size(), 5u);
  int before = 0;
  for (size_t i = 0; i < 5; ++i) {
    // A quad takes 4 vertices, 6 indices and 2 triangles. With 0, 1, 2, 3 and 6 quads before them,
    // the draws start at indices 0, 6, 12, 18 and 36 and at vertices 0, 4, 8, 12 and 24.
    EXPECT_EQ(draws[i].startIndex, 6 * before) << i;
    EXPECT_EQ(draws[i].minIndex, 4 * before) << i;
    EXPECT_EQ(draws[i].primitives, 2 * quads[i]) << i;
    before += quads[i];
  }
  adapter_->ClearCalls();
  qzRender other(&camera, 5);
  Renderer().Draw(other);
  EXPECT_TRUE(Draws().empty()) << "the particle shaders have no pass 5";
}

TEST_P(ParticleRendererTest, VerticesCarryCornersCoordinatesAndTheColourInTheLayoutAsked) {
  qzParticleGroupImpl* group = Group();
  qzParticle* p = Add(group, qzShared.halos[0]->texture, qzVector3(10.0f, 20.0f, 30.0f));
  // Four different coordinates, so that a swapped or mirrored pair shows up. The first pair
  // belongs to the upper left corner and the second to the lower right, so the vertices at the
  // bottom carry 0.875.
  p->quads[0] = {0.25f, 0.125f, 0.75f, 0.875f, -1.0f, -1.0f, 2.0f, 2.0f};
  // Red and blue lie outside 0..1 on purpose: packed colours must clamp them, float colours must
  // pass them through unchanged.
  p->colour = qzColour{1.5f, 0.5f, -1.0f, 0.25f};
  Renderer().Fill(camera, group->Live());
  qzVertexBuffer* ring = Renderer().Ring()->vertices;
  // Position takes 12 bytes and coordinates 8; the colour between them takes 16 as floats or 4
  // packed, hence 36 or 24.
  const int32_t size = GetParam() ? 36 : 24;
  ASSERT_EQ(ring->VertexSize(), size);
  const std::vector<uint8_t> bytes = ReadVertices(ring, ring->BaseVertex(), 4);
  ASSERT_EQ(bytes.size(), 4u * static_cast<size_t>(size));
  // The camera looks down -Z unturned: its right is the world's -X.
  const float corners[4][3] = {{12, 18, 30}, {12, 22, 30}, {8, 18, 30}, {8, 22, 30}};
  const float uv[4][2] = {{0.25f, 0.875f}, {0.25f, 0.125f}, {0.75f, 0.875f}, {0.75f, 0.125f}};
  for (int k = 0; k < 4; ++k) {
    const uint8_t* v = bytes.data() + k * size;
    float position[3], coordinates[2];
    std::memcpy(position, v, 12);
    // Counted back from the end of the vertex, which finds the coordinates in both layouts.
    std::memcpy(coordinates, v + size - 8, 8);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(position[i], corners[k][i], 1e-4f) << k;
    EXPECT_EQ(coordinates[0], uv[k][0]) << k;
    EXPECT_EQ(coordinates[1], uv[k][1]) << k;
    if (GetParam()) {
      float colour[4];
      std::memcpy(colour, v + 12, 16);
      EXPECT_EQ(colour[0], 1.5f);
      EXPECT_EQ(colour[2], -1.0f);
      EXPECT_EQ(colour[3], 0.25f);
    } else {
      // Blue, green, red, alpha, each clamped to 0..1 and x 255 truncated.
      EXPECT_EQ(v[12], 0);
      // 0.5 x 255 is 127.5 and 0.25 x 255 is 63.75; rounding to nearest would give 128 and 64
      // instead of 127 and 63.
      EXPECT_EQ(v[13], 127);
      EXPECT_EQ(v[14], 255);
      EXPECT_EQ(v[15], 63);
    }
  }
}

TEST_P(ParticleRendererTest, PastTheRingsQuadsOnlyTheFirstAreDrawnWithOneWarning) {
  qzParticleGroupImpl* group = Group();
  qzParticle* p = Add(group, qzShared.halos[0]->texture, {});
  // All the quads sit in one particle, so the limit has to cut inside a particle, not merely
  // between two.
  p->quads.resize(qzParticleRenderer::kMaxQuads + 1, p->quads[0]);
  LogCapture log;
  Renderer().Fill(camera, group->Live());
  Renderer().Fill(camera, group->Live());
  ASSERT_EQ(Renderer().Batches().size(), 1u);
  EXPECT_EQ(Renderer().Batches()[0].quads, qzParticleRenderer::kMaxQuads);
  // At most one, not exactly one: the warning comes once per run, and this test runs for both
  // colour layouts, so the later run may find it already given.
  EXPECT_LE(log.Count("qzParticleRenderer: "), 1) << "once per run";
}

// The billboard faces the camera: its corners, projected with GLM's view and
// perspective, make a square of the size the distance gives, turned on
// screen by the particle's angle.
TEST_P(ParticleRendererTest, ABillboardIsAScreenSquareOfTheExpectedSizeTurnedByItsAngle) {
  const qzQuaternion turn = SampleRotations()[2];
  camera.SetPosition(qzVector3(5.0f, 2.0f, -8.0f));
  camera.SetOrientation(turn);
  camera.Update();
  // The half turn about Y is needed because the camera looks down -Z while GLM's left-handed
  // projection looks down +Z.
  const glm::dmat4 view = glm::rotate(glm::dmat4(1.0), 3.14159265358979, glm::dvec3(0, 1, 0)) *
                          glm::mat4_cast(ToGlm(turn)) * glm::translate(glm::dmat4(1.0), -ToGlm(camera.Position()));
  const glm::dmat4 projection = glm::perspectiveLH_ZO<double>(1.2, 800.0 / 600.0, 1.0, 4000.0);
  // With w = 0 the view's translation drops out and a pure direction is left.
  const glm::dvec3 forward = glm::dvec3(glm::inverse(view) * glm::dvec4(0, 0, 1, 0));
  const double distance = 100.0;
  const glm::dvec3 centre = ToGlm(camera.Position()) + forward * distance;

  qzParticleGroupImpl* group = Group();
  qzParticle* p =
      Add(group, qzShared.halos[0]->texture,
          qzVector3(static_cast<float>(centre.x), static_cast<float>(centre.y), static_cast<float>(centre.z)));
  p->angle = 0.3f;
  Renderer().Fill(camera, group->Live());
  qzVertexBuffer* ring = Renderer().Ring()->vertices;
  const int32_t size = ring->VertexSize();
  const std::vector<uint8_t> bytes = ReadVertices(ring, ring->BaseVertex(), 4);
  ASSERT_EQ(bytes.size(), 4u * static_cast<size_t>(size));
  glm::dvec2 screen[4];
  for (int k = 0; k < 4; ++k) {
    float position[3];
    std::memcpy(position, bytes.data() + k * size, 12);
    const glm::dvec4 clip = projection * view * glm::dvec4(position[0], position[1], position[2], 1.0);
    // Clip space has y upwards and the screen has y downwards, hence the minus in the second term.
    screen[k] = {(1.0 + clip.x / clip.w) * 400.0, (1.0 - clip.y / clip.w) * 300.0};
  }
  // A side of 4 units at 100 units: 4 x cot(0.6) / 100 x 300 pixels.
  const double side = 4.0 / std::tan(0.6) / distance * 300.0;
  // Vertices 0, 1, 2 and 3 are lower left, upper left, lower right and upper right before the
  // turn. The side expected is about 17.5 pixels.
  const glm::dvec2 across = screen[2] - screen[0], up = screen[1] - screen[0];
  EXPECT_NEAR(glm::length(across), side, side * 1e-3);
  EXPECT_NEAR(glm::length(up), side, side * 1e-3);
  EXPECT_NEAR(glm::dot(across, up), 0.0, side * side * 1e-3);
  // As screen y grows downwards, a positive angle turns the billboard clockwise.
  EXPECT_NEAR(std::atan2(across.y, across.x), 0.3, 1e-3) << "turned by the angle";
  // Corners 0 and 3 are opposite, so their sum is twice the centre: 2 x 400 across and 2 x 300
  // down.
  EXPECT_NEAR(screen[0].x + screen[3].x, 800.0, 1e-2) << "centred on the view axis";
  EXPECT_NEAR(screen[0].y + screen[3].y, 600.0, 1e-2);
}

// The names replace the default index, so a failure tells which colour layout broke.
INSTANTIATE_TEST_SUITE_P(ColourLayouts, ParticleRendererTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Float" : "Packed"; });

}  // namespace
